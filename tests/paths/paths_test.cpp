/*
 * Table tests for split_path and add_extension. split_path breaks a path into a directory with its
 * separators written as backslashes, a base name and an extension without its dot, and fills only
 * the parts it is given pointers for. add_extension adds an extension, or changes it when replace
 * is set.
 */
#include "paths/paths.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct split_case {
    std::string path;
    std::string dir, base, ext;
};

// Forward slashes come back as backslashes in dir, a drive prefix such as c: counts as a
// directory, and a trailing dot stays in the base. The 600-character cases fix the lengths each
// part is cut to.
const split_case split_cases[] = {
    {"c:\\tools\\app.out", "c:\\tools\\", "app", "out"},
    {"a.b.out", "", "a.b", "out"},
    {"prog", "", "prog", ""},
    {"src/app.out", "src\\", "app", "out"},
    {"", "", "", ""},
    {"dir/", "dir\\", "", ""},
    {"c:\\tools\\", "c:\\tools\\", "", ""},
    {"c:app.out", "c:", "app", "out"},
    {"name.", "", "name.", ""},
    {"dir.x/prog", "dir.x\\", "prog", ""},
    {".out", "", "", "out"},
    {"a/b\\c:d/e.f", "a\\b\\c:d\\", "e", "f"},
    {std::string(600, 'n'), "", std::string(499, 'n'), ""},
    {std::string(600, 'n') + ".out", "", std::string(498, 'n'), "out"},
    {"x." + std::string(600, 'e'), "", "x", std::string(499, 'e')},
    {std::string(600, 'd') + "/p.q", std::string(499, 'd'), "p", "q"},
};

TEST(SplitPath, Table) {
    for (const auto &c : split_cases) {
        // Every part starts as old so each case shows the part is overwritten, even when its
        // expected value is empty.
        std::string dir = "old", base = "old", ext = "old";
        split_path(c.path.c_str(), &dir, &base, &ext);
        EXPECT_EQ(dir, c.dir) << c.path;
        EXPECT_EQ(base, c.base) << c.path;
        EXPECT_EQ(ext, c.ext) << c.path;
    }
}

TEST(SplitPath, OnlyRequestedPartsAreFilled) {
    std::string base = "old";
    // A null pointer means that part is neither wanted nor written.
    split_path("src/app.out", nullptr, &base, nullptr);
    EXPECT_EQ(base, "app");
    std::string dir;
    split_path("src/app.out", &dir, nullptr, nullptr);
    EXPECT_EQ(dir, "src\\");
}

TEST(SplitPath, MissingPathEmptiesEveryPart) {
    std::string dir = "d", base = "b", ext = "e";
    split_path(nullptr, &dir, &base, &ext);
    EXPECT_EQ(dir + base + ext, "");
}

struct extension_case {
    std::string name;
    const char *ext;
    bool replace;
    std::string expected;
};

// Without replace an existing extension is kept, even the bare dot of name. An extension given
// without its dot gets one, and an empty extension with replace removes the old one.
const extension_case extension_cases[] = {
    {"prog", ".out", false, "prog.out"},
    {"prog.cmd", ".out", false, "prog.cmd"},
    {"app", ".i0", true, "app.i0"},
    {"a.b", ".i0", true, "a.i0"},
    {"dir.x\\prog", "out", false, "dir.x\\prog.out"},
    {"app.out", "", true, "app"},
    {"dir.x/prog", ".out", false, "dir.x/prog.out"},
    {"prog.cmd", "out", true, "prog.out"},
    {"prog", "", false, "prog"},
    {"prog", "", true, "prog"},
    {"app.out", "", false, "app.out"},
    {"c:prog", ".out", false, "c:prog.out"},
    {"name.", ".out", true, "name.out"},
    {"name.", ".out", false, "name."},
    {std::string(600, 'n'), ".out", false, std::string(600, 'n') + ".out"},
};

TEST(AddExtension, Table) {
    for (const auto &c : extension_cases) {
        std::string name = c.name;
        add_extension(name, c.ext, c.replace);
        EXPECT_EQ(name, c.expected) << c.name << " + '" << c.ext << "' replace " << c.replace;
    }
}

} // namespace
