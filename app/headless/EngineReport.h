#pragma once
// The engine's own counts in the headless report, and a sampler of them for long runs.
//
//   engine                 {"entities", "components", "bodies", "colliders", "pairs", "frameTasks",
//                           "voices", "audioSources", "scenes", "rssKb", "heapKb"}: what a leak
//                          would make grow
//   sample-every Ss FILE   from now on, each time the simulated time passes a multiple of S
//                          seconds, append one JSON line to FILE: the time, the frame, the
//                          loaded scenes, the `engine` counts and the log's counts so far
//                          (docs/soak.md); its lines have "kind": "every"
//   sample TAG FILE        append one such line now, with "kind": TAG

#include <cstdint>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "headless/Report.h"
#include "headless/Script.h"

/// Resident memory of this process in KiB (VmRSS of /proc/self/status), or -1 where that cannot
/// be read.
std::int64_t residentKiB();

/// Bytes the allocator has handed out and not had back, in KiB (glibc's mallinfo2: the small
/// blocks in use and the mapped large ones), or -1 elsewhere. Unlike resident memory it does not
/// keep the high-water mark of a moment when much was loaded at once: a leak shows in it alone.
std::int64_t heapInUseKiB();

/// The counts of the `engine` section.
nlohmann::json engineCounts(engine::Engine& engine);

/// Adds the `engine` section.
void addEngineReport(Report& report, engine::Engine& engine);

/// Adds sample-every and sample.
void registerSampleCommand(ScriptCommands& commands);
