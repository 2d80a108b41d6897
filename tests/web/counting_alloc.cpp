// Linked into a test variant of delvox.wasm only: every call into the C library's allocator
// (malloc, calloc, realloc, aligned allocations, free; operator new and delete reach them too)
// is counted, and the counts and the memory's size are read through exports.
#include <cstddef>
#include <cstdlib>
#include <new>
#include <vector>

extern "C"
{
void* __real_malloc (size_t);
void* __real_calloc (size_t, size_t);
void* __real_realloc (void*, size_t);
void* __real_aligned_alloc (size_t, size_t);
int __real_posix_memalign (void**, size_t, size_t);
void* __real_memalign (size_t, size_t);
void __real_free (void*);
}

namespace
{
unsigned allocations = 0, frees = 0;
}

extern "C"
{
void* __wrap_malloc (size_t bytes)
{
    ++allocations;
    return __real_malloc (bytes);
}

void* __wrap_calloc (size_t count, size_t bytes)
{
    ++allocations;
    return __real_calloc (count, bytes);
}

void* __wrap_realloc (void* pointer, size_t bytes)
{
    ++allocations;
    return __real_realloc (pointer, bytes);
}

void* __wrap_aligned_alloc (size_t alignment, size_t bytes)
{
    ++allocations;
    return __real_aligned_alloc (alignment, bytes);
}

int __wrap_posix_memalign (void** pointer, size_t alignment, size_t bytes)
{
    ++allocations;
    return __real_posix_memalign (pointer, alignment, bytes);
}

void* __wrap_memalign (size_t alignment, size_t bytes)
{
    ++allocations;
    return __real_memalign (alignment, bytes);
}

void __wrap_free (void* pointer)
{
    if (pointer != nullptr)
        ++frees;
    __real_free (pointer);
}

// Calls to the allocator so far (allocations and reallocations, and frees).
unsigned delvox_test_allocations() { return allocations; }
unsigned delvox_test_frees() { return frees; }

// The memory's size in 64 KiB pages.
unsigned delvox_test_memory_pages() { return (unsigned) __builtin_wasm_memory_size (0); }

// A deliberate allocation, to show that the counts see one: a vector (operator new), grown
// (a new block and a free) and, with bytes beyond the free memory, the memory grown.
int delvox_test_allocate (int bytes)
{
    std::vector<char> block ((size_t) bytes, 1);
    block.resize ((size_t) bytes * 2 + 1, 2);
    int sum = 0;
    for (size_t i = 0; i < block.size(); i += 4096)
        sum += block[i];
    return sum;
}
}
