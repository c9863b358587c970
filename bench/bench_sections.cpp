// Many small sections spread over 100 ROMS ranges, converted by the built
// romcast with a map file, at two sizes: a conversion whose cost grows
// linearly takes about ten times as long for ten times the sections. A plain
// timing program, not a test:
//   bench_sections [small] [large]
#include "bench_util.h"
#include "support/bytes.h"
#include "support/coffgen.h"

#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <random>
#include <string>

using namespace bench;

namespace {

constexpr int PAIRS = 7;
constexpr int RANGES = 100;
constexpr uint32_t RANGE_SIZE = 0x100000;

// count sections of 16 bytes, count / RANGES to a range, 64 bytes apart; the
// headers in a shuffled order, so the converter has to order them. Each range
// is as long as its sections span, so the fill of -image grows with them.
void make_input(const fs::path &dir, uint32_t count, bool image) {
    std::vector<uint32_t> order(count);
    std::iota(order.begin(), order.end(), 0u);
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    const uint32_t per_range = (count + RANGES - 1) / RANGES;
    coff_builder b;
    b.sections.reserve(count);
    char name[16];
    for (uint32_t i : order) {
        std::snprintf(name, sizeof name, ".s%05u", i);
        uint32_t addr = (i / per_range) * RANGE_SIZE + (i % per_range) * 64;
        b.add_section(name, addr, pseudo_random(16, i));
    }
    b.write((dir / "prog.out").string());

    std::string cmd = image ? "-image\n" : "";
    cmd += "-i -q -map prog.map\nprog.out\nROMS {\n";
    for (int r = 0; r < RANGES; ++r) {
        char line[160];
        std::snprintf(
            line, sizeof line,
            "  R%03d: origin 0x%08x length 0x%x memwidth 8 romwidth 8 files {r%03d.hex}\n", r,
            r * RANGE_SIZE, per_range * 64, r);
        cmd += line;
    }
    cmd += "}\n";
    write_text(dir / "rom.cmd", cmd);
}

// Converts an input made once per size; the two sizes are taken in turn.
sample run_input(const fs::path &dir) {
    return run_once({ROMCAST_EXE, "rom.cmd"}, dir);
}

} // namespace

int main(int argc, char **argv) {
    uint32_t small = argc > 1 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 1000;
    uint32_t large = argc > 2 ? static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 10000;
    std::printf("sections of 16 bytes in %d ranges, -i -map, %d pairs taken in turn:\n"
                "wall time median [min, max]; ratio large/small of each pair\n",
                RANGES, PAIRS);
    bool ok = true;
    for (bool image : {false, true}) {
        scratch small_dir("bench_sections_small"), large_dir("bench_sections_large");
        make_input(small_dir.path, small, image);
        make_input(large_dir.path, large, image);
        paired p = run_pairs(
            PAIRS, [&] { return run_input(large_dir.path); },
            [&] { return run_input(small_dir.path); }, [] {});
        ok = ok && p.ok;
        const char *mode = image ? " -image" : "";
        spread a = spread_of(p.b_wall), b = spread_of(p.a_wall), r = spread_of(p.ratio);
        std::printf("  %6u sections%-7s  %8.3f s [%.3f, %.3f]\n", small, mode, a.median, a.min,
                    a.max);
        std::printf("  %6u sections%-7s  %8.3f s [%.3f, %.3f]\n", large, mode, b.median, b.min,
                    b.max);
        std::printf("  ratio %u/%u%-7s: %.1f [%.1f, %.1f] (linear: %.1f)%s\n", large, small, mode,
                    r.median, r.min, r.max, double(large) / small, p.ok ? "" : "  (FAILED)");
    }
    return ok ? 0 : 1;
}
