// operator new and delete over the C library's heap. Plug-in code allocates
// with new (std::nothrow) and checks for null; a plain new that finds no
// memory has no exception to throw here and stops the process instead.
#include <cstdlib>
#include <new>

namespace std {
const nothrow_t nothrow{};
}

namespace {

void* allocate(std::size_t size) noexcept { return std::malloc(size == 0 ? 1 : size); }

void* allocateOrAbort(std::size_t size) noexcept
{
    void* block = allocate(size);
    if (!block)
        std::abort();
    return block;
}

}  // namespace

void* operator new(std::size_t size) { return allocateOrAbort(size); }
void* operator new[](std::size_t size) { return allocateOrAbort(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }

void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
