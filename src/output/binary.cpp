// Binary: the lane's bytes as they are, without addresses.
#include "output/output.h"

void write_binary(int kind, out_ctx &ctx, const unsigned char *bytes, int count) {
    if (kind == OUT_DATA) out_put(ctx, reinterpret_cast<const char *>(bytes), static_cast<std::size_t>(count));
}
