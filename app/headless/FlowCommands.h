#pragma once
// Headless script commands that run another command (any but these two) under a condition:
//
//   if PATH OP VALUE COMMAND…   runs COMMAND only when the check holds as the line is reached, and
//                               otherwise goes on at once
//   try COMMAND…                runs COMMAND; when it fails (a drive-to that does not arrive, a
//                               wait-until that times out) the run goes on, with the failure
//                               logged as a warning ("Script: try: …") instead of ending the run
//
// For scripts that meet a screen which may or may not be up, or a drive that traffic may block,
// such as the generated random play of docs/soak.md (an ad card over the mode cards, a pop-up the
// game queued, a car boxed in at a junction).

class ScriptCommands;

/// Adds if and try. `commands` parses the inner command: the run's own table, which outlives
/// the loading of its scripts.
void registerFlowCommands(ScriptCommands& commands);
