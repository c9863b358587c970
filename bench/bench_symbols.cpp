// A COFF file with many symbols (half of them external, a third with names in
// the string table): the symbol table walk timed inside this process through
// the converter's own modules, and the whole conversion by the built romcast.
// A plain timing program, not a test:
//   bench_symbols [symbols]
#include "bench_util.h"
#include "support/bytes.h"
#include "support/coffgen.h"

#include "coff/coff.h"
#include "driver/driver.h"
#include "driver/settings.h"
#include "memcfg/memcfg.h"
#include "output/output.h"
#include "symtab/sym.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace bench;

namespace {

constexpr int ROUNDS = 7;

// Symbol i: external when even; every third has a long name (string table).
void make_file(const fs::path &path, uint32_t count) {
    coff_builder b;
    b.entry = 0x100;
    b.add_section(".text", 0x100, pseudo_random(4096));
    b.symbols.reserve(count);
    uint32_t offset = 4;
    char name[64];
    for (uint32_t i = 0; i < count; ++i) {
        int8_t sclass = i % 2 == 0 ? C_EXT : 3; // C_STAT for the others
        coff_symbol_def &s = b.add_symbol("", 0x1000 + 4 * i, sclass);
        if (i % 3 == 0) {
            std::snprintf(name, sizeof name, "_long_symbol_name_%07u", i);
            b.strings.emplace_back(name);
            s.name_offset = offset;
            offset += static_cast<uint32_t>(b.strings.back().size() + 1);
        } else {
            std::snprintf(name, sizeof name, "s%07u", i);
            s.name = name;
        }
    }
    b.add_symbol("_c_int00", 0x100);
    b.write(path.string());
}

// Headers and the symbol walk in this process, as load_coff_file does them.
void time_walk(const fs::path &dir, timing &t) {
    set_defaults();
    sym_clear();
    conv_settings.format = FMT_INTEL;
    conv_settings.quiet = 1;
    conv_settings.has_entry_symbol = true;
    conv_settings.entry_symbol = "_c_int00";
    fs::current_path(dir);
    coff_name = "prog.out";
    coff_file = std::fopen("prog.out", "rb");
    config_finish();
    if (!coff_read_headers()) t.ok = false;

    rusage u0{}, u1{};
    getrusage(RUSAGE_SELF, &u0);
    auto start = clock_type::now();
    if (!coff_read_symbols()) t.ok = false;
    double s = std::chrono::duration<double>(clock_type::now() - start).count();
    getrusage(RUSAGE_SELF, &u1);
    uint32_t value = 0;
    if (!sym_lookup("_c_int00", &value) || value != 0x100) t.ok = false;
    std::fclose(coff_file);
    coff_file = nullptr;
    t.keep(s, cpu_seconds(u1) - cpu_seconds(u0), 0);
}

} // namespace

int main(int argc, char **argv) {
    uint32_t count = argc > 1 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 1000000;
    scratch dir("bench_symbols");
    make_file(dir.path / "prog.out", count);
    const std::string romcast = ROMCAST_EXE;

    timing walk, whole;
    for (int i = 0; i < ROUNDS; ++i) {
        time_walk(dir.path, walk);
        time_child({romcast, "-i", "-e", "_c_int00", "prog.out"}, dir.path, whole);
    }
    const spread ww = spread_of(walk.walls), wc = spread_of(walk.cpus);
    const spread hw = spread_of(whole.walls), hc = spread_of(whole.cpus);
    std::printf("%u symbols (half external, a third long names), %d runs: median [min, max]\n",
                count, ROUNDS);
    std::printf("  symbol table walk (in process):  wall %.3f s [%.3f, %.3f]  cpu %.3f s%s\n",
                ww.median, ww.min, ww.max, wc.median, walk.ok ? "" : "  (FAILED)");
    std::printf("  whole conversion (romcast -i):   wall %.3f s [%.3f, %.3f]  cpu %.3f s  "
                "peak RSS %.1f MiB%s\n",
                hw.median, hw.min, hw.max, hc.median, whole.max_rss_kib / 1024.0,
                whole.ok ? "" : "  (FAILED)");
    std::printf("  target: each under 1 s\n");
    fs::current_path(fs::temp_directory_path());
    return walk.ok && whole.ok ? 0 : 1;
}
