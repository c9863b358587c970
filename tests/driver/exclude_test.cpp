/*
 * Checks the section exclusion list. exclude_add warns on stderr when a pattern is unusable;
 * otherwise it appends one entry holding the pattern's kind and its text without the *.
 * exclude_match then tests a name against the entries. exclude_list is global, so each test starts
 * by resetting the settings and emptying the list.
 */
#include "diag/diag.h"
#include "driver/settings.h"
#include "select/select.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class exclude_test : public testing::Test {
  protected:
    void SetUp() override {
        set_defaults();
        // Without this, patterns added by an earlier test would still be in the list and make
        // names match here.
        exclude_list.clear();
    }
    // Returns only what exclude_add wrote to stderr, so an accepted pattern gives an empty string
    // and a rejected one gives its warning.
    std::string add(const char *pattern) {
        testing::internal::CaptureStderr();
        exclude_add(pattern);
        return testing::internal::GetCapturedStderr();
    }
};

TEST_F(exclude_test, patterns_are_checked_when_added) {
    // A * is accepted once and only at one end with text beside it, and the stored text drops it,
    // so ".debug*" becomes prefix ".debug"; an empty pattern, a bare *, a middle * or two of them
    // warn and add nothing.
    struct {
        const char *pattern;
        const char *err;
        int added; // -1: nothing added, else the kind
        const char *text;
    } cases[] = {
        {".text", "", EXCLUDE_EXACT, ".text"},
        {".debug*", "", EXCLUDE_PREFIX, ".debug"},
        {"*_init", "", EXCLUDE_SUFFIX, "_init"},
        {"", ">> WARNING: -exclude section name not provided\n", -1, ""},
        {"*", ">> WARNING: -exclude section wildcard invalid (*)\n", -1, ""},
        {"a*b", ">> WARNING: -exclude section wildcard invalid (a*b)\n", -1, ""},
        {"*a*", ">> WARNING: -exclude section wildcard invalid (*a*)\n", -1, ""},
        {"**", ">> WARNING: -exclude section wildcard invalid (**)\n", -1, ""},
        {"a**", ">> WARNING: -exclude section wildcard invalid (a**)\n", -1, ""},
    };
    for (const auto &c : cases) {
        exclude_list.clear();
        EXPECT_EQ(add(c.pattern), c.err) << c.pattern;
        if (c.added < 0) {
            EXPECT_TRUE(exclude_list.empty()) << c.pattern;
            continue;
        }
        // ASSERT ends the whole test on failure, so index 0 is never read from a list of the wrong
        // size.
        ASSERT_EQ(exclude_list.size(), 1u) << c.pattern;
        EXPECT_EQ(exclude_list[0].kind, c.added) << c.pattern;
        EXPECT_EQ(exclude_list[0].text, c.text) << c.pattern;
    }
}

// Matching is case-sensitive and anchored: ".debu" and "x.debug" miss the prefix, "_init2" misses
// the suffix, and a name equal to the bare text, such as ".debug" or "_init", still matches.
TEST_F(exclude_test, names_match_exactly_by_prefix_or_by_suffix) {
    add(".debug*");
    add("*_init");
    add(".const");
    add("*.cinit");
    struct {
        const char *name;
        bool excluded;
    } cases[] = {
        {".debug_info", true}, {".debug", true},   {".debu", false},  {"x.debug", false},
        {"my_init", true},     {"_init", true},    {"_ini", false},   {"_init2", false},
        {".const", true},      {".const1", false}, {".CONST", false}, {"my.cinit", true},
        {".cinit", true},      {"cinit", false},   {".text", false},  {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(exclude_match(c.name), c.excluded) << c.name;
}

TEST_F(exclude_test, empty_list_excludes_nothing) {
    EXPECT_FALSE(exclude_match(".text"));
    EXPECT_FALSE(exclude_match(""));
}

} // namespace
