#pragma once
// How the process's allocator is set up before the game starts any thread.

/// At most two allocator arenas (glibc): the main thread's and one the worker threads share.
/// glibc otherwise gives each thread that allocates while another holds an arena a new one (up to
/// eight per core), and a zone parsed on a loading thread leaves its arena's high-water mark in
/// the resident memory after the zone is gone: over a two-hour session of zone crossings and game
/// restarts the resident memory kept climbing by 4–7 % while the bytes in use stayed flat
/// (docs/soak.md). A no-op where the allocator is not glibc's. Call first in main().
void limitAllocatorArenas();

/// The arenas the allocator has made so far (glibc's malloc_info), or -1 where unknown.
int allocatorArenaCount();
