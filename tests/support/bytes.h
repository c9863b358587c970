// Byte patterns for the data of test fixtures, benchmarks and seeds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// first, first + 1, ... wrapping at 256: a byte out of place shows as a
// number out of sequence.
std::vector<unsigned char> counting(std::size_t n, unsigned first = 0);

// Pseudo-random but fixed for a seed, so that a misplaced byte cannot go
// unnoticed and no run of equal bytes makes a format's job easy.
std::vector<unsigned char> pseudo_random(std::size_t n, uint32_t seed = 12345);
