#include "harness.h"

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
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/coffgen.h"

namespace {

// What diag_exit throws instead of ending the process.
struct run_end {
    int status;
};

void throw_run_end(int status) {
    throw run_end{status};
}

std::string scratch;
std::string home; // the working directory the fuzzer itself uses
bool in_run;      // between fuzz_begin and fuzz_end

// Output bytes a configuration may ask for in image mode, where every address
// of every range is written.
constexpr uint64_t OUTPUT_LIMIT = 1 << 20;

bool output_is_small() {
    if (!conv_settings.image) return true;
    uint64_t total = 0;
    for (const rom_range *r : rom_ranges) {
        const uint64_t rw = uint64_t(r->romwidth > 0 ? r->romwidth : 1);
        const uint64_t mw = uint64_t(r->memwidth > 0 ? r->memwidth : 1);
        total += (uint64_t(r->length) + 1) * rw * mw;
        if (total > OUTPUT_LIMIT) return false;
    }
    return true;
}

void remove_scratch() {
    if (scratch.empty() || chdir(scratch.c_str()) != 0) return;
    fuzz_end();
    rmdir(scratch.c_str());
}

} // namespace

// The targets link with -Wl,--wrap=fopen: during a run a file name from the
// input may only name a file in the scratch directory, so a run never reads a
// device or writes outside it. Anything else fails as a file that cannot be
// opened. The fuzzer's own files (it links the same wrapper) are not limited.
extern "C" std::FILE *__real_fopen(const char *name, const char *mode);
extern "C" std::FILE *__wrap_fopen(const char *name, const char *mode) {
    if (in_run && (name == nullptr || name[0] == '\0' || std::strchr(name, '/') != nullptr ||
                   std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)) {
        errno = EACCES;
        return nullptr;
    }
    return __real_fopen(name, mode);
}

void fuzz_begin() {
    if (!scratch.empty()) {
        // Something outside the fuzzer may have cleaned /tmp meanwhile: that
        // is no finding, so make the directory again.
        if (chdir(scratch.c_str()) != 0 &&
            (mkdir(scratch.c_str(), 0700) != 0 || chdir(scratch.c_str()) != 0))
            std::abort();
        in_run = true;
        return;
    }
    char tmpl[] = "/tmp/romcast-fuzz-XXXXXX";
    char *cwd = getcwd(nullptr, 0);
    if (mkdtemp(tmpl) == nullptr || cwd == nullptr) {
        std::perror("romcast fuzz: scratch directory");
        std::abort();
    }
    home = cwd;
    std::free(cwd);
    scratch = tmpl;
    std::atexit(remove_scratch);
    diag_exit_hook = throw_run_end;
    // The converter's messages would drown the fuzzer's own report; the
    // sanitizers write to the descriptor, not through these streams.
    if (std::getenv("ROMCAST_FUZZ_SHOW") == nullptr) {
        std::FILE *null = __real_fopen("/dev/null", "w");
        if (null != nullptr) {
            stdout = null;
            stderr = null;
        }
    }
    if (chdir(scratch.c_str()) != 0) std::abort();
    in_run = true;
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

    DIR *dir = opendir(".");
    if (dir == nullptr) return;
    std::vector<std::string> made;
    while (dirent *e = readdir(dir)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        made.push_back(name);
    }
    closedir(dir);
    for (const std::string &name : made)
        unlink(name.c_str());
    if (chdir(home.c_str()) != 0) std::abort();
    in_run = false;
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
