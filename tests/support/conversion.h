// What the test programs share about a conversion: the words expected images
// are built of, the boot table of the two-section test program, how an output
// file is read for comparison, and one run of romcast on a generated program.
#pragma once

#include "support/coffgen.h"
#include "support/run.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

using bytes_t = std::vector<unsigned char>;

// A 32-bit word as the target stores it, least or most significant byte first.
bytes_t le32(uint32_t v);
bytes_t be32(uint32_t v);
// The parts one after the other.
bytes_t cat(std::initializer_list<bytes_t> parts);

// The data of the boot table tests' program: .text (0x20 bytes at 0x100) and
// .data (6 bytes at 0x200), entry point 0x100.
bytes_t boot_text();
bytes_t boot_data();
// The table those two sections make, in words of the target's byte order:
// entry point, a record (size, destination, data) per section with .data
// padded to a whole word, then the zero size that ends the table.
bytes_t text_and_data_table(bytes_t (*word)(uint32_t));

// An output file as the tests compare it: Binary byte for byte (written in
// binary mode), every other format and the map as text with the platform's
// line ends read as "\n" (written in text mode).
std::string read_output(bool binary, const std::string &path);

// Writes b as prog.out into a directory of its own and runs romcast there with
// args, through run (for example in a limited address space).
using romcast_runner = run_result (*)(const std::vector<std::string> &args, const std::string &cwd);
run_result convert(const coff_builder &b, const std::vector<std::string> &args,
                   romcast_runner run = run_romcast);
