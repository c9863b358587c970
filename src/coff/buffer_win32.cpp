// Section data buffers on Windows: large pages need a privilege that users do
// not hold, so every buffer comes from the C heap.
#include "coff/internal.h"

unsigned char *coff_data_buffer(uint32_t len) {
    return static_cast<unsigned char *>(std::malloc(len));
}
