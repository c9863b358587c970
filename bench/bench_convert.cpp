// Whole conversions of a generated COFF file with one 16 MiB section of
// random bytes by the built romcast, row by row against a reference on the
// same payload: objcopy for Intel, Motorola S3 and Binary; romcast's own
// one-lane Intel conversion for the other formats and for -image fill. The
// two commands of a row are taken in turn (A B A B ...), several pairs; each
// row prints the median of the per-pair ratios with the smallest and largest
// beside it, and romcast's peak memory. A plain timing program, not a test:
//   bench_convert [pairs] [MiB] [objcopy]
#include "bench_util.h"
#include "support/bytes.h"
#include "support/coffgen.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>

using namespace bench;

namespace {

using args_t = std::vector<std::string>;

struct row {
    const char *label;
    args_t romcast;   // arguments of romcast
    args_t reference; // a whole command line
    const char *reference_label;
    double target; // ratio romcast / reference to stay at or below
};

std::string cpu_model() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
    return "unknown CPU";
}

} // namespace

int main(int argc, char **argv) {
    const payload_args args = read_payload_args(argc, argv);
    scratch dir("bench_convert");
    const std::vector<std::string> inputs = {"data.bin", "prog.out", "small.out", "img_i.cmd",
                                             "img_b.cmd"};

    std::vector<unsigned char> payload = pseudo_random(args.mib << 20);
    write_bytes(dir.path / "data.bin", payload);
    {
        coff_builder b;
        b.add_section(".text", 0, std::move(payload));
        b.write((dir.path / "prog.out").string());
    }
    {
        // One small section in a range as large as the payload: all the rest is fill.
        coff_builder b;
        b.add_section(".text", 0x100, pseudo_random(256));
        b.write((dir.path / "small.out").string());
        const std::string range = "ROMS { R: origin 0 length " + std::to_string(args.mib << 20) +
                                  " memwidth 8 romwidth 8 files {";
        write_text(dir.path / "img_i.cmd", range + "img.hex} }\n");
        write_text(dir.path / "img_b.cmd", range + "img.bin} }\n");
    }

    const std::string romcast = ROMCAST_EXE;
    const args_t intel_one = {romcast, "-q", "-i", "-memwidth", "8", "-o", "ref.hex", "prog.out"};
    const args_t ihex = {args.objcopy, "-I", "binary", "-O", "ihex", "data.bin", "ref.hex"};
    const args_t srec = {args.objcopy,     "-I",       "binary",  "-O", "srec",
                         "--srec-forceS3", "data.bin", "ref.srec"};
    const args_t bin = {args.objcopy, "-I", "binary", "-O", "binary", "data.bin", "ref.bin"};
    const char *own = "romcast -i, 1 lane";
    const row rows[] = {
        {"Intel, 1 lane (-i -memwidth 8)", {"-i", "-memwidth", "8", "-o", "out.hex", "prog.out"},
         ihex, "objcopy -O ihex", 0.40},
        {"Intel, 4 lanes (-i)", {"-i", "prog.out"}, ihex, "objcopy -O ihex", 0.40},
        {"Motorola S3, 1 lane (-m3 -memwidth 8)",
         {"-m3", "-memwidth", "8", "-o", "out.m", "prog.out"}, srec, "objcopy -O srec -S3", 0.40},
        {"Motorola S3, 4 lanes (-m3)", {"-m3", "prog.out"}, srec, "objcopy -O srec -S3", 0.40},
        {"Binary, 1 lane (-b)", {"-b", "-o", "out.b", "prog.out"}, bin, "objcopy -O binary", 2.0},
        {"Extended Tektronix, 1 lane (-x)", {"-x", "-memwidth", "8", "-o", "out.x", "prog.out"},
         intel_one, own, 1.5},
        {"ASCII-Hex, 1 lane (-a)", {"-a", "-memwidth", "8", "-o", "out.a", "prog.out"}, intel_one,
         own, 1.5},
        {"QV-Tagged, 1 lane of 16 bits (-t)",
         {"-t", "-memwidth", "16", "-romwidth", "16", "-o", "out.t", "prog.out"}, intel_one, own,
         1.5},
        {"Generic, 1 lane (--b)", {"--b", "-memwidth", "8", "-o", "out.s", "prog.out"}, intel_one,
         own, 1.5},
        {"QV-TXT, 1 lane (--qv_txt)", {"--qv_txt", "-o", "out.txt", "prog.out"}, intel_one, own,
         1.5},
        {"-image -fill 0xA5, Intel, small section", {"-image", "-fill", "0xA5", "-i", "img_i.cmd",
                                                     "small.out"},
         intel_one, own, 1.0},
        {"-image -fill 0xA5, Binary, small section", {"-image", "-fill", "0xA5", "-b", "img_b.cmd",
                                                      "small.out"},
         intel_one, own, 1.0},
    };

    // Every run starts in a directory holding only the inputs.
    auto clean = [&] {
        for (const auto &e : fs::directory_iterator(dir.path)) {
            bool input = false;
            for (const std::string &i : inputs)
                input = input || e.path().filename() == i;
            if (!input) fs::remove(e.path());
        }
    };

    std::time_t now = std::time(nullptr);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
    std::printf("bench_convert: %zu MiB section of random bytes, %d pairs per row taken in turn "
                "(romcast, reference, romcast, ...),\n"
                "each run into a directory holding only the inputs; ratio = romcast / reference "
                "wall time, median [min, max] of the pairs\n"
                "machine: %s, %u cores; %s\n\n",
                args.mib, args.pairs, cpu_model().c_str(), std::thread::hardware_concurrency(),
                date);
    std::printf("%-42s %9s  %-22s %9s  %-24s %7s  %s\n", "conversion", "romcast", "reference", "",
                "ratio median [min, max]", "target", "peak RSS");
    bool all_ok = true, all_met = true;
    for (const row &r : rows) {
        args_t a = {romcast, "-q"};
        a.insert(a.end(), r.romcast.begin(), r.romcast.end());
        paired p = run_pairs(
            args.pairs, [&] { return run_once(a, dir.path); },
            [&] { return run_once(r.reference, dir.path); }, clean);
        spread ratio = spread_of(p.ratio);
        bool met = ratio.median <= r.target;
        all_ok = all_ok && p.ok;
        all_met = all_met && met;
        std::printf("%-42s %7.3f s  %-22s %7.3f s  %5.2f [%4.2f, %4.2f]%9s <= %4.2f %s  %6.1f MiB%s\n",
                    r.label, spread_of(p.a_wall).median, r.reference_label,
                    spread_of(p.b_wall).median, ratio.median, ratio.min, ratio.max, "", r.target,
                    met ? "met   " : "MISSED", p.a_rss_kib / 1024.0, p.ok ? "" : "  (FAILED RUN)");
    }
    std::printf("\npeak memory limit: largest section + 16 MiB = %zu MiB\n", args.mib + 16);
    clean();
    return all_ok ? (all_met ? 0 : 3) : 1;
}
