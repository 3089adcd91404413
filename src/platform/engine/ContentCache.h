#pragma once
// Meshes, materials and sound clips that scene files name by path, read once and shared for the
// rest of the run. Thread-safe: a scene loading in the background reads the files it names on its
// worker (while its file is checked), so that the main thread finds them ready when it builds the
// scene.
// Two threads asking for the same file at once read it once. A file that fails to read is not
// remembered: the next request reads it again.

#include <atomic>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "AudioClip.h"
#include "Material.h"
#include "Mesh.h"
#include "Result.h"

namespace engine {

class ContentCache {
public:
    explicit ContentCache(std::filesystem::path contentRoot);
    ContentCache(const ContentCache&) = delete;
    ContentCache& operator=(const ContentCache&) = delete;

    /// A mesh file by its path under the content root ("meshes/Road.mesh.json").
    Result<MeshPtr> mesh(std::string_view path);
    /// A material file by its path under the content root ("materials/Asphalt.json").
    Result<MaterialPtr> material(std::string_view path);
    /// A WAV file by its path under the content root ("audio/Crash.wav"), see WavFile.h.
    Result<AudioClipPtr> clip(std::string_view path);
    /// Forgets what was read (holders keep theirs).
    void clear();
    /// The run is ending: a mesh being read gives up within a few thousand values of its file
    /// (failing, so nothing is kept), and later reads fail at once, so that a loading thread the
    /// engine waits for at shutdown is not held by a large file.
    void stopLoading() { stopping_.store(true, std::memory_order_relaxed); }
    const std::filesystem::path& contentRoot() const { return root_; }

private:
    template <class T>
    struct Slot {
        std::shared_future<Result<T>> value;
    };
    template <class T>
    using Entries = std::map<std::string, std::shared_ptr<const Slot<T>>, std::less<>>;
    template <class T, class Load>
    Result<T> get(Entries<T>& entries, std::string_view path, std::string_view what, Load load);
    Result<std::filesystem::path> resolve(std::string_view path, std::string_view what) const;

    std::filesystem::path root_;
    std::atomic<bool> stopping_{false};
    std::mutex mutex_;
    Entries<MeshPtr> meshes_;
    Entries<MaterialPtr> materials_;
    Entries<AudioClipPtr> clips_;
};

}  // namespace engine
