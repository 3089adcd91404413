#pragma once
// The native shell's part of the headless report and its script commands.
//
//   shell METHOD [ARG]     the native shell calls the receiver's METHOD with ARG (the rest of the
//                          line, as it stands: `shell callChannel {"showLogout":true}`), now, before
//                          the frame; callAbPath takes a JSON list of texts or words
//   ad TYPE [TEXT]         the game asks for an ad (MyADManager::ShowAD TYPE); a rewarded video's
//                          handler logs whether it was rewarded
//   shell-screen ACTION    the player answers what the embedded shell shows: close, yes, no or back

#include "headless/Report.h"
#include "headless/Script.h"

/// Adds `shell`, `ad` and `shell-screen`.
void registerShellCommands(ScriptCommands& commands);

/// Adds `shellCalls` (every call sent to the shell, in order, {"method", "parameter"}),
/// `channel` (the receiver's channel fields by name; null without a receiver) and `shell`
/// (which shell answers, whether it fell back, and the embedded shell's screen).
void addShellReport(Report& report, engine::Engine& engine);
