// Pushes a block of data through the output engine to Intel hex, in one lane
// and in four byte lanes, against `objcopy -I binary -O ihex` on the same
// bytes in the same run. Engine and objcopy are taken in turn (A B A B ...),
// several pairs; prints the median of the per-pair ratios with the smallest
// and largest. A plain timing program, not a test:
//   bench_output [pairs] [MiB] [objcopy]
#include "bench_util.h"

#include "coff/coff.h"
#include "driver/settings.h"
#include "memcfg/memcfg.h"
#include "output/output.h"
#include "support/bytes.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace bench;

namespace {

constexpr std::size_t RUN = 64 * 1024; // bytes per out_write_units call

// One conversion of `data` through the engine, as the image builder drives it:
// order each run, then write it.
sample time_engine(const std::vector<unsigned char> &data, const fs::path &dir, int lanes) {
    rom_range range;
    std::snprintf(range.name, sizeof range.name, "BENCH");
    range.origin = 0;
    range.romwidth = 1;
    range.memwidth = lanes;
    range.nfiles = lanes;
    for (int i = 0; i < lanes; ++i)
        range.files.push_back((dir / ("engine.i0" + std::to_string(i))).string());
    conv_settings = conv_settings_t{};
    conv_settings.format = FMT_INTEL;
    conv_settings.order = ORDER_LS;
    conv_settings.datawidth = lanes;
    coff_big_endian = true;
    cur_range = &range;
    std::vector<unsigned char> run(RUN);

    rusage u0{}, u1{};
    getrusage(RUSAGE_SELF, &u0);
    auto start = clock_type::now();
    for (std::size_t at = 0; at < data.size(); at += RUN) {
        std::size_t n = std::min(RUN, data.size() - at);
        std::copy(data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at + n),
                  run.begin());
        range.cur_addr = static_cast<uint32_t>(at);
        out_order_bytes(run.data(), static_cast<uint32_t>(n));
        out_write_units(run.data(), static_cast<uint32_t>(n));
    }
    out_close_files();
    double s = std::chrono::duration<double>(clock_type::now() - start).count();
    getrusage(RUSAGE_SELF, &u1);
    cur_range = nullptr;
    return {s, cpu_seconds(u1) - cpu_seconds(u0), 0, true};
}

} // namespace

int main(int argc, char **argv) {
    const payload_args args = read_payload_args(argc, argv);
    scratch dir("bench_output");
    const std::vector<unsigned char> data = pseudo_random(args.mib << 20);
    write_bytes(dir.path / "data.bin", data);
    const std::vector<std::string> ihex = {args.objcopy, "-I",       "binary",     "-O",
                                           "ihex",       "data.bin", "objcopy.hex"};
    auto clean = [&] {
        for (const auto &e : fs::directory_iterator(dir.path))
            if (e.path().filename() != "data.bin") fs::remove(e.path());
    };

    std::printf("%zu MiB through the engine to Intel hex against objcopy -I binary -O ihex, %d "
                "pairs taken in turn\n",
                args.mib, args.pairs);
    std::printf("%-18s %9s %9s  %s\n", "", "engine", "objcopy", "ratio median [min, max]");
    bool ok = true;
    for (int lanes : {1, 4}) {
        paired p = run_pairs(
            args.pairs, [&] { return time_engine(data, dir.path, lanes); },
            [&] { return run_once(ihex, dir.path); }, clean);
        ok = ok && p.ok;
        spread r = spread_of(p.ratio);
        std::printf("%d lane%-12s %7.3f s %7.3f s  %5.2f [%4.2f, %4.2f]%s\n", lanes,
                    lanes == 1 ? ":" : "s:", spread_of(p.a_wall).median,
                    spread_of(p.b_wall).median, r.median, r.min, r.max,
                    p.ok ? "" : "  (objcopy failed or missing)");
    }
    clean();
    return ok ? 0 : 1;
}
