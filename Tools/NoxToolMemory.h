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

} // namespace noxtool
