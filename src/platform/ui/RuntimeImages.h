#pragma once
// Pictures made while the game runs (fetched ad images), named for the draw list. A sprite that
// shows such a picture holds it; the draw list names it "runtime:N", and the front end looks the
// name up here to upload it. A name lives as long as some holder keeps its picture.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/engine/Image.h"

namespace engine {
class Engine;
}

namespace ui {

class RuntimeImages {
public:
    static constexpr std::string_view kPrefix = "runtime:";
    /// The engine's registry, provided on first use.
    static RuntimeImages& of(engine::Engine& engine);

    /// A fresh name for the picture (the same picture added twice gets two names).
    std::string add(const std::shared_ptr<const engine::Image>& image);
    /// The picture of a name while a holder keeps it, else null.
    std::shared_ptr<const engine::Image> find(std::string_view name) const;
    static bool isRuntimeName(std::string_view name) { return name.substr(0, kPrefix.size()) == kPrefix; }
    std::size_t size() const { return images_.size(); }

private:
    std::unordered_map<std::string, std::weak_ptr<const engine::Image>> images_;
    std::uint64_t next_ = 1;
};

}  // namespace ui
