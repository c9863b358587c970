/*
 * Runs the built program in a forked child with stdin on /dev/null and stdout and stderr on files
 * in a capture directory. Before exec, the child applies child_setup: closed streams, a umask, a
 * switch to an unprivileged user when run as root, a file-size limit and default signal handling.
 * child_wait or child_wait_for reaps the child, and collect turns the wait status into run_result
 * with the captured output. Each child_start needs exactly one wait, which sets pid back to -1.
 */
#include "child.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <stdexcept>
#include <thread>

void child_start(child_run &c, const std::vector<std::string> &args, const std::string &cwd,
                 const child_setup &setup) {
    const std::string out_path = c.capture.file("stdout");
    const std::string err_path = c.capture.file("stderr");
    std::vector<std::string> words = {"romcast"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    c.pid = fork();
    if (c.pid < 0) throw std::runtime_error("fork failed");
    if (c.pid != 0) return;

    int in = open("/dev/null", O_RDONLY);
    int out = open(setup.stdout_to.empty() ? out_path.c_str() : setup.stdout_to.c_str(),
                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Exit codes 127, 125 and 126 mark setup failures in the child, so a test sees them as the
    // run's status instead of a hang.
    if (in < 0 || out < 0 || err < 0 || chdir(cwd.c_str()) != 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    close(in);
    close(out);
    close(err);
    // Closing after the dup2 calls leaves descriptor 1 or 2 really closed when the program starts.
    if (setup.close_stdout) close(1);
    if (setup.close_stderr) close(2);
    umask(setup.mask);
    const uid_t NOBODY = 65534;
    if (setup.unprivileged && geteuid() == 0 && (setgid(NOBODY) != 0 || setuid(NOBODY) != 0))
        _exit(125);
    struct rlimit limit = {setup.fsize, setup.fsize};
    if (setup.fsize != RLIM_INFINITY && setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    // The test runner may have blocked or ignored signals; the program gets
    // the defaults, as from a shell.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig : {SIGINT, SIGTERM, SIGPIPE, SIGXFSZ})
        signal(sig, SIG_DFL);
    execv(ROMCAST_EXE, argv.data());
    _exit(127);
}

namespace {

run_result collect(child_run &c, int wstatus) {
    run_result r;
    if (WIFEXITED(wstatus))
        r.status = WEXITSTATUS(wstatus);
    else if (WIFSIGNALED(wstatus))
        r.status = 128 + WTERMSIG(wstatus);
    r.out = read_file(c.capture.file("stdout"));
    r.err = read_file(c.capture.file("stderr"));
    c.pid = -1;
    return r;
}

} // namespace

run_result child_wait(child_run &c) {
    int wstatus = 0;
    waitpid(c.pid, &wstatus, 0);
    return collect(c, wstatus);
}

bool child_wait_for(child_run &c, int timeout_ms, run_result &r) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    int wstatus = 0;
    // Polls without blocking every 200 microseconds. On timeout the child is killed and then
    // reaped with a blocking wait, so no zombie remains.
    while (waitpid(c.pid, &wstatus, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            kill(c.pid, SIGKILL);
            waitpid(c.pid, &wstatus, 0);
            r = collect(c, wstatus);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    r = collect(c, wstatus);
    return true;
}

run_result run_with(const std::vector<std::string> &args, const std::string &cwd,
                    const child_setup &setup) {
    child_run c;
    child_start(c, args, cwd, setup);
    return child_wait(c);
}
