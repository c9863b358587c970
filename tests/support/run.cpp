#include "support/run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

run_result run_program(const std::string &exe, const std::vector<std::string> &args,
                       const std::string &cwd, const char *argv0) {
    scratch_dir capture;
    std::string out_path = capture.file("stdout");
    std::string err_path = capture.file("stderr");
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || err < 0 || chdir(cwd.c_str()) != 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(argv0 ? argv0 : exe.c_str()));
        for (const auto &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    run_result r;
    if (WIFEXITED(wstatus))
        r.status = WEXITSTATUS(wstatus);
    else if (WIFSIGNALED(wstatus))
        r.status = 128 + WTERMSIG(wstatus);
    r.out = read_file(out_path);
    r.err = read_file(err_path);
    return r;
}

run_result run_romcast(const std::vector<std::string> &args, const std::string &cwd) {
    return run_program(ROMCAST_EXE, args, cwd, "romcast");
}

scratch_dir::scratch_dir() {
    std::string tmpl = (fs::temp_directory_path() / "romcast-test-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    path = buf.data();
}

scratch_dir::~scratch_dir() {
    std::error_code ec;
    fs::remove_all(path, ec);
}

std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool file_exists(const std::string &path) {
    return fs::exists(path);
}

void write_file(const std::string &path, const std::string &contents) {
    std::ofstream out(path, std::ios::binary);
    out << contents;
}

void write_file(const std::string &path, const std::vector<unsigned char> &contents) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(contents.data()), contents.size());
}

std::vector<std::string> list_files(const std::string &dir) {
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(dir))
        if (e.is_regular_file()) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string unwrap_messages(const std::string &err) {
    std::string out;
    for (std::size_t i = 0; i < err.size();) {
        std::size_t blanks = 0;
        if (err[i] == '\n')
            while (i + 1 + blanks < err.size() && err[i + 1 + blanks] == ' ')
                ++blanks;
        if (blanks >= 2) {
            out += ' ';
            i += 1 + blanks;
        } else {
            out += err[i++];
        }
    }
    return out;
}
