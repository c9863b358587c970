// File-name utilities: split a path, add or replace an extension.
#pragma once

#include <string>

constexpr std::size_t PATH_PART_MAX = 499; // characters kept of each part

// Fills the requested parts (null: not wanted), each cut to PATH_PART_MAX
// characters. The directory has every '/' turned into a backslash.
void split_path(const char *path, std::string *dir, std::string *base, std::string *ext);

// Gives name the extension ext (with or without its dot); with replace off an
// existing extension is kept.
void add_extension(std::string &name, const char *ext, bool replace);
