#pragma once

// Counts heap allocations by replacing the global allocator. Include in exactly one file of a
// benchmark program (it defines the replacements).

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace benchsupport {

inline std::atomic<std::size_t> g_allocations{0};

inline std::size_t Allocations() { return g_allocations.load(std::memory_order_relaxed); }

// Sets `counter` to the allocations made while it lives, per iteration times `perIteration`.
class AllocationScope {
public:
    explicit AllocationScope(benchmark::State& state, const char* counter = "allocs_per_pass", double perIteration = 1)
        : state_(state), counter_(counter), per_(perIteration), start_(Allocations()) {}
    ~AllocationScope() {
        const double operations = static_cast<double>(state_.iterations()) * per_;
        state_.counters[counter_] = static_cast<double>(Allocations() - start_) / operations;
    }
    AllocationScope(const AllocationScope&) = delete;
    AllocationScope& operator=(const AllocationScope&) = delete;

private:
    benchmark::State& state_;
    const char* counter_;
    double per_;
    std::size_t start_;
};

}  // namespace benchsupport

// The replacements pair malloc with free; g++ cannot see that and would warn at each free.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
    benchsupport::g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, std::align_val_t align) {
    benchsupport::g_allocations.fetch_add(1, std::memory_order_relaxed);
    const auto a = static_cast<std::size_t>(align);
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) { return operator new(size, align); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
