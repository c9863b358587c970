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

constexpr int ROUNDS = 5;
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

timing run_size(uint32_t count, bool image) {
    scratch dir("bench_sections");
    make_input(dir.path, count, image);
    timing t;
    for (int i = 0; i < ROUNDS; ++i)
        time_child({ROMCAST_EXE, "rom.cmd"}, dir.path, t);
    return t;
}

} // namespace

int main(int argc, char **argv) {
    uint32_t small = argc > 1 ? static_cast<uint32_t>(std::strtoul(argv[1], nullptr, 10)) : 1000;
    uint32_t large = argc > 2 ? static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 10000;
    std::printf("sections of 16 bytes in %d ranges, -i -map, best of %d     wall       cpu\n",
                RANGES, ROUNDS);
    bool ok = true;
    for (bool image : {false, true}) {
        timing a = run_size(small, image);
        timing b = run_size(large, image);
        ok = ok && a.ok && b.ok;
        const char *mode = image ? " -image" : "";
        std::printf("  %6u sections%-7s                        %8.3f s %8.3f s%s\n", small, mode,
                    a.wall, a.cpu, a.ok ? "" : "  (FAILED)");
        std::printf("  %6u sections%-7s                        %8.3f s %8.3f s%s\n", large, mode,
                    b.wall, b.cpu, b.ok ? "" : "  (FAILED)");
        std::printf("  ratio %u/%u%-7s: wall %.1f, cpu %.1f (linear: %.1f)\n", large, small, mode,
                    b.wall / a.wall, b.cpu / a.cpu, double(large) / small);
    }
    return ok ? 0 : 1;
}
