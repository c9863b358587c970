/*
 * Checks guard_allows, the rule that limits which names a fuzz run may open. Each table case sets
 * the artifact prefix and exact path, starts a run, checks one name and ends the run; a second
 * test shows that every name passes once a run has ended. Inside a run, only three kinds of name
 * pass: a plain name in the scratch directory, a plain name right after the prefix, or the exact
 * path when one is set.
 */
#include "guard.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct guard_case {
    const char *what;
    std::string prefix; // the artifact prefix libFuzzer was given, made absolute
    std::string exact;  // the exact artifact path, if one was given
    const char *name;
    bool allowed;
};

// Ends in a slash, so a name after it must lie in that directory itself: cmdfileX/crash-1, the
// prefix alone and sub/x are all refused.
const std::string FINDINGS = "/w/build-fuzz/findings/cmdfile/";

// With the prefix /w/findings/cmd-, the prefix is matched as text rather than as a directory:
// cmd-crash-1 passes but cmd-/x does not. A non-empty exact path replaces the prefix, so only that
// very path passes, neither longer nor shorter.
const guard_case cases[] = {
    {"a plain name in the scratch directory", FINDINGS, "", "out.hex", true},
    {"a name that starts with two dots but is no parent", FINDINGS, "", "..hex", true},
    {"a name with a directory", FINDINGS, "", "sub/out.hex", false},
    {"an absolute name", FINDINGS, "", "/etc/passwd", false},
    {"the empty name", FINDINGS, "", "", false},
    {"no name", FINDINGS, "", nullptr, false},
    {"the scratch directory itself", FINDINGS, "", ".", false},
    {"its parent", FINDINGS, "", "..", false},
    {"a crash input under the artifact prefix", FINDINGS, "",
     "/w/build-fuzz/findings/cmdfile/crash-0123abcd", true},
    {"a timeout input under the artifact prefix", FINDINGS, "",
     "/w/build-fuzz/findings/cmdfile/timeout-89ef", true},
    {"the artifact prefix alone", FINDINGS, "", "/w/build-fuzz/findings/cmdfile/", false},
    {"out of the artifact directory by ..", FINDINGS, "",
     "/w/build-fuzz/findings/cmdfile/../../../../home/x", false},
    {"two dots inside an artifact's name", FINDINGS, "", "/w/build-fuzz/findings/cmdfile/a..b",
     false},
    {"below the artifact directory", FINDINGS, "", "/w/build-fuzz/findings/cmdfile/sub/x", false},
    {"a sibling whose name extends the artifact directory's", FINDINGS, "",
     "/w/build-fuzz/findings/cmdfileX/crash-1", false},
    {"the artifact directory's parent", FINDINGS, "", "/w/build-fuzz/findings/crash-1", false},
    {"the artifact prefix cut short", FINDINGS, "", "/w/build-fuzz/findings/cmdfil", false},
    {"a prefix that ends in part of a file name", "/w/findings/cmd-", "", "/w/findings/cmd-crash-1",
     true},
    {"past that prefix into a directory", "/w/findings/cmd-", "", "/w/findings/cmd-/x", false},
    {"the exact artifact path", FINDINGS, "/w/repro.bin", "/w/repro.bin", true},
    {"longer than the exact artifact path", FINDINGS, "/w/repro.bin", "/w/repro.bin2", false},
    {"shorter than the exact artifact path", FINDINGS, "/w/repro.bin", "/w/repro.bi", false},
    {"the prefix does not count beside an exact path", FINDINGS, "/w/repro.bin",
     "/w/build-fuzz/findings/cmdfile/crash-1", false},
};

// Every case gets its own begin and end, so no case depends on the artifacts or run state left by
// the one before.
TEST(FuzzGuard, DuringARun) {
    for (const auto &c : cases) {
        guard_set_artifacts(c.prefix, c.exact);
        guard_begin_run();
        EXPECT_EQ(guard_allows(c.name), c.allowed) << c.what;
        guard_end_run();
    }
}

// Outside a run the fuzzer reads its corpus and writes new inputs where it
// was told: no name is refused.
TEST(FuzzGuard, OutsideARunEveryNameIsAllowed) {
    // A full begin and end pair comes first, so the names are checked after a run has ended rather
    // than before any run.
    guard_set_artifacts(FINDINGS, "");
    guard_begin_run();
    guard_end_run();
    for (const char *name : {"/etc/passwd", "corpus/cmdfile/abc", "../x", "."})
        EXPECT_TRUE(guard_allows(name)) << name;
}

} // namespace
