// Shared part of the fuzz targets: runs the converter in this process, inside
// a private scratch directory, with every end of the run turned into an
// exception and all run state reset afterwards.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Starts one run on this input: enters the scratch directory (made once, with
// the end hook and the silenced output streams) and limits the files the run
// may open (guard.h).
void fuzz_begin(const uint8_t *data, std::size_t size);

// Writes bytes to name in the scratch directory.
void fuzz_write_file(const char *name, const uint8_t *data, std::size_t size);

// Runs the program in this process for these words (argv[0] added): the
// configuration, then the conversion unless the configuration asks for more
// output than a fuzz run should write (image mode over large ranges or wide
// words: that is slow, not wrong). Returns the exit status the program would
// have had, or -2 when the conversion was skipped.
int fuzz_run(const std::vector<std::string> &words);

// Writes the small valid COFF file the command-file and option targets
// convert (sections with data, .cinit records, an uninitialized section,
// symbols with short and long names).
void fuzz_write_fixture(const char *name);

// Ends one run: closes every stream the run left open, resets all run state,
// empties the scratch directory and returns to the fuzzer's own directory
// (where it keeps its corpus and findings).
void fuzz_end();
