#pragma once
// Memory for the rows a recordset holds. Blocks of 2 MB and more are mapped
// from the system on their own and given back when freed; smaller ones come
// from the C library's allocator. In a build with AddressSanitizer every
// block comes from the ordinary allocator, so overruns into the large
// blocks and leaks of them are caught like any other.
#include <cstddef>
#include <utility>

namespace ado::internal {

void* BigAlloc(size_t bytes);
void BigFree(void* p, size_t bytes);

template <class T>
struct BigAllocator {
    using value_type = T;
    BigAllocator() = default;
    template <class U>
    BigAllocator(const BigAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(BigAlloc(n * sizeof(T))); }
    void deallocate(T* p, size_t n) { BigFree(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const BigAllocator<U>&) const { return true; }
};

// A block of raw bytes that never moves.
struct BigBlock {
    char* P = nullptr;
    size_t Size = 0;
    explicit BigBlock(size_t n) : P(static_cast<char*>(BigAlloc(n))), Size(n) {}
    BigBlock(BigBlock&& o) noexcept : P(std::exchange(o.P, nullptr)), Size(o.Size) {}
    BigBlock(const BigBlock&) = delete;
    BigBlock& operator=(const BigBlock&) = delete;
    BigBlock& operator=(BigBlock&&) = delete;
    ~BigBlock() { BigFree(P, Size); }
};

}  // namespace ado::internal
