/*
 * Platform-independent test helpers: romcast runs under a fixed argv[0], files are read and
 * written in binary mode, and stderr text is reshaped for comparison. scratch_dir's destructor
 * belongs here, while the constructor is platform-specific. Text-mode output goes through
 * text_from_platform before tests compare it.
 */
#include "support/run.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

run_result run_romcast(const std::vector<std::string> &args, const std::string &cwd) {
    // Passing argv[0] as "romcast" makes messages that name the program read the same wherever the
    // binary was built.
    return run_program(ROMCAST_EXE, args, cwd, "romcast");
}

scratch_dir::~scratch_dir() {
    // The error_code overload keeps the destructor from throwing, even when the directory is
    // already gone.
    std::error_code ec;
    fs::remove_all(path, ec);
}

std::string read_file(const std::string &path) {
    // Binary mode returns the bytes exactly as stored, and a file that cannot be opened reads as
    // an empty string.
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

std::string read_text_file(const std::string &path) {
    return text_from_platform(read_file(path));
}

std::vector<std::string> list_files(const std::string &dir) {
    std::vector<std::string> names;
    for (const auto &e : fs::directory_iterator(dir))
        if (e.is_regular_file()) names.push_back(e.path().filename().string());
    // directory_iterator's order is unspecified, so sorting gives tests a stable list.
    std::sort(names.begin(), names.end());
    return names;
}

std::string unwrap_messages(const std::string &err) {
    std::string out;
    for (std::size_t i = 0; i < err.size();) {
        std::size_t blanks = 0;
        // At a line end, the loop counts the blanks that follow. For example, "a\n   b" has three
        // blanks, so it becomes "a b", while "a\n b" is kept as it is.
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

std::string with_crlf(const std::string &text) {
    std::string out;
    for (char c : text) {
        // Every LF gets a CR, including one that already has one: "a\r\n" becomes "a\r\r\n".
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}
