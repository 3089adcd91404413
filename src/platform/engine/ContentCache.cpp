/*
 * Loads meshes, materials and sounds by path and shares each result between threads. The three
 * public loaders go through get, which finds or inserts a slot under the mutex; the thread that
 * inserted it reads the file with the mutex released, while others wait on the slot's shared
 * future. Successes stay until clear, and failures are dropped so that a later request tries
 * again. Mesh loading also watches the stop flag, before, during and after parsing.
 */
#include "ContentCache.h"

#include <algorithm>
#include <optional>

#include "JsonFile.h"
#include "WavFile.h"

namespace engine {

namespace {

constexpr std::string_view kStopped = "not read: the run is ending";

/// Builds the document as nlohmann's own parser does, but gives up (the parse fails) once `stop`
/// is set, looking at it every few thousand values.
class StoppableDom {
public:
    using Json = nlohmann::json;
    // The false turns exceptions off in the wrapped parser, so bad JSON ends as a failed parse
    // instead of a throw. Both references must outlive this object.
    StoppableDom(Json& root, const std::atomic<bool>& stop) : dom_(root, false), stop_(stop) {}
    bool stopped() const { return stopped_; }

    bool null() { return go() && dom_.null(); }
    bool boolean(bool v) { return go() && dom_.boolean(v); }
    bool number_integer(Json::number_integer_t v) { return go() && dom_.number_integer(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return go() && dom_.number_unsigned(v); }
    bool number_float(Json::number_float_t v, const Json::string_t& s) { return go() && dom_.number_float(v, s); }
    bool string(Json::string_t& v) { return go() && dom_.string(v); }
    bool binary(Json::binary_t& v) { return go() && dom_.binary(v); }
    bool start_object(std::size_t n) { return go() && dom_.start_object(n); }
    // Keys and closing brackets are not counted: each belongs to a value or an opening that passes
    // through go.
    bool key(Json::string_t& v) { return dom_.key(v); }
    bool end_object() { return dom_.end_object(); }
    bool start_array(std::size_t n) { return go() && dom_.start_array(n); }
    bool end_array() { return dom_.end_array(); }
    template <class Exception>
    bool parse_error(std::size_t position, const std::string& token, const Exception& e) {
        return dom_.parse_error(position, token, e);
    }

private:
    bool go() {
        // True at events 4096, 8192 and so on, so the atomic is rarely read. Once stopped_ is set,
        // go keeps returning false, which makes sax_parse give up.
        if ((++events_ & 4095u) == 0 && stop_.load(std::memory_order_relaxed)) stopped_ = true;
        return !stopped_;
    }
    nlohmann::detail::json_sax_dom_parser<Json> dom_;
    const std::atomic<bool>& stop_;
    std::uint32_t events_ = 0;
    bool stopped_ = false;
};

/// loadMeshFile, giving up when `stop` is set.
Result<MeshPtr> loadMeshStoppable(const std::filesystem::path& file, const std::atomic<bool>& stop) {
    if (stop.load(std::memory_order_relaxed)) return makeError(file.string() + ": " + std::string(kStopped));
    auto text = readContentFile(file, "mesh file");
    if (!text) return makeError(text.error());
    // Measured on the raw text, so a file that nests too deeply is refused before a document is
    // built.
    if (jsonNestingDepth(*text, kMaxJsonDepth) > kMaxJsonDepth) {
        return makeError(file.string() + ": nests deeper than " + std::to_string(kMaxJsonDepth) + " levels of objects and lists");
    }
    nlohmann::json doc;
    StoppableDom dom(doc, stop);
    // The final true is strict mode: anything but white space after the document fails the parse.
    const bool parsed = nlohmann::json::sax_parse(*text, &dom, nlohmann::json::input_format_t::json, true);
    // Must come before the JSON check, because a stopped parse also returns false and would be
    // reported as invalid JSON. Reading the flag again covers documents with fewer than 4096
    // events, where go never looks at it.
    if (dom.stopped() || stop.load(std::memory_order_relaxed)) return makeError(file.string() + ": " + std::string(kStopped));
    if (!parsed || doc.is_discarded()) return makeError(file.string() + ": not valid JSON");
    auto mesh = meshFromJson(doc, file.string());
    // "Road.mesh.json" is the mesh "Road".
    if (mesh && (*mesh)->name.empty()) (*mesh)->name = fileStem(file);
    return mesh;
}

}  // namespace

ContentCache::ContentCache(std::filesystem::path contentRoot) : root_(std::move(contentRoot)) {}

Result<std::filesystem::path> ContentCache::resolve(std::string_view path, std::string_view what) const {
    const std::filesystem::path relative(path);
    // Compares whole path components: "a/../b" is refused although it would end up inside, while
    // "a..b" is an ordinary name.
    if (relative.is_absolute() || std::find(relative.begin(), relative.end(), "..") != relative.end()) {
        return makeError(std::string(what) + " path \"" + std::string(path) + "\" must stay inside the content folder");
    }
    return root_ / relative;
}

// The key is the path text as given, so two spellings of one file are two entries. `load` must not
// request the same path from the same cache, or it would wait for its own result.
template <class T, class Load>
Result<T> ContentCache::get(Entries<T>& entries, std::string_view path, std::string_view what, Load load) {
    std::optional<std::promise<Result<T>>> promise;  // only when this thread reads the file
    std::shared_ptr<const Slot<T>> slot;
    {
        std::lock_guard lock(mutex_);
        if (auto it = entries.find(path); it != entries.end()) {
            slot = it->second;
        } else {
            promise.emplace();
            slot = std::make_shared<const Slot<T>>(Slot<T>{promise->get_future().share()});
            // Inserted before the mutex is released, so a second thread asking for this path finds
            // the slot instead of reading the file too.
            entries.emplace(std::string(path), slot);
        }
    }
    if (!promise) return slot->value.get();  // another thread is reading it, or has read it

    Result<T> result = [&]() -> Result<T> {
        auto file = resolve(path, what);
        if (!file) return makeError(file.error());
        return load(*file);
    }();
    if (!result) {
        std::lock_guard lock(mutex_);
        // clear may have emptied the map during the read, and another thread may have inserted a
        // new slot for this path; the comparison keeps that one.
        if (auto it = entries.find(path); it != entries.end() && it->second == slot) entries.erase(it);
    }
    // Set after the erase, so a waiting thread that receives the error and asks again starts a new
    // read rather than finding the failed slot.
    promise->set_value(result);
    return result;
}

Result<MeshPtr> ContentCache::mesh(std::string_view path) {
    return get(meshes_, path, "the mesh", [this](const std::filesystem::path& file) { return loadMeshStoppable(file, stopping_); });
}

Result<MaterialPtr> ContentCache::material(std::string_view path) {
    return get(materials_, path, "the material", [](const std::filesystem::path& file) { return loadMaterialFile(file); });
}

Result<AudioClipPtr> ContentCache::clip(std::string_view path) {
    return get(clips_, path, "the sound", [](const std::filesystem::path& file) { return readWavFile(file); });
}

// Threads inside get hold their own shared_ptr to the slot, so dropping it from the map does not
// destroy it under them.
void ContentCache::clear() {
    std::lock_guard lock(mutex_);
    // Entries still being read finish for the threads waiting on them; later requests read anew.
    meshes_.clear();
    materials_.clear();
    clips_.clear();
}

}  // namespace engine
