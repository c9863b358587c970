// Child processes, scratch directories and the PATH search of the tests on
// POSIX systems: fork and execv.
#include "support/run.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// Returns the exit status as a shell reports it: 0..255 for a normal exit, 128 + n for death by
// signal n (SIGKILL, 9, gives 137), and -1 for any other status.
int status_of(int wstatus) {
    if (WIFEXITED(wstatus)) return WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus)) return 128 + WTERMSIG(wstatus);
    return -1;
}

// Waits for the child and reads what it wrote to the two capture files.
run_result wait_and_collect(pid_t pid, const std::string &out_path, const std::string &err_path) {
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    run_result r;
    r.status = status_of(wstatus);
    // The child has exited by now, so both capture files hold everything it wrote.
    r.out = read_file(out_path);
    r.err = read_file(err_path);
    return r;
}

} // namespace

run_result run_program(const std::string &exe, const std::vector<std::string> &args,
                       const std::string &cwd, const char *argv0) {
    // The capture files live in their own directory, which is deleted when this function returns,
    // after wait_and_collect has read them.
    scratch_dir capture;
    std::string out_path = capture.file("stdout");
    std::string err_path = capture.file("stderr");
    // argv points into exe and args, which outlive the exec. The const_cast only fits execv's
    // signature, and the list ends with the null that execv requires.
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(argv0 ? argv0 : exe.c_str()));
    for (const auto &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    // Made before fork: between fork and exec the child may only make
    // async-signal-safe calls, such as write.
    const std::string cannot_start = "cannot start " + exe + " in " + cwd + "\n";
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // These opens happen in the child only, so the parent's descriptors stay untouched.
        // O_TRUNC empties files left from an earlier write.
        int in = open("/dev/null", O_RDONLY);
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Any failed open or chdir skips execv and falls through to the report below.
        if (in >= 0 && out >= 0 && err >= 0 && chdir(cwd.c_str()) == 0) {
            dup2(in, 0);
            dup2(out, 1);
            dup2(err, 2);
            // execv returns only on failure, and then the report below is written.
            execv(exe.c_str(), argv.data());
        }
        // The reason goes into the stderr capture file, so the parent sees it in r.err alongside
        // status 127.
        if (err >= 0) {
            [[maybe_unused]] ssize_t n = write(err, cannot_start.data(), cannot_start.size());
        }
        // _exit skips atexit handlers and the flushing of stdio buffers copied from the parent,
        // which would otherwise write the parent's pending output a second time.
        _exit(127);
    }
    return wait_and_collect(pid, out_path, err_path);
}

run_result run_romcast_typed(const std::string &typed, const std::string &cwd) {
    // "$0" is ROMCAST_EXE, while typed stays unquoted so the shell expands its wildcards. For
    // example, typed "*.out" in a directory holding prog.out runs romcast with prog.out. exec
    // makes the status romcast's own rather than the shell's.
    return run_program("/bin/sh", {"-c", "exec \"$0\" " + typed, ROMCAST_EXE}, cwd);
}

run_result run_in_child(const std::function<void()> &body) {
    scratch_dir capture;
    const std::string out_path = capture.file("stdout");
    const std::string err_path = capture.file("stderr");
    // Flushing before fork keeps buffered output from being written by both parent and child.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        // stdout and stderr are redirected inside the child only. If either cannot be reopened,
        // the child reports 127, as an unstartable program does.
        if (!std::freopen(out_path.c_str(), "w", stdout) ||
            !std::freopen(err_path.c_str(), "w", stderr))
            _exit(127);
        body();
        std::fflush(nullptr);
        // Ending here keeps the child from returning into the test and running its remainder a
        // second time.
        _exit(0);
    }
    return wait_and_collect(pid, out_path, err_path);
}

std::string find_tool(const std::string &name) {
    const char *path = std::getenv("PATH");
    // An empty PATH entry means the current directory, as the shell treats it.
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    std::string d;
    while (std::getline(dirs, d, ':')) {
        std::string candidate = (d.empty() ? "." : d) + "/" + name;
        // The first executable candidate in PATH order is returned.
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
}

void *no_access_page() {
    // The page is mapped with no access rights, so any read or write faults. A failed mapping
    // gives null.
    void *page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return page == MAP_FAILED ? nullptr : page;
}

const int UNHANDLED_SIGNAL = SIGHUP;
const bool SYMLINKS_RESOLVED = true;

bool make_symlink(const std::string &target, const std::string &link) {
    return symlink(target.c_str(), link.c_str()) == 0;
}

const int EXIT_MINUS_ONE = 255;
const char *const OVERLONG_NAME_ERROR = "File name too long";

run_result run_in_small_address_space(const std::string &exe, const std::vector<std::string> &args,
                                      const std::string &cwd) {
    // ulimit -v counts KiB, so 131072 is 128 MiB. The limit is set in the shell, and exec passes
    // it to exe, which receives args as "$@".
    std::vector<std::string> sh = {"-c", "ulimit -v 131072 && exec \"$0\" \"$@\"", exe};
    sh.insert(sh.end(), args.begin(), args.end());
    return run_program("/bin/sh", sh, cwd);
}

std::string text_from_platform(const std::string &text) {
    return text;
}

scratch_dir::scratch_dir() {
    // mkdtemp needs a writable, zero-terminated buffer, in which it replaces XXXXXX with a unique
    // name and creates the directory.
    std::string tmpl = (fs::temp_directory_path() / "romcast-test-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    path = buf.data();
}
