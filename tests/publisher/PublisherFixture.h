#pragma once
// An engine with the shell bridge over a recording shell, the receiver started (it has sent
// "onReady"), and stores in a scratch data directory.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/services/ShellBridge.h"
#include "platform/services/Stores.h"
#include "publisher/ClientIdeMessage.h"
#include "support/EngineFixture.h"

class PublisherFixture : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        dir_ = std::filesystem::temp_directory_path() /
               ("drivesim-publisher-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        auto stores = services::Stores::open({dir_, std::nullopt});
        ASSERT_TRUE(stores) << stores.error().message;
        stores_ = stores->get();
        engine().provide(std::shared_ptr<services::Stores>(std::move(*stores)));
        shell = new services::RecordingShell();
        bridge = &services::ShellBridge::install(
            engine(), std::make_shared<services::ShellBridge>(std::unique_ptr<services::NativeShell>(shell)));
        receiver = engine().createEntity("ClientIdeMessage")->addComponent<ClientIdeMessage>();
        frames(1);
    }
    void TearDown() override {
        EngineFixture::TearDown();
        std::filesystem::remove_all(dir_);
    }

    /// The shell calls the receiver back; delivered at the end of the next frame.
    void answer(const std::string& method, const std::string& argument = {}) {
        shell->answer(method, argument);
        frames(1);
    }
    /// The calls made since the last look, then forgets them.
    std::vector<services::ShellCall> takeCalls() {
        std::vector<services::ShellCall> calls;
        calls.swap(shell->calls);
        return calls;
    }

    std::filesystem::path dir_;
    services::Stores* stores_ = nullptr;
    services::RecordingShell* shell = nullptr;
    services::ShellBridge* bridge = nullptr;
    ClientIdeMessage* receiver = nullptr;
};

using Calls = std::vector<services::ShellCall>;

namespace services {
inline void PrintTo(const ShellCall& call, std::ostream* out) {
    *out << call.method << "(" << (call.parameter ? "\"" + *call.parameter + "\"" : "no argument") << ")";
}
}  // namespace services
