// Section data buffers on POSIX systems: huge pages where the kernel offers them.
#include "coff/internal.h"

#include <sys/mman.h>

unsigned char *coff_data_buffer(uint32_t len) {
#ifdef MADV_HUGEPAGE
    constexpr std::size_t HUGE_PAGE = std::size_t(2) << 20;
    if (len >= HUGE_PAGE) {
        std::size_t size = (std::size_t(len) + HUGE_PAGE - 1) / HUGE_PAGE * HUGE_PAGE;
        void *p = std::aligned_alloc(HUGE_PAGE, size);
        if (p) madvise(p, size, MADV_HUGEPAGE);
        return static_cast<unsigned char *>(p);
    }
#endif
    return static_cast<unsigned char *>(std::malloc(len));
}
