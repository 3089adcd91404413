#pragma once
// Input state as per-frame snapshots, fed by a driver (the window front end or the headless
// runner). The driver queues events at any time; the engine applies them in the input phase.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

enum class Key : std::uint16_t {
    None = 0,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    Up, Down, Left, Right,
    Space, Return, Escape, Tab, Backspace, LeftShift, RightShift, LeftControl, RightControl,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    Count
};

/// The key's name as scripts and scene files spell it ("A", "0", "Up", "Return", "Escape", "F3").
std::string_view keyName(Key key);
/// Case-insensitive lookup of a key name; nullopt when unknown.
std::optional<Key> keyFromName(std::string_view name);

/// The device's back key is Escape.
inline constexpr Key kBackKey = Key::Escape;

enum class PointerPhase : std::uint8_t { Began, Moved, Stationary, Ended };

struct Pointer {
    int id = 0;                   ///< 0 is the mouse; touches get their own ids
    glm::vec2 position{0.0f};     ///< pixels, origin at the bottom-left of the screen
    glm::vec2 delta{0.0f};        ///< pixels moved since the previous frame
    PointerPhase phase = PointerPhase::Began;
};

class Input {
public:
    /// One queued event, as the driver queued it.
    struct Event {
        enum Kind : std::uint8_t { KeyEvent, PointerDown, PointerMove, PointerUp } kind;
        Key key = Key::None;
        bool down = false;
        int id = 0;
        glm::vec2 position{0.0f};
    };
    /// Hears, at the start of each input phase, the events about to be applied (in queue order)
    /// and the acceleration the frame will read: everything that enters the game through this
    /// service, which is what a recording of the session keeps.
    using Observer = std::function<void(const std::vector<Event>& events, glm::vec3 acceleration)>;
    void setObserver(Observer observer) { observer_ = std::move(observer); }

    // ----- driver side -----
    void queueKey(Key key, bool down);
    void queuePointerDown(int id, glm::vec2 position);
    void queuePointerMove(int id, glm::vec2 position);
    void queuePointerUp(int id, glm::vec2 position);
    void setAcceleration(glm::vec3 acceleration) { acceleration_ = acceleration; }
    /// Applies queued events: the engine calls this once per frame, in the input phase.
    void beginFrame();

    // ----- game side -----
    bool keyPressed(Key key) const { return pressed_[index(key)]; }    ///< went down this frame
    bool keyHeld(Key key) const { return held_[index(key)]; }          ///< down now
    bool keyReleased(Key key) const { return released_[index(key)]; }  ///< went up this frame
    bool anyKeyPressed() const;                                         ///< any key went down this frame
    /// Pointers touching or (mouse) present this frame, including those that ended this frame.
    const std::vector<Pointer>& pointers() const { return pointers_; }
    const Pointer* pointer(int id) const;
    /// Device acceleration in units of gravity (x right, y up, z out of the screen).
    glm::vec3 acceleration() const { return acceleration_; }

private:
    static std::size_t index(Key key) { return static_cast<std::size_t>(key); }
    static constexpr std::size_t kKeys = static_cast<std::size_t>(Key::Count);
    std::array<bool, kKeys> held_{};
    std::array<bool, kKeys> pressed_{};
    std::array<bool, kKeys> released_{};
    std::vector<Event> queue_;
    std::vector<Pointer> pointers_;
    Observer observer_;
    glm::vec3 acceleration_{0.0f, 0.0f, -1.0f};  // lying flat, screen up
};

}  // namespace engine
