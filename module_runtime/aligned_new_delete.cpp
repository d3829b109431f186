// The over-aligned forms of operator new and delete (types declared
// alignas(N) with N above the heap's own alignment).
#include <stdlib.h>

#include <cstdlib>
#include <new>

namespace {

void* allocateAligned(std::size_t size, std::align_val_t alignment) noexcept
{
    std::size_t boundary = static_cast<std::size_t>(alignment);
    // posix_memalign takes only a power of two that is a multiple of the pointer size, so a
    // smaller alignment is raised: 2 becomes 8 where pointers have eight bytes.
    if (boundary < sizeof(void*))
        boundary = sizeof(void*);
    void* block = nullptr;
    // The return code decides, since block need not stay null after a failure. A size of 0 asks
    // for one byte, because a null answer to an empty request would look like exhausted memory and
    // abort a plain new.
    return posix_memalign(&block, boundary, size == 0 ? 1 : size) == 0 ? block : nullptr;
}

void* allocateAlignedOrAbort(std::size_t size, std::align_val_t alignment) noexcept
{
    void* block = allocateAligned(size, alignment);
    if (!block)
        std::abort();
    return block;
}

}  // namespace

// The compiler may construct into the result of a plain new without a null test, so these forms
// must not return null.
void* operator new(std::size_t size, std::align_val_t alignment) { return allocateAlignedOrAbort(size, alignment); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return allocateAlignedOrAbort(size, alignment); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateAligned(size, alignment);
}

// posix_memalign's blocks go back through free, which needs neither size nor alignment.
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
