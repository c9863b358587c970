// Binary: the lane's bytes as they are, without addresses.
#include "output/record.h"

#include <algorithm>

namespace {

// Bytes gathered into the buffer per step, so that a long run never grows it.
constexpr std::size_t GATHER_BYTES = 64 * 1024;

// Runs at least this long that lie back to back go out from where they are.
constexpr std::size_t DIRECT_BYTES = 64 * 1024;

} // namespace

void put_binary(out_ctx &ctx, const out_run &run) {
    const std::size_t count = static_cast<std::size_t>(run.count);
    if (run.stride == count && count * run.nwords >= DIRECT_BYTES) {
        // Gathering would only copy them once more; the bytes before them go first.
        if (ctx.used) out_emit(ctx, ctx.buf.data(), ctx.used);
        ctx.used = ctx.line_at = 0;
        out_emit(ctx, reinterpret_cast<const char *>(run.bytes), count * run.nwords);
        return;
    }
    const unsigned char *word = run.bytes;
    for (uint32_t left = run.nwords; left > 0;) {
        uint32_t m = std::min(left, static_cast<uint32_t>(std::max<std::size_t>(1, GATHER_BYTES / count)));
        char *out = rec::room(ctx, m * count);
        if (count == 1) {
            for (uint32_t i = 0; i < m; ++i, word += run.stride)
                out[i] = static_cast<char>(*word);
        } else {
            for (uint32_t i = 0; i < m; ++i, word += run.stride)
                std::memcpy(out + i * count, word, count);
        }
        ctx.used += m * count;
        left -= m;
    }
    ctx.line_at = ctx.used;
}

void write_binary(int kind, out_ctx &ctx, const unsigned char *bytes, int count) {
    if (kind == OUT_DATA) put_binary(ctx, {bytes, 0, 1, count, 0, 0});
}
