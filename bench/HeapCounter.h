// Heap accounting for the benchmarks' peak-memory figures: every operator new of the benchmark
// program is counted (allocations of C libraries through malloc are not).
#pragma once

#include <cstddef>

namespace pelmora::bench {

std::size_t HeapNow();
std::size_t HeapPeak();
// Makes the peak the current amount, so the next HeapPeak() tells the growth from here.
void ResetHeapPeak();

} // namespace pelmora::bench
