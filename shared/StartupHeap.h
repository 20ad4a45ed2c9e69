#pragma once

#include <cstddef>

// A fresh process meets each new page of its heap as a page fault, which costs some ten
// microseconds on a virtual machine; building the main window touches megabytes of heap, a page at a
// time. The start reserves that heap at once instead: grown in one step, its pages mapped by the
// kernel in one call, and kept by the allocator for the windows' allocations until the first picture
// is on screen.
namespace StartupHeap {

// Grows the heap by `bytes` and maps its pages. False when the allocator or the kernel cannot
// (nothing changes for the program then but the time). Call it once no other thread of the process
// forks any more during the start: a fork makes every mapped page copy-on-write, and each first
// write afterwards faults all the same.
bool reserve(std::size_t bytes);

// From here on the allocator gives freed memory back to the system as it does without a reserve.
void release();

} // namespace StartupHeap
