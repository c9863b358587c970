// Running the built programs and handling scratch files in tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct run_result {
    int status = -1; // exit status 0..255, or 128 + signal number
    std::string out;
    std::string err;
};

// Runs exe with args (argv[0] is exe itself unless argv0 is given) in
// directory cwd, with stdin empty; captures stdout, stderr and the status.
// A program that cannot be started gives status 127, and err says so.
run_result run_program(const std::string &exe, const std::vector<std::string> &args,
                       const std::string &cwd, const char *argv0 = nullptr);
run_result run_romcast(const std::vector<std::string> &args, const std::string &cwd);
// Runs romcast with the arguments as a user types them after the program's
// name, wildcards unquoted: through /bin/sh on POSIX, whose expansion the
// program then receives; as the command line itself on Windows, where the
// program's start-up expands them.
run_result run_romcast_typed(const std::string &typed, const std::string &cwd);

// Runs body in a child process with its own standard output and error (text
// streams, as the program's), so that texts that end the process can be
// compared exactly; returns what the child wrote and its status (0 when body
// returns). On Windows the child is this test program again, running the
// current test up to the same call of run_in_child.
run_result run_in_child(const std::function<void()> &body);

// Full path of a program on PATH (".exe" added on Windows), or empty.
std::string find_tool(const std::string &name);

// Text written through a text-mode stream, as the tests expect it: on Windows,
// where every line end is written as CR LF, each CR LF becomes "\n"; a line end
// without its CR leaves the text as it is, so that the comparison shows it.
// Unchanged on POSIX.
std::string text_from_platform(const std::string &text);
// A file that the programs write in text mode, read as text_from_platform.
std::string read_text_file(const std::string &path);

// Where the platforms differ for the tests themselves:
// A page that faults on any access (never released).
void *no_access_page();
// A signal number that the converter does not handle.
extern const int UNHANDLED_SIGNAL;
// Symbolic links as the converter resolves them (none on Windows).
extern const bool SYMLINKS_RESOLVED;
bool make_symlink(const std::string &target, const std::string &link);
// The status a death test sees after exit(-1): 255 on POSIX, -1 on Windows.
extern const int EXIT_MINUS_ONE;
// The system's error text for opening a name far longer than any path.
extern const char *const OVERLONG_NAME_ERROR;
// Runs exe like run_program with its address space limited to 128 MiB.
run_result run_in_small_address_space(const std::string &exe, const std::vector<std::string> &args,
                                      const std::string &cwd);

// A fresh empty directory under the system temp dir, removed by ~scratch_dir.
struct scratch_dir {
    std::string path;
    scratch_dir();
    ~scratch_dir();
    std::string file(const std::string &name) const { return path + "/" + name; }
    scratch_dir(const scratch_dir &) = delete;
    scratch_dir &operator=(const scratch_dir &) = delete;
};

std::string read_file(const std::string &path);
bool file_exists(const std::string &path);
void write_file(const std::string &path, const std::string &contents);
void write_file(const std::string &path, const std::vector<unsigned char> &contents);
// Sorted names of the regular files in dir.
std::vector<std::string> list_files(const std::string &dir);

// Diagnostics as one line each, whatever the 80-column layout made of them:
// a line end followed by two or more blanks (a continuation) becomes one blank.
std::string unwrap_messages(const std::string &err);

// The text as an editor that ends lines with CR LF saves it: CR before every LF.
std::string with_crlf(const std::string &text);
