/*
 * Gives each services test its own empty data directory, a captured log and short ways to open the
 * stores and inspect what they leave on disk. The fixture ties these together: a test opens a
 * store in the fixture's directory, changes it, then reads the files back or counts the errors the
 * log has caught. Opening again in the same test works on the files the earlier store left, so
 * tests close the first store, usually by ending a scope, before they open the next.
 */
#pragma once
// Shared by the services tests: a temporary data directory per test and a captured log.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Log.h"
#include "platform/services/Stores.h"

namespace services::test {

/// A fresh directory, removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "drivesim-services-XXXXXX").string();
        // mkdtemp writes the final name over the X's in place, so it needs a writable buffer of
        // its own.
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        // With an error code remove_all reports failure without throwing, which matters inside a
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would delete the same directory a second time, possibly while the other object still
    // uses it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // A file that cannot be opened reads as an empty string, not as an error.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::filesystem::path& file, const std::string& bytes) {
    // The stream is a temporary, so the file is flushed and closed by the end of this statement.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

/// File names in `dir`, sorted.
inline std::vector<std::string> fileNames(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order; sorting makes the first match by prefix repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

inline bool anyFileStartsWith(const std::filesystem::path& dir, const std::string& prefix) {
    for (const auto& name : fileNames(dir)) {
        if (name.starts_with(prefix)) return true;
    }
    return false;
}

inline std::filesystem::path firstFileStartingWith(const std::filesystem::path& dir, const std::string& prefix) {
    for (const auto& name : fileNames(dir)) {
        if (name.starts_with(prefix)) return dir / name;
    }
    return {};
}

inline StoreKey newKey() { return StoreKey::generate().value(); }

/// A data directory, a captured log and no key from the environment.
class StoresTest : public ::testing::Test {
protected:
    // The key variable is cleared before and after each test, so neither the developer's shell nor
    // an earlier test can decide which key is used.
    void SetUp() override {
        ::unsetenv(StoreKey::kEnvironmentVariable);
        engine::Log::get().addSink(log);
    }
    void TearDown() override {
        engine::Log::get().removeSink(log);
        ::unsetenv(StoreKey::kEnvironmentVariable);
    }

    std::unique_ptr<Stores> open(std::optional<StoreKey> key = std::nullopt) {
        engine::Result<std::unique_ptr<Stores>> stores = Stores::open(StoresSettings{dir.path(), std::move(key)});
        if (!stores) {
            // Marks the test as failed but does not stop it, so the caller gets null and has to
            // check before going on.
            ADD_FAILURE() << stores.error().message;
            return nullptr;
        }
        return std::move(stores).value();
    }
    std::filesystem::path prefsFile() const { return dir.path() / Stores::kPrefsFileName; }
    std::size_t errorsLogged() const {
        std::size_t n = 0;
        for (const auto& e : log->entries()) n += e.level == engine::LogLevel::Error ? 1 : 0;
        return n;
    }

    TempDir dir;
    std::shared_ptr<engine::CaptureSink> log = std::make_shared<engine::CaptureSink>();
};

}  // namespace services::test
