/*
 * Runs the program with no arguments in a scratch directory and accepts any exit status but 127.
 */
#include "support/run.h"

#include <gtest/gtest.h>

TEST(Smoke, ProgramsRun) {
    scratch_dir dir;
    run_result r = run_program(HDRPATCH_EXE, {}, dir.path);
    EXPECT_NE(r.status, 127);
}
