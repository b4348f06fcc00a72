// The host tool's own memory arrangement for reading a large binary scene.
// Such a reader hands the file's arrays to the scene block for block, so the
// scene's memory is about the file's size, all of it fresh. On this system a
// fresh 4 KB page costs about a microsecond to map in and again to give back
// at exit: a read of 90 MB spent more time there than in reading the file. In
// 2 MB pages both cost a small part of that.
#pragma once

#include <cstdint>

namespace noxtool {

// Prepares the process's main heap for a scene of about `bytes`: large blocks
// are taken from the heap, which grows once, by about twice that, and asks
// the system for 2 MB pages there before anything is written into it. Only
// what is touched takes memory. Once per process; does nothing where the C
// library or the system has no such means.
void prepareHeapForScene(std::uintmax_t bytes);

// Prepares the heap for a read on several threads that take and give back
// large blocks all through it (the OBJ reader's chunks and face sets): the
// C library's heaps then grow and shrink in steps of 64 MB, not by each
// block. Every change of a heap's size changes the process's map, and every
// other thread's page faults wait for that: with the default steps a read
// of 100 MB on 8 threads made some 600 such changes and spent about a
// quarter of its time waiting. Once per process; nothing where the C
// library has no such means.
void prepareHeapForThreads();

} // namespace noxtool
