// Pushes a block of data through the output engine to Intel hex, in one lane
// and in four byte lanes, and times `objcopy -I binary -O ihex` on the same
// bytes in the same run. Prints each time (best of several) and the ratios.
#include "coff/coff.h"
#include "driver/settings.h"
#include "memcfg/memcfg.h"
#include "output/output.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

constexpr int REPEATS = 5;
constexpr std::size_t RUN = 64 * 1024; // bytes per out_write_units call

std::vector<unsigned char> make_data(std::size_t n) {
    std::vector<unsigned char> data(n);
    uint32_t seed = 12345;
    for (auto &b : data) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<unsigned char>(seed >> 16);
    }
    return data;
}

// One conversion of `data` through the engine, as the image builder drives it:
// order each run, then write it.
double engine_seconds(const std::vector<unsigned char> &data, const fs::path &dir, int lanes) {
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
    cur_range = nullptr;
    return s;
}

double objcopy_seconds(const std::string &objcopy, const fs::path &in, const fs::path &out) {
    auto start = clock_type::now();
    pid_t pid = fork();
    if (pid == 0) {
        execl(objcopy.c_str(), objcopy.c_str(), "-I", "binary", "-O", "ihex", in.c_str(),
              out.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    double s = std::chrono::duration<double>(clock_type::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return s;
}

template <class F> double best_of(F f) {
    double best = 1e30;
    for (int i = 0; i < REPEATS; ++i) {
        double s = f();
        if (s < 0) return s;
        best = std::min(best, s);
    }
    return best;
}

} // namespace

int main(int argc, char **argv) {
    std::size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 16;
    const std::string objcopy = argc > 2 ? argv[2] : "/usr/bin/objcopy";
    fs::path dir = fs::temp_directory_path() / ("bench_output." + std::to_string(getpid()));
    fs::create_directories(dir);

    const std::vector<unsigned char> data = make_data(mib << 20);
    fs::path bin = dir / "data.bin";
    {
        std::FILE *f = std::fopen(bin.c_str(), "wb");
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    }

    double one = best_of([&] { return engine_seconds(data, dir, 1); });
    double four = best_of([&] { return engine_seconds(data, dir, 4); });
    double ref = best_of([&] { return objcopy_seconds(objcopy, bin, dir / "objcopy.hex"); });

    std::printf("%zu MiB to Intel hex, best of %d runs\n", mib, REPEATS);
    std::printf("  engine, 1 lane:              %8.3f s\n", one);
    std::printf("  engine, 4 lanes:             %8.3f s\n", four);
    if (ref > 0) {
        std::printf("  objcopy -I binary -O ihex:   %8.3f s\n", ref);
        std::printf("  ratio engine/objcopy: 1 lane %.2f, 4 lanes %.2f (target <= 0.50)\n",
                    one / ref, four / ref);
    } else {
        std::printf("  objcopy not available at %s: no comparison\n", objcopy.c_str());
    }
    fs::remove_all(dir);
    return 0;
}
