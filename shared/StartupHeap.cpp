#include "shared/StartupHeap.h"

#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

// The reserve needs glibc's allocator and the kernel's populate (Linux 5.14); under ASan the
// allocator is another.
#if defined(__GLIBC__) && defined(MADV_POPULATE_WRITE) && !defined(__SANITIZE_ADDRESS__)
#define KESTREL_STARTUP_HEAP 1
#endif

#ifdef KESTREL_STARTUP_HEAP
namespace {

// Setting any of the allocator's thresholds ends glibc's sliding mmap threshold, which would have
// risen to about this as the program freed its first large blocks: from here on blocks this large
// get mappings of their own, smaller ones come from the heap (and so from the reserve).
constexpr std::size_t kOwnMappingFrom = std::size_t(4) << 20;
// glibc's own rule: the top of the heap is given back once it is twice the mmap threshold.
constexpr std::size_t kTrimAbove = 2 * kOwnMappingFrom;

bool g_thresholdsSet = false; // by the reserve: the release has something to put back

} // namespace
#endif

bool StartupHeap::reserve(std::size_t bytes)
{
#ifdef KESTREL_STARTUP_HEAP
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    // The reserve is one block from the top of the heap, freed back into it and kept there.
    if (!mallopt(M_TRIM_THRESHOLD, int(2 * bytes + kTrimAbove)))
        return false;
    g_thresholdsSet = true;
    if (!mallopt(M_MMAP_THRESHOLD, int(bytes + page))) {
        mallopt(M_MMAP_THRESHOLD, int(kOwnMappingFrom));
        return false;
    }
    void *block = std::malloc(bytes);
    bool mapped = false;
    if (block) {
        const std::uintptr_t first = (std::uintptr_t(block) + page - 1) & ~(page - 1);
        const std::uintptr_t last = (std::uintptr_t(block) + bytes) & ~(page - 1);
        mapped = last > first
            && madvise(reinterpret_cast<void *>(first), last - first, MADV_POPULATE_WRITE) == 0;
        std::free(block);
    }
    mallopt(M_MMAP_THRESHOLD, int(kOwnMappingFrom));
    return mapped;
#else
    (void)bytes;
    return false;
#endif
}

void StartupHeap::release()
{
#ifdef KESTREL_STARTUP_HEAP
    if (g_thresholdsSet)
        mallopt(M_TRIM_THRESHOLD, int(kTrimAbove));
#endif
}
