// Whole conversion of a generated COFF file with one large section to Intel
// hex by the built romcast, in one lane (-memwidth 8) and in four byte lanes
// (the default widths), against `objcopy -I binary -O ihex` on the same
// payload. The three are run in turn, several rounds, so that a busy machine
// slows all of them alike; prints the best wall-clock and CPU time of each,
// the ratios and romcast's peak memory. A plain timing program, not a test:
//   bench_convert [MiB] [objcopy]
#include "bench_util.h"
#include "support/bytes.h"
#include "support/coffgen.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace bench;

namespace {
constexpr int ROUNDS = 7;
}

int main(int argc, char **argv) {
    std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 16;
    const std::string objcopy = argc > 2 ? argv[2] : "/usr/bin/objcopy";
    scratch dir("bench_convert");

    std::vector<unsigned char> payload = pseudo_random(mib << 20);
    {
        std::FILE *f = std::fopen((dir.path / "data.bin").c_str(), "wb");
        std::fwrite(payload.data(), 1, payload.size(), f);
        std::fclose(f);
    }
    {
        coff_builder b;
        b.add_section(".text", 0, std::move(payload));
        b.write((dir.path / "prog.out").string());
    }

    const std::string romcast = ROMCAST_EXE;
    timing one, four, ref;
    for (int i = 0; i < ROUNDS; ++i) {
        time_child({romcast, "-i", "-memwidth", "8", "-o", "one.hex", "prog.out"}, dir.path, one);
        time_child({romcast, "-i", "prog.out"}, dir.path, four);
        time_child({objcopy, "-I", "binary", "-O", "ihex", "data.bin", "objcopy.hex"}, dir.path,
                   ref);
    }

    std::printf("%zu MiB section to Intel hex, best of %d rounds    wall       cpu   peak RSS\n",
                mib, ROUNDS);
    std::printf("  romcast -i -memwidth 8 (1 lane):  %8.3f s %8.3f s %7.1f MiB%s\n", one.wall,
                one.cpu, one.max_rss_kib / 1024.0, one.ok ? "" : "  (FAILED)");
    std::printf("  romcast -i (4 lanes):             %8.3f s %8.3f s %7.1f MiB%s\n", four.wall,
                four.cpu, four.max_rss_kib / 1024.0, four.ok ? "" : "  (FAILED)");
    if (ref.ok) {
        std::printf("  objcopy -I binary -O ihex:        %8.3f s %8.3f s %7.1f MiB\n", ref.wall,
                    ref.cpu, ref.max_rss_kib / 1024.0);
        std::printf("  ratio romcast/objcopy, wall: 1 lane %.2f, 4 lanes %.2f (target <= 0.50)\n",
                    one.wall / ref.wall, four.wall / ref.wall);
        std::printf("  ratio romcast/objcopy, cpu:  1 lane %.2f, 4 lanes %.2f\n", one.cpu / ref.cpu,
                    four.cpu / ref.cpu);
    } else {
        std::printf("  objcopy failed or missing at %s: no comparison\n", objcopy.c_str());
    }
    std::printf("  peak memory target: section + 16 MiB = %zu MiB\n", mib + 16);
    return one.ok && four.ok ? 0 : 1;
}
