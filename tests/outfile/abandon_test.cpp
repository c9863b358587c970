// Every early end of a run removes the temporaries of the files being
// written and leaves what was under their names before.
#include "support/run.h"

#include "diag/diag.h"
#include "driver/driver.h"
#include "driver/settings.h"
#include "output/outfile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <stdexcept>

namespace {

// One way of ending a run early: a label for the trace, the action run in the child, and the exit
// status the child must end with.
struct early_end {
    const char *what;
    std::function<void()> end;
    int status;
};

// Has the shape of an entry function, so run_guarded can call it. The escaping exception must make
// the guard end the child with status 2.
int throws(int, char **) {
    throw std::runtime_error("escaped");
}

TEST(Abandon, EveryEarlyEndRemovesTemporariesAndKeepsTheOldFiles) {
    const early_end cases[] = {
        {"fatal message", [] { diag_message(MSG_FATAL, "stop"); }, 1},
        {"internal error", [] { diag_message(MSG_INTERNAL, "stop"); }, 1},
        {"terminate signal", [] { std::raise(SIGTERM); }, 2},
        {"interrupt signal", [] { std::raise(SIGINT); }, 2},
        {"exception caught by the guard", [] { run_guarded(throws, 0, nullptr); }, 2},
    };
    for (const early_end &c : cases) {
        SCOPED_TRACE(c.what);
        scratch_dir dir;
        write_file(dir.file("a.hex"), "old a\n");
        run_result r = run_in_child([&] {
            install_signal_handlers();
            prog_name = "romcast";
            // The objects have static storage, so they still exist on exit paths that never return
            // into this lambda.
            static outfile a, b;
            if (!outfile_open(a, dir.file("a.hex"), false, OUTFILE_HEX) ||
                !outfile_open(b, dir.file("b.hex"), true, OUTFILE_HEX))
                _exit(99);
            outfile_write(a, "new a\n", 6);
            outfile_write(b, "new b\n", 6);
            std::fflush(a.fp); // the temporaries really hold data
            // Any of the early ends must stop the child here. Status 98 is reached only if the end
            // returned, which would then fail the status check.
            c.end();
            _exit(98);
        });
        EXPECT_EQ(r.status, c.status);
        // Only a.hex remains, with its old text: b.hex did not exist before, and neither file's
        // temporary is left behind.
        EXPECT_EQ(list_files(dir.path), std::vector<std::string>{"a.hex"});
        EXPECT_EQ(read_file(dir.file("a.hex")), "old a\n");
    }
}

TEST(Abandon, FinishedFilesStayWhenALaterEndIsEarly) {
    scratch_dir dir;
    // A file already finished by outfile_finish stays with its complete text after a later fatal
    // message, while the file still open is removed.
    run_result r = run_in_child([&] {
        static outfile done, open;
        if (!outfile_open(done, dir.file("done.hex"), false, OUTFILE_HEX)) _exit(99);
        outfile_write(done, "complete\n", 9);
        outfile_finish(done);
        if (!outfile_open(open, dir.file("open.hex"), false, OUTFILE_HEX)) _exit(99);
        outfile_write(open, "partial", 7);
        diag_message(MSG_FATAL, "stop");
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(list_files(dir.path), std::vector<std::string>{"done.hex"});
    EXPECT_EQ(read_file(dir.file("done.hex")), "complete\n");
}

} // namespace
