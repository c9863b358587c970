// Shared helpers of the timing programs: scratch directory, running a program
// as a child with its wall time, CPU time and peak memory, best-of keeping.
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

// Best wall and CPU time of several runs, and the largest peak memory seen.
struct timing {
    double wall = 1e30;
    double cpu = 1e30;
    long max_rss_kib = 0;
    bool ok = true;
    void keep(double w, double c, long rss) {
        wall = std::min(wall, w);
        cpu = std::min(cpu, c);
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

inline void write_text(const fs::path &p, const std::string &text) {
    std::FILE *f = std::fopen(p.c_str(), "w");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size()) {
        std::fprintf(stderr, "cannot write %s\n", p.c_str());
        std::exit(1);
    }
    std::fclose(f);
}

} // namespace bench
