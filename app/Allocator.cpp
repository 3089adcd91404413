/*
 * Caps the number of malloc arenas and counts the arenas that exist by searching the XML report
 * glibc prints; without glibc the cap does nothing.
 */
#include "Allocator.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#if defined(__GLIBC__)
#include <malloc.h>

namespace {
constexpr int kArenas = 2;
}
#endif

void limitAllocatorArenas() {
#if defined(__GLIBC__)
    (void)mallopt(M_ARENA_MAX, kArenas);
#endif
}

int allocatorArenaCount() {
#if defined(__GLIBC__)
    char* text = nullptr;
    std::size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    if (!out) return -1;
    const int ok = malloc_info(0, out);
    // Closing flushes the stream and settles text and size, so neither is read before this.
    std::fclose(out);
    int arenas = -1;
    if (ok == 0 && text) {
        // One <heap nr="N"> element per arena.
        arenas = 0;
        const std::string_view xml(text, size);
        for (std::size_t at = xml.find("<heap nr="); at != std::string_view::npos; at = xml.find("<heap nr=", at + 1)) ++arenas;
    }
    std::free(text);
    return arenas;
#else
    return -1;
#endif
}
