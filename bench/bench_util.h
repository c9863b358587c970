// Shared helpers of the timing programs: scratch directory, running a program
// as a child with its wall time, CPU time and peak memory, comparisons taken
// in turn (A B A B ...) summed up by the median of the per-pair ratios.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace bench {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

// Wall and CPU time of every run, and the largest peak memory seen: figures
// are reported as medians with their spread, never as the best run.
struct timing {
    std::vector<double> walls;
    std::vector<double> cpus;
    long max_rss_kib = 0;
    bool ok = true;
    void keep(double w, double c, long rss) {
        walls.push_back(w);
        cpus.push_back(c);
        max_rss_kib = std::max(max_rss_kib, rss);
    }
};

inline double cpu_seconds(const rusage &u) {
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Runs argv[0] with the arguments in directory cwd, stdout and stderr to
// /dev/null; records its wall time, CPU time and ru_maxrss. A status other
// than `expect` marks the timing failed.
inline void time_child(const std::vector<std::string> &argv, const fs::path &cwd, timing &t,
                       int expect = 0) {
    std::vector<char *> args;
    for (const auto &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    auto start = clock_type::now();
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(cwd.c_str()) != 0) _exit(126);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage u{};
    wait4(pid, &status, 0, &u);
    double s = std::chrono::duration<double>(clock_type::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != expect) t.ok = false;
    t.keep(s, cpu_seconds(u), u.ru_maxrss);
}

// One run of a program: wall and CPU seconds, peak memory, whether it
// ended with the expected status.
struct sample {
    double wall = 0;
    double cpu = 0;
    long rss_kib = 0;
    bool ok = true;
};

inline sample run_once(const std::vector<std::string> &argv, const fs::path &cwd, int expect = 0) {
    timing t;
    time_child(argv, cwd, t, expect);
    return {t.walls.back(), t.cpus.back(), t.max_rss_kib, t.ok};
}

// Median of a list of figures, with its smallest and largest.
struct spread {
    double median = 0;
    double min = 0;
    double max = 0;
};

inline spread spread_of(std::vector<double> v) {
    spread s;
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    std::size_t n = v.size();
    s.median = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    s.min = v.front();
    s.max = v.back();
    return s;
}

// A comparison measured in pairs: a then b, `pairs` times, each run made
// ready by prepare() outside the timing (removing earlier output files, so
// neither command pays for truncating the other's large file).
struct paired {
    std::vector<double> a_wall, b_wall, ratio;
    long a_rss_kib = 0;
    bool ok = true;
};

template <class RunA, class RunB, class Prepare>
paired run_pairs(int pairs, RunA run_a, RunB run_b, Prepare prepare) {
    paired p;
    for (int i = 0; i < pairs; ++i) {
        prepare();
        sample a = run_a();
        prepare();
        sample b = run_b();
        p.ok = p.ok && a.ok && b.ok;
        p.a_wall.push_back(a.wall);
        p.b_wall.push_back(b.wall);
        p.ratio.push_back(a.wall / b.wall);
        p.a_rss_kib = std::max(p.a_rss_kib, a.rss_kib);
    }
    return p;
}

// A fresh directory under the system temp dir, removed at the end unless
// BENCH_KEEP is set in the environment (to profile a run on the same files).
struct scratch {
    fs::path path;
    explicit scratch(const char *tag) {
        path = fs::temp_directory_path() / (std::string(tag) + "." + std::to_string(getpid()));
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~scratch() {
        if (std::getenv("BENCH_KEEP"))
            std::fprintf(stderr, "kept %s\n", path.c_str());
        else
            fs::remove_all(path);
    }
};

// Writes a whole input file; a bench that cannot make its inputs stops.
inline void write_file(const fs::path &p, const void *data, std::size_t size, const char *mode) {
    std::FILE *f = std::fopen(p.c_str(), mode);
    if (!f || std::fwrite(data, 1, size, f) != size) {
        std::fprintf(stderr, "cannot write %s\n", p.c_str());
        std::exit(1);
    }
    std::fclose(f);
}

inline void write_text(const fs::path &p, const std::string &text) {
    write_file(p, text.data(), text.size(), "w");
}

inline void write_bytes(const fs::path &p, const std::vector<unsigned char> &bytes) {
    write_file(p, bytes.data(), bytes.size(), "wb");
}

// The command line the payload benchmarks share: [pairs] [MiB] [objcopy].
// Fewer than 7 pairs make no median worth printing, so they are refused.
struct payload_args {
    int pairs = 9;
    std::size_t mib = 16;
    std::string objcopy = "/usr/bin/objcopy";
};

inline payload_args read_payload_args(int argc, char **argv) {
    payload_args a;
    if (argc > 1) a.pairs = std::atoi(argv[1]);
    if (argc > 2) a.mib = std::strtoul(argv[2], nullptr, 10);
    if (argc > 3) a.objcopy = argv[3];
    if (a.pairs < 7) {
        std::fprintf(stderr, "at least 7 pairs\n");
        std::exit(2);
    }
    return a;
}

} // namespace bench
