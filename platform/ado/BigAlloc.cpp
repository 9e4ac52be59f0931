#include "platform/ado/BigAlloc.h"

#include <cstdint>
#include <cstdlib>
#include <new>
#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#define QV_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_ADDRESS_SANITIZER 1
#endif
#endif

namespace ado::internal {

namespace {

constexpr size_t kHugePage = size_t(2) << 20;

inline size_t MappedSize(size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

// Mapped blocks: the sanitizer's allocator sees none of them, so its build
// takes every block from the ordinary allocator instead.
#ifdef QV_ADDRESS_SANITIZER
constexpr bool kMapLargeBlocks = false;
#else
constexpr bool kMapLargeBlocks = true;
#endif

}  // namespace

// Blocks of 2 MB and more are mapped from the system on their own, aligned
// to huge pages where the system offers them (filling a million rows into
// fresh memory otherwise costs more in page faults than reading them from
// the file), and given back to it when freed: rows read again whole would
// otherwise leave the freed blocks of the old rows in the heap, and the
// resident memory would grow with every reading.
void* BigAlloc(size_t bytes)
{
    if (kMapLargeBlocks && bytes >= kHugePage) {
        const size_t size = MappedSize(bytes);
        void* m = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED) throw std::bad_alloc();
        char* base = static_cast<char*>(m);
        char* aligned = reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(base) + kHugePage - 1) & ~uintptr_t(kHugePage - 1));
        if (aligned > base) munmap(base, size_t(aligned - base));
        const size_t tail = size_t(base + size + kHugePage - (aligned + size));
        if (tail) munmap(aligned + size, tail);
        madvise(aligned, size, MADV_HUGEPAGE);
        return aligned;
    }
    void* p = std::malloc(bytes ? bytes : 1);
    if (!p) throw std::bad_alloc();
    return p;
}

void BigFree(void* p, size_t bytes)
{
    if (!p) return;
    if (kMapLargeBlocks && bytes >= kHugePage) munmap(p, MappedSize(bytes));
    else std::free(p);
}

}  // namespace ado::internal
