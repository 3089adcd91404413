#pragma once
// The headless `remote-fetch` command: the remote-configuration manager requests the remote file
// now, as it does at start-up when a refresh is due (docs/remote.md). The manager asks only once
// a start, so a long run (docs/soak.md) uses this to fetch again and again from one process.

class ScriptCommands;

/// Adds remote-fetch.
void registerRemoteFetchCommand(ScriptCommands& commands);
