/*
 * Provides a script step that makes the remote-configuration manager request its file, failing
 * with a message when the manager or a configured store is absent.
 */
#include "headless/RemoteFetch.h"

#include "headless/Script.h"
#include "platform/services/ObjectStorage.h"
#include "remote/Manager_RemoteConfiguration.h"

using engine::makeError;
using engine::Result;
using Status = ScriptStep::Status;
using Outcome = ScriptStep::Outcome;

namespace {

class RemoteFetch final : public ScriptStep {
public:
    Outcome run(ScriptContext& ctx) override {
        // The quitting check comes first, so instance() is not called while the application shuts
        // down.
        Manager_RemoteConfiguration* manager =
            Manager_RemoteConfiguration::applicationIsQuitting() ? nullptr : Manager_RemoteConfiguration::instance();
        if (!manager) return {Status::Failed, "remote-fetch: there is no remote-configuration manager"};
        // Without a store the manager never asks (docs/remote.md); asked anyway it would only
        // log its load errors.
        const services::ObjectStorage* storage = ctx.engine.service<services::ObjectStorage>();
        if (!storage || !storage->configured()) {
            return {Status::Failed, "remote-fetch: no remote store is configured (--remote-endpoint, --identity-endpoint)"};
        }
        manager->RequestConfigurationFile();
        // The step reports only that the request was made, not whether a file arrived; a script
        // has to check that separately.
        return {};
    }
};

}  // namespace

void registerRemoteFetchCommand(ScriptCommands& commands) {
    commands.add("remote-fetch", [](const ScriptLine& line) -> Result<std::unique_ptr<ScriptStep>> {
        // The command's own name is the first word, so a size of one means no arguments.
        if (line.words.size() != 1) return makeError("expected remote-fetch (no arguments)");
        return std::unique_ptr<ScriptStep>(new RemoteFetch());
    });
}
