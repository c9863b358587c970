// Runs romcast in a child process under conditions a user's shell can
// create: a file-size limit, closed standard streams, standard output on a
// given file, a umask; and lets a test signal a run while it writes.
#pragma once

#include "support/run.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

struct child_setup {
    rlim_t fsize = RLIM_INFINITY; // RLIMIT_FSIZE of the run
    bool close_stdout = false;
    bool close_stderr = false;
    std::string stdout_to; // a file to put standard output on (not captured)
    mode_t mask = 022;
    // Run as an unprivileged user when the tests run as root, so that file
    // permissions apply (root may write anywhere).
    bool unprivileged = false;
};

struct child_run {
    pid_t pid = -1;
    scratch_dir capture; // stdout and stderr of the run
};

// Starts romcast (argv[0] "romcast") with args in cwd.
void child_start(child_run &c, const std::vector<std::string> &args, const std::string &cwd,
                 const child_setup &setup = {});
// Waits for the run to end; the status as run_result gives it.
run_result child_wait(child_run &c);
// Waits at most timeout_ms; false (and the child killed) when it did not end.
bool child_wait_for(child_run &c, int timeout_ms, run_result &r);

run_result run_with(const std::vector<std::string> &args, const std::string &cwd,
                    const child_setup &setup);
