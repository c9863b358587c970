#include "harness.h"
#include "guard.h"

#include "cmdfile/lexer.h"
#include "coff/coff.h"
#include "diag/diag.h"
#include "driver/driver.h"
#include "driver/input.h"
#include "driver/settings.h"
#include "memcfg/memcfg.h"
#include "output/output.h"
#include "symtab/sym.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "support/coffgen.h"

namespace {

// What diag_exit throws instead of ending the process.
struct run_end {
    int status;
};

void throw_run_end(int status) {
    throw run_end{status};
}

std::string scratch; // absolute
std::string home;    // the working directory the fuzzer itself uses

// Output bytes a configuration may ask for in image mode, where every address
// of every range is written.
constexpr uint64_t OUTPUT_LIMIT = 1 << 20;

// Addresses from origin to the inclusive end: a length of 0 from origin 0
// wraps to the end 0xFFFFFFFF, the whole 4 GiB address space, and a count
// taken from the length field would see 0 there.
uint64_t range_addresses(const rom_range *r) {
    return r->end >= r->origin ? uint64_t(r->end) - r->origin + 1 : 0;
}

bool output_is_small() {
    if (!conv_settings.image) return true;
    uint64_t total = 0;
    for (const rom_range *r : rom_ranges) {
        const uint64_t rw = uint64_t(r->romwidth > 0 ? r->romwidth : 1);
        const uint64_t mw = uint64_t(r->memwidth > 0 ? r->memwidth : 1);
        total += range_addresses(r) * rw * mw;
        if (total > OUTPUT_LIMIT) return false;
    }
    return true;
}

void remove_scratch() {
    if (scratch.empty() || chdir(scratch.c_str()) != 0) return;
    fuzz_end();
    rmdir(scratch.c_str());
}

// libFuzzer ends the process with _Exit after a crash, a timeout or too much
// memory, past every atexit handler, and a timed-out run may have filled the
// scratch directory. A watcher process that waits for the end of this one
// removes the directory however this process ends. It leaves the fuzzer's
// process group and ignores the signals that stop a fuzzing session, so that
// stopping the session does not stop the cleanup.
void watch_scratch() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        std::perror("romcast fuzz: scratch watcher");
        std::abort();
    }
    static char sh[] = "/bin/sh", dash_c[] = "-c";
    static char script[] = "cat; exec rm -rf -- \"$0\"";
    char *const args[] = {sh, dash_c, script, scratch.data(), nullptr};
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("romcast fuzz: scratch watcher");
        std::abort();
    }
    if (pid == 0) {
        // Only async-signal-safe calls until exec: this process may have threads.
        setpgid(0, 0);
        signal(SIGINT, SIG_IGN);
        signal(SIGHUP, SIG_IGN);
        signal(SIGTERM, SIG_IGN);
        // Nothing of the fuzzer's output stays open here: whoever reads it
        // must not wait for the watcher.
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 1);
        dup2(null, 2);
        dup2(fds[0], 0); // the copies stay open across exec, fds[1] closes
        execv(sh, args);
        _exit(127);
    }
    // The write end stays open until this process ends, whichever way: then
    // the watcher's read sees the end of its input.
    close(fds[0]);
}

// Makes the scratch directory, under TMPDIR when that is set, and everything
// the runs share; once per process.
void setup() {
    if (!scratch.empty()) return;
    std::error_code ec;
    const std::string tmpl =
        (std::filesystem::temp_directory_path(ec) / "romcast-fuzz-XXXXXX").string();
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    char *cwd = getcwd(nullptr, 0);
    char resolved[PATH_MAX];
    if (ec || mkdtemp(name.data()) == nullptr || cwd == nullptr ||
        realpath(name.data(), resolved) == nullptr) {
        std::perror("romcast fuzz: scratch directory");
        std::abort();
    }
    home = cwd;
    std::free(cwd);
    scratch = resolved;
    watch_scratch();
    std::atexit(remove_scratch);
    diag_exit_hook = throw_run_end;
    // The converter's messages would drown the fuzzer's own report; the
    // sanitizers write to the descriptor, not through these streams.
    if (std::getenv("ROMCAST_FUZZ_SHOW") == nullptr) {
        std::FILE *null = std::fopen("/dev/null", "w");
        if (null != nullptr) {
            stdout = null;
            stderr = null;
        }
    }
}

// libFuzzer opens its artifacts (the input of a crash, timeout or leak) by
// the name it was given, in the middle of a run, when the working directory is
// the scratch directory: a relative name would land there and be removed with
// it. The name becomes absolute from the directory the fuzzer started in, with
// its directory part resolved, so that it holds no ".." the guard would refuse.
std::string absolute_artifact_path(const std::string &path) {
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    char resolved[PATH_MAX];
    if (realpath(dir.c_str(), resolved) != nullptr) {
        std::string abs = resolved;
        if (abs != "/") abs += '/';
        return abs + file;
    }
    // A directory that does not exist cannot take the artifact anyway; keep
    // the name as libFuzzer would have used it.
    return path;
}

// Where libFuzzer's flags name the artifact path, or where it writes by default.
struct artifact_flag {
    const char *flag;
    std::string value;
    bool given = false;
};

} // namespace

// The targets link with -Wl,--wrap=fopen,--wrap=open,--wrap=rename: every
// call of the program, and of libFuzzer itself, that opens, creates or moves a
// file by name asks the guard first. fopen alone is not enough: an output file
// is written to a temporary made with open and moved into place with rename,
// and -map makes its file with open, all under a name from the input.
extern "C" std::FILE *__real_fopen(const char *name, const char *mode);
extern "C" std::FILE *__wrap_fopen(const char *name, const char *mode) {
    if (!guard_allows(name)) {
        errno = EACCES;
        return nullptr;
    }
    return __real_fopen(name, mode);
}

extern "C" int __real_open(const char *name, int flags, ...);
extern "C" int __wrap_open(const char *name, int flags, ...) {
    // The mode is there only when the call may create the file.
    int mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list ap;
        va_start(ap, flags);
        mode = va_arg(ap, int);
        va_end(ap);
    }
    if (!guard_allows(name)) {
        errno = EACCES;
        return -1;
    }
    return __real_open(name, flags, mode);
}

extern "C" int __real_rename(const char *from, const char *to);
extern "C" int __wrap_rename(const char *from, const char *to) {
    if (!guard_allows(from) || !guard_allows(to)) {
        errno = EACCES;
        return -1;
    }
    return __real_rename(from, to);
}

// Called by libFuzzer before it reads its flags; it uses the flags as left
// here. The artifact path is made absolute in them (and given where it was
// not) and told to the file guard.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    static std::vector<std::string> args;
    static std::vector<char *> new_argv;
    artifact_flag prefix{"-artifact_prefix=", {}, false};
    artifact_flag exact{"-exact_artifact_path=", {}, false};
    for (int i = 0; i < *argc; ++i) {
        std::string a = (*argv)[i];
        for (artifact_flag *f : {&prefix, &exact}) {
            if (a.rfind(f->flag, 0) == 0) {
                f->value = absolute_artifact_path(a.substr(std::strlen(f->flag)));
                f->given = true;
                a = f->flag + f->value;
            }
        }
        args.push_back(a);
    }
    if (!prefix.given) {
        prefix.value = absolute_artifact_path("");
        args.push_back(prefix.flag + prefix.value);
    }
    for (std::string &a : args)
        new_argv.push_back(a.data());
    new_argv.push_back(nullptr);
    *argc = static_cast<int>(args.size());
    *argv = new_argv.data();
    guard_set_artifacts(prefix.value, exact.given ? exact.value : "");
    setup();
    return 0;
}

void fuzz_begin(const uint8_t *data, std::size_t size) {
    setup();
    // Something outside the fuzzer may have cleaned the temporary directory
    // meanwhile: that is no finding, so make the directory again.
    if (chdir(scratch.c_str()) != 0 &&
        (mkdir(scratch.c_str(), 0700) != 0 || chdir(scratch.c_str()) != 0))
        std::abort();
    guard_begin_run();
#ifdef ROMCAST_FUZZ_PLANTED_CRASH
    // Test builds only: a heap overflow on inputs that start with "!!", which
    // a short run finds at once, to show that findings fail the run and keep
    // their input.
    if (size >= 2 && std::memcmp(data, "!!", 2) == 0) {
        unsigned char *copy = new unsigned char[size];
        std::memcpy(copy, data, size);
        volatile unsigned char past_end = copy[size];
        (void)past_end;
        delete[] copy;
    }
#else
    (void)data;
    (void)size;
#endif
}

void fuzz_write_file(const char *name, const uint8_t *data, std::size_t size) {
    int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) std::abort();
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n <= 0) std::abort();
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    close(fd);
}

int fuzz_run(const std::vector<std::string> &words) {
    std::vector<std::string> args;
    args.reserve(words.size() + 1);
    args.push_back("romcast");
    args.insert(args.end(), words.begin(), words.end());
    std::vector<char *> argv;
    for (std::string &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    prog_name = "romcast";
    try {
        run_configure(static_cast<int>(args.size()), argv.data());
        if (!output_is_small()) return -2;
        return run_convert();
    } catch (const run_end &end) {
        return end.status;
    }
}

void fuzz_end() {
    if (cmd_file != nullptr) std::fclose(cmd_file);
    cmd_file = nullptr;
    // The output files and the map are closed and their temporaries removed.
    outfile_abandon_all();
    conv_settings.map_file = nullptr;
    for (out_ctx &ctx : out_ctxs)
        ctx = out_ctx{};
    input_reset(); // closes the COFF file
    set_defaults();
    sym_clear();
    lex_init_classes();
    lex_reset();
    string_pool_clear();

    std::vector<std::string> made;
    if (DIR *dir = opendir(".")) {
        while (dirent *e = readdir(dir)) {
            std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            made.push_back(name);
        }
        closedir(dir);
    }
    for (const std::string &name : made)
        unlink(name.c_str());
    // Back home and out of the run whatever happened to the scratch directory.
    if (chdir(home.c_str()) != 0) std::abort();
    guard_end_run();
}

void fuzz_write_fixture(const char *name) {
    static const std::vector<unsigned char> bytes = [] {
        coff_builder b;
        b.entry = 0x100;
        b.add_section(".text", 0x100, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08});
        b.add_section(".data", 0x180, {0xAA, 0xBB, 0xCC, 0xDD});
        b.add_section(".const_long_name", 0x1C0, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66});
        b.add_section(
            ".cinit", 0,
            cinit_table({{0x200, {1, 2, 3, 4, 5}}, {0x210, {9, 8, 7, 6, 5, 4, 3, 2, 1}}}, false),
            0x10);
        coff_section_def &bss = b.add_section(".bss", 0x300, std::vector<unsigned char>(16));
        bss.no_data = true;
        b.add_symbol("_c_int00", 0x100);
        b.add_symbol("_main", 0x104);
        b.add_symbol("_a_rather_long_symbol_name", 0x180);
        b.add_symbol(".text", 0x100, 3, 1);
        return b.bytes();
    }();
    fuzz_write_file(name, bytes.data(), bytes.size());
}
