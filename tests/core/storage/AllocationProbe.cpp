/*
 * Replaces the global plain operator new so that each request passes through one function, which
 * notes the largest size seen while a probe is alive. The probe object holds nothing itself: its
 * constructor and destructor switch a flag, and the size sits beside it. Both are per thread, so
 * other threads go unrecorded, and probes on one thread must not overlap, because they share the
 * flag and the size.
 */
#include "AllocationProbe.h"

#include <cstdlib>
#include <new>

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ORVIK_RUNTIME_OWNS_NEW 1
#endif
#endif

namespace {

thread_local bool probing = false;
thread_local std::size_t largest = 0;

}  // namespace

#ifndef ORVIK_RUNTIME_OWNS_NEW
namespace {

void* probedAllocation(std::size_t size) noexcept {
    // The size is noted before malloc runs, so a request that then fails still counts.
    if (probing && size > largest) {
        largest = size;
    }
    // malloc(0) may return null, which operator new would take for a failure and throw, so an
    // empty request asks for one byte.
    return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

// Every plain form is replaced, so each allocation and its release meet in malloc and free; the
// aligned forms stay with the runtime's own pair.
void* operator new(std::size_t size) {
    if (void* memory = probedAllocation(size)) {
        return memory;
    }
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
    return probedAllocation(size);
}
void* operator new[](std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
    return probedAllocation(size);
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t /*size*/) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t /*size*/) noexcept {
    std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t& /*tag*/) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t& /*tag*/) noexcept {
    std::free(memory);
}
#endif

namespace ruzovired::testing {

bool AllocationProbe::available() {
#ifdef ORVIK_RUNTIME_OWNS_NEW
    return false;
#else
    return true;
#endif
}

AllocationProbe::AllocationProbe() {
    probing = true;
    largest = 0;
}

AllocationProbe::~AllocationProbe() {
    probing = false;
}

std::size_t AllocationProbe::largestRequest() const {
    return largest;
}

}  // namespace ruzovired::testing
