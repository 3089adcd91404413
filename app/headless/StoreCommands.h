#pragma once
// Headless script command that keeps the stores and the notification file busy, for the tests
// that kill the game while it writes them (scripts/kill-test, docs/reliability.md).
//
//   write-stores FROM COUNT   for COUNT frames, frame i (from 0) stores FROM+i as the int
//                             `StoreTick` in the plain and in the protected store, and schedules
//                             notification 90 titled "Store tick FROM+i" a week ahead; the stores
//                             and the notification file are handed to their writers at the end of
//                             each of those frames

#include "headless/Script.h"

/// Adds write-stores.
void registerStoreCommands(ScriptCommands& commands);
