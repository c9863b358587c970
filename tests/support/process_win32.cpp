// Child processes, scratch directories and the PATH search of the tests on
// Windows: CreateProcess. Windows has no fork, so run_in_child starts this
// test program again on the current test, which runs up to the same call of
// run_in_child and there runs the body instead of the test's remainder.
#include "support/run.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// One argument as the C runtime's command-line parser splits it back: quoted
// when it holds blanks or quotes (or is empty), backslashes doubled only where
// they come before a quote. Wildcards are left unquoted, so that a pattern
// reaches the program's start-up expansion as a user's shell would pass it.
std::string quote_argument(const std::string &arg) {
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) return arg;
    std::string q = "\"";
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"')
            q.append(2 * backslashes + 1, '\\');
        else
            q.append(backslashes, '\\');
        backslashes = 0;
        q += c;
    }
    q.append(2 * backslashes, '\\');
    q += '"';
    return q;
}

HANDLE open_inheritable(const std::string &name, bool write) {
    SECURITY_ATTRIBUTES sa{};
    sa.nLength = sizeof sa;
    sa.bInheritHandle = TRUE;
    return CreateFileA(name.c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                       write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Names the child's part: which run_in_child call of the test, and the files
// that receive its standard output and error, as "call|out|err".
const char CHILD_VARIABLE[] = "ROMCAST_TEST_CHILD";

std::string current_test() {
    const testing::TestInfo *t = testing::UnitTest::GetInstance()->current_test_info();
    return t ? std::string(t->test_suite_name()) + "." + t->name() : std::string();
}

// Counts the run_in_child calls of the running test, from 1.
int next_call() {
    static std::string test;
    static int calls = 0;
    std::string now = current_test();
    if (now != test) {
        test = now;
        calls = 0;
    }
    return ++calls;
}

// The job object that run_in_small_address_space puts the child into.
HANDLE child_job = nullptr;

// Starts exe with the command line as given and waits for it.
run_result run_command_line(const std::string &exe, const std::string &command,
                            const std::string &cwd) {
    scratch_dir capture;
    std::string out_path = capture.file("stdout");
    std::string err_path = capture.file("stderr");

    HANDLE in = open_inheritable("NUL", false);
    HANDLE out = open_inheritable(out_path, true);
    HANDLE err = open_inheritable(err_path, true);
    if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE || err == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot open the child's standard streams");
    STARTUPINFOA si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in;
    si.hStdOutput = out;
    si.hStdError = err;
    PROCESS_INFORMATION pi{};
    std::vector<char> line(command.begin(), command.end());
    line.push_back('\0');
    // Under Wine, CreateProcess now and then fails with ERROR_INTERNAL_ERROR
    // (1359): Wine did not bring the new process up, so not one instruction
    // of the program ran. Such a start is tried again, a few times: a run of
    // the program is never repeated, and any other failure, or one that
    // keeps coming, is reported with its error.
    BOOL started = FALSE;
    DWORD start_error = 0;
    for (int attempt = 1;; ++attempt) {
        started = CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, TRUE,
                                 child_job ? CREATE_SUSPENDED : 0, nullptr, cwd.c_str(), &si, &pi);
        if (started) break;
        start_error = GetLastError();
        std::fprintf(stderr, "cannot start %s (attempt %d): Windows error %lu\n", exe.c_str(),
                     attempt, static_cast<unsigned long>(start_error));
        if (start_error != ERROR_INTERNAL_ERROR || attempt == 3) break;
        Sleep(100 * attempt);
    }
    if (started && child_job) {
        AssignProcessToJobObject(child_job, pi.hProcess);
        ResumeThread(pi.hThread);
    }
    CloseHandle(in);
    CloseHandle(out);
    CloseHandle(err);
    run_result r;
    if (started) {
        WaitForSingleObject(pi.hProcess, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(pi.hProcess, &code);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        // The status as a POSIX parent sees it: exit(-1) reads as 255.
        r.status = static_cast<int>(code & 0xFF);
        r.out = text_from_platform(read_file(out_path));
        r.err = text_from_platform(read_file(err_path));
    } else {
        // Status 127 as a POSIX shell gives it; the reason goes where a
        // failed assertion on the status shows it.
        r.status = 127;
        r.err = "cannot start " + exe + " in " + cwd + ": Windows error " +
                std::to_string(start_error) + "\n";
    }
    return r;
}

} // namespace

run_result run_program(const std::string &exe, const std::vector<std::string> &args,
                       const std::string &cwd, const char *argv0) {
    std::string command = quote_argument(argv0 ? argv0 : exe);
    for (const auto &a : args)
        command += " " + quote_argument(a);
    return run_command_line(exe, command, cwd);
}

run_result run_romcast_typed(const std::string &typed, const std::string &cwd) {
    return run_command_line(ROMCAST_EXE, "romcast " + typed, cwd);
}

run_result run_in_child(const std::function<void()> &body) {
    const int call = next_call();
    if (const char *child_call = std::getenv(CHILD_VARIABLE)) {
        std::istringstream fields(child_call);
        std::string wanted, out_path, err_path;
        std::getline(fields, wanted, '|');
        std::getline(fields, out_path, '|');
        std::getline(fields, err_path, '|');
        // An earlier call: the parent has its result already.
        if (std::atoi(wanted.c_str()) != call) return run_result{};
        std::fflush(nullptr);
        if (!std::freopen(out_path.c_str(), "w", stdout) ||
            !std::freopen(err_path.c_str(), "w", stderr))
            std::_Exit(127);
        body();
        std::fflush(nullptr);
        std::_Exit(0);
    }

    scratch_dir capture;
    const std::string out_path = capture.file("stdout");
    const std::string err_path = capture.file("stderr");
    const std::string child_call = std::to_string(call) + "|" + out_path + "|" + err_path;
    char self[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
    if (n == 0 || n == sizeof self) throw std::runtime_error("cannot name the test program");
    SetEnvironmentVariableA(CHILD_VARIABLE, child_call.c_str());
    run_result r = run_program(self, {"--gtest_filter=" + current_test()},
                               fs::current_path().string());
    SetEnvironmentVariableA(CHILD_VARIABLE, nullptr);
    r.out = text_from_platform(read_file(out_path));
    r.err = text_from_platform(read_file(err_path));
    return r;
}

std::string find_tool(const std::string &name) {
    const char *path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string d;
    while (std::getline(dirs, d, ';')) {
        if (d.empty()) continue;
        fs::path candidate = fs::path(d) / (name + ".exe");
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec)) return candidate.string();
    }
    return {};
}

void *no_access_page() {
    return VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS);
}

const int UNHANDLED_SIGNAL = SIGBREAK;
const bool SYMLINKS_RESOLVED = false;

bool make_symlink(const std::string &target, const std::string &link) {
    std::error_code ec;
    fs::create_symlink(target, link, ec);
    return !ec;
}

const int EXIT_MINUS_ONE = -1;
const char *const OVERLONG_NAME_ERROR = "No such file or directory";

// A job object caps the memory the child may commit.
run_result run_in_small_address_space(const std::string &exe, const std::vector<std::string> &args,
                                      const std::string &cwd) {
    HANDLE job = CreateJobObjectA(nullptr, nullptr);
    if (!job) throw std::runtime_error("cannot make a job object");
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limit{};
    limit.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_PROCESS_MEMORY;
    limit.ProcessMemoryLimit = std::size_t(128) << 20;
    SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limit, sizeof limit);
    child_job = job;
    run_result r = run_program(exe, args, cwd);
    child_job = nullptr;
    CloseHandle(job);
    return r;
}

std::string text_from_platform(const std::string &text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return text;
    std::string folded;
    folded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) folded += text[i];
    return folded;
}

namespace {

// Names this run of a test program, in four base-36 digits, so that two
// test programs running at once (two tests side by side, or two runs of the
// suite on one machine) do not share a scratch directory: the names below are
// otherwise the same in every run. Made at random by the top-level program
// and handed to its children through the environment.
const char RUN_VARIABLE[] = "ROMCAST_TEST_RUN";
const char DIGITS[] = "0123456789abcdefghijklmnopqrstuvwxyz";

std::string run_key(bool child) {
    static std::string key;
    if (!key.empty()) return key;
    const char *inherited = std::getenv(RUN_VARIABLE);
    if (child && inherited) {
        key = inherited;
    } else {
        unsigned long n = std::random_device{}();
        for (int i = 0; i < 4; ++i, n /= 36)
            key += DIGITS[n % 36];
        SetEnvironmentVariableA(RUN_VARIABLE, key.c_str());
    }
    return key;
}

} // namespace

// A test that GoogleTest or run_in_child runs again in a child process
// (Windows has no fork) makes its scratch directories again there: they are
// named after the run, the test and their order in it, so that the child
// finds the parent's. Spelt with slashes: tests put these paths into patterns.
scratch_dir::scratch_dir() {
    static std::string test;
    static unsigned serial = 0;
    const std::string now = current_test();
    if (now != test) {
        test = now;
        serial = 0;
    }
    const bool child = std::getenv(CHILD_VARIABLE) != nullptr ||
                       !GTEST_FLAG_GET(internal_run_death_test).empty();
    unsigned long hash = 5381;
    for (char c : now)
        hash = hash * 33 + static_cast<unsigned char>(c);
    const char *base_var = std::getenv("ROMCAST_TEST_TMPDIR");
    const fs::path base = base_var ? fs::path(base_var) : fs::temp_directory_path();
    // With the drive, as long as mkdtemp's names: messages with these paths wrap at 80
    // columns where they do on POSIX, and the tests compare the wrapped text.
    // The run's key, two base-36 digits of the test's hash, then the
    // directory's number in the test (three digits up to 46655, more after).
    std::string name = "romcast-" + run_key(child) + DIGITS[hash % 36] + DIGITS[hash / 36 % 36];
    std::string number;
    for (unsigned n = ++serial; n > 0 || number.size() < 3; n /= 36)
        number.insert(number.begin(), DIGITS[n % 36]);
    const fs::path p = base / (name + number);
    std::error_code ec;
    if (!child) fs::remove_all(p, ec);
    fs::create_directories(p, ec);
    if (!fs::is_directory(p)) throw std::runtime_error("cannot make a scratch directory");
    path = p.generic_string();
}
