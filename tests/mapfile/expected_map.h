// The fixed pieces of a map file as the tests expect them: the rules, the
// title block and the head of a range entry. The map file's own tests and the
// end-to-end runs build their expected texts from these, so that a change of
// the column layout is made in one place.
#pragma once

#include "driver/driver.h"

#include <gtest/gtest.h>

#include <string>

inline const std::string STARS(80, '*');
inline const std::string DASHES(80, '-');
// What stands before the first range entry of a run.
inline const std::string HEADING = "\n\nOUTPUT TRANSLATION MAP";

// Title left, version text (version and build code together) ending in column 80.
inline std::string title_line() {
    std::string version = std::string(romcast_version) + romcast_build_code;
    std::string title = "Varnel COFF/Hex Converter";
    EXPECT_EQ(title, romcast_title);
    return title + std::string(79 - version.size() - title.size(), ' ') + " " + version + "\n";
}

// The first three lines of a map that has a header: the title between rules.
inline std::string map_banner() {
    return STARS + "\n" + title_line() + STARS + "\n";
}

// The separator block and range line of one range entry.
inline std::string range_head(const std::string &line) {
    return "\n" + DASHES + "\n" + line + "\n" + DASHES + "\n";
}
