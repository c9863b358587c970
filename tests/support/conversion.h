// What the test programs share about a conversion: the words expected images
// are built of.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

using bytes_t = std::vector<unsigned char>;

// A 32-bit word as the target stores it, least or most significant byte first.
bytes_t le32(uint32_t v);
bytes_t be32(uint32_t v);
// The parts one after the other.
bytes_t cat(std::initializer_list<bytes_t> parts);
