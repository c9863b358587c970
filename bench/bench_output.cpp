// Pushes a block of data through the output engine to Intel hex, in one lane
// and in four byte lanes, and times `objcopy -I binary -O ihex` on the same
// bytes in the same run. The three are taken in turn, several rounds, so that
// a busy machine slows all of them alike; prints the best wall-clock and CPU
// time (user + system) of each and the ratios.
#include "coff/coff.h"
#include "driver/settings.h"
#include "memcfg/memcfg.h"
#include "output/output.h"
#include "support/bytes.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

constexpr int REPEATS = 7;

struct timing {
    double wall = 1e30;
    double cpu = 1e30;
    bool ok = true;
    void keep(double w, double c) {
        wall = std::min(wall, w);
        cpu = std::min(cpu, c);
    }
};

double cpu_seconds(const rusage &u) {
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
constexpr std::size_t RUN = 64 * 1024; // bytes per out_write_units call

// One conversion of `data` through the engine, as the image builder drives it:
// order each run, then write it.
void time_engine(const std::vector<unsigned char> &data, const fs::path &dir, int lanes,
                 timing &t) {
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
    t.keep(s, cpu_seconds(u1) - cpu_seconds(u0));
}

void time_objcopy(const std::string &objcopy, const fs::path &in, const fs::path &out, timing &t) {
    auto start = clock_type::now();
    pid_t pid = fork();
    if (pid == 0) {
        execl(objcopy.c_str(), objcopy.c_str(), "-I", "binary", "-O", "ihex", in.c_str(),
              out.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage u{};
    wait4(pid, &status, 0, &u);
    double s = std::chrono::duration<double>(clock_type::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) t.ok = false;
    t.keep(s, cpu_seconds(u));
}

} // namespace

int main(int argc, char **argv) {
    std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 16;
    const std::string objcopy = argc > 2 ? argv[2] : "/usr/bin/objcopy";
    fs::path dir = fs::temp_directory_path() / ("bench_output." + std::to_string(getpid()));
    fs::create_directories(dir);

    const std::vector<unsigned char> data = pseudo_random(mib << 20);
    fs::path bin = dir / "data.bin";
    {
        std::FILE *f = std::fopen(bin.c_str(), "wb");
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    }

    timing one, four, ref;
    for (int i = 0; i < REPEATS; ++i) {
        time_engine(data, dir, 1, one);
        time_engine(data, dir, 4, four);
        time_objcopy(objcopy, bin, dir / "objcopy.hex", ref);
    }

    std::printf("%zu MiB to Intel hex, best of %d rounds       wall       cpu\n", mib, REPEATS);
    std::printf("  engine, 1 lane:                 %8.3f s %8.3f s\n", one.wall, one.cpu);
    std::printf("  engine, 4 lanes:                %8.3f s %8.3f s\n", four.wall, four.cpu);
    if (ref.ok) {
        std::printf("  objcopy -I binary -O ihex:      %8.3f s %8.3f s\n", ref.wall, ref.cpu);
        std::printf("  ratio engine/objcopy, wall: 1 lane %.2f, 4 lanes %.2f (target <= 0.50)\n",
                    one.wall / ref.wall, four.wall / ref.wall);
        std::printf("  ratio engine/objcopy, cpu:  1 lane %.2f, 4 lanes %.2f\n", one.cpu / ref.cpu,
                    four.cpu / ref.cpu);
    } else {
        std::printf("  objcopy failed or missing at %s: no comparison\n", objcopy.c_str());
    }
    fs::remove_all(dir);
    return 0;
}
