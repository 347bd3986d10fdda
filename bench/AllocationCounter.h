#pragma once

// Counts the heap allocations made through operator new (our code and the C++ standard library), so a
// benchmark can report how many a frame makes. Replaces the global operators: include it in exactly one
// file of a benchmark program.

#include <atomic>
#include <cstdlib>
#include <new>

static std::atomic<long> allocations{0};

void* operator new(std::size_t size)
{
    ++allocations;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
