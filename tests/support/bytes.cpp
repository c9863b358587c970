/*
 * Fills byte vectors: a counting run that wraps through the unsigned char cast, and a seeded
 * linear congruential sequence that keeps bits 16 to 23 of each state.
 */
#include "support/bytes.h"

std::vector<unsigned char> counting(std::size_t n, unsigned first) {
    std::vector<unsigned char> bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<unsigned char>(first + i);
    return bytes;
}

std::vector<unsigned char> pseudo_random(std::size_t n, uint32_t seed) {
    std::vector<unsigned char> bytes(n);
    for (auto &b : bytes) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<unsigned char>(seed >> 16);
    }
    return bytes;
}
