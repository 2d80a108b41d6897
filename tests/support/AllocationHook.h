#pragma once

// Replaces glibc's allocator in the program whose one source file includes this header: every
// heap allocation, JUCE's HeapBlock (malloc) and operator new alike, first calls noteAllocation()
// with the bytes asked for, which that file defines, then takes glibc's own.
#include <cerrno>
#include <cstddef>

void noteAllocation (size_t bytes) noexcept;

extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
void* __libc_memalign (size_t, size_t);
void __libc_free (void*);

void* malloc (size_t size)
{
    noteAllocation (size);
    return __libc_malloc (size);
}

void* calloc (size_t count, size_t size)
{
    noteAllocation (count * size);
    return __libc_calloc (count, size);
}

void* realloc (void* p, size_t size)
{
    noteAllocation (size);
    return __libc_realloc (p, size);
}

void* memalign (size_t alignment, size_t size)
{
    noteAllocation (size);
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (size_t alignment, size_t size) { return memalign (alignment, size); }

int posix_memalign (void** result, size_t alignment, size_t size)
{
    *result = memalign (alignment, size);
    return *result != nullptr ? 0 : ENOMEM;
}

void free (void* p) { __libc_free (p); }
}
