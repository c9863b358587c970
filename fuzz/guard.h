// Which files a fuzz run may open, create or rename: the targets wrap fopen,
// open and rename (fuzz/CMakeLists.txt), and while a run is on, a name from the input may only name a file in the scratch
// directory, so a run never reads a device or writes outside it. The one other
// place a run may write is libFuzzer's own artifact path, where it keeps the
// input of a crash or timeout that happens during the run.
#pragma once

#include <string>

// The artifact path as libFuzzer will use it: a prefix (a directory ending in
// '/', or a directory and the start of a file name) or an exact file path;
// either absolute and without "..".
void guard_set_artifacts(const std::string &prefix, const std::string &exact_path);

void guard_begin_run();
void guard_end_run();

// Whether fopen, open or rename may use name now.
bool guard_allows(const char *name);
