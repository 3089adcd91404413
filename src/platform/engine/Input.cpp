/*
 * Turns the events a driver queues into the key and pointer state that game code reads. The queue
 * functions only append, so key and pointer state changes in beginFrame alone, which clears the
 * per-frame flags, replays the queue in order and empties it. Key names are translated both ways
 * through one table indexed by the value of Key.
 */
#include "Input.h"

#include <algorithm>
#include <cctype>

namespace engine {

namespace {
// Entry i names the Key whose value is i, so the order must follow the enum. The assertion below
// compares only the counts: two swapped names would still compile.
constexpr std::string_view kKeyNames[] = {
    "None",
    "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S",
    "T", "U", "V", "W", "X", "Y", "Z",
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "Up", "Down", "Left", "Right",
    "Space", "Return", "Escape", "Tab", "Backspace", "LeftShift", "RightShift", "LeftControl", "RightControl",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
};
static_assert(std::size(kKeyNames) == static_cast<std::size_t>(Key::Count));

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal takes its length from a alone and would read
    // past a shorter b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // std::tolower is undefined for negative values other than EOF, which a plain char
               // may hold, hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}
}  // namespace

std::string_view keyName(Key key) {
    const auto i = static_cast<std::size_t>(key);
    return i < std::size(kKeyNames) ? kKeyNames[i] : "None";
}

std::optional<Key> keyFromName(std::string_view name) {
    // Starts at 1, so "None" is reported as unknown and not as a key.
    for (std::size_t i = 1; i < std::size(kKeyNames); ++i) {
        if (equalsIgnoreCase(kKeyNames[i], name)) return static_cast<Key>(i);
    }
    if (equalsIgnoreCase(name, "Enter")) return Key::Return;
    if (equalsIgnoreCase(name, "Back")) return kBackKey;
    return std::nullopt;
}

void Input::queueKey(Key key, bool down) { queue_.push_back({Event::KeyEvent, key, down, 0, {}}); }
void Input::queuePointerDown(int id, glm::vec2 position) { queue_.push_back({Event::PointerDown, Key::None, true, id, position}); }
void Input::queuePointerMove(int id, glm::vec2 position) { queue_.push_back({Event::PointerMove, Key::None, true, id, position}); }
void Input::queuePointerUp(int id, glm::vec2 position) { queue_.push_back({Event::PointerUp, Key::None, false, id, position}); }

bool Input::anyKeyPressed() const { return std::any_of(pressed_.begin(), pressed_.end(), [](bool b) { return b; }); }

// The result points into pointers_, where beginFrame erases and appends, so it must not be kept
// past the frame. Null when no pointer has this id.
const Pointer* Input::pointer(int id) const {
    for (const auto& p : pointers_) {
        if (p.id == id) return &p;
    }
    return nullptr;
}

void Input::beginFrame() {
    // Runs before anything is applied, while the queue still holds the whole frame's input.
    if (observer_) observer_(queue_, acceleration_);
    pressed_.fill(false);
    released_.fill(false);
    // Pointers that ended last frame are gone; the rest start the frame stationary.
    std::erase_if(pointers_, [](const Pointer& p) { return p.phase == PointerPhase::Ended; });
    for (auto& p : pointers_) {
        p.phase = PointerPhase::Stationary;
        p.delta = {0.0f, 0.0f};
    }
    for (const Event& e : queue_) {
        switch (e.kind) {
            case Event::KeyEvent: {
                const auto i = index(e.key);
                // Key::None and out-of-range values are dropped here, which keeps the array writes
                // below in bounds.
                if (i == 0 || i >= kKeys) break;
                // Only a change of state counts: a repeated down while the key is held sets
                // nothing. A down and an up in one batch set both pressed_ and released_ and leave
                // held_ false, so a quick tap is still seen.
                if (e.down && !held_[i]) pressed_[i] = true;
                if (!e.down && held_[i]) released_[i] = true;
                held_[i] = e.down;
                break;
            }
            case Event::PointerDown: {
                Pointer* p = nullptr;
                for (auto& q : pointers_) {
                    if (q.id == e.id) p = &q;
                }
                // An id already present is reused, so there is at most one entry per id.
                if (!p) p = &pointers_.emplace_back();
                p->id = e.id;
                p->delta = {0.0f, 0.0f};
                p->position = e.position;
                p->phase = PointerPhase::Began;
                break;
            }
            case Event::PointerMove:
            case Event::PointerUp: {
                for (auto& p : pointers_) {
                    if (p.id != e.id) continue;
                    // Several moves in one frame add up: from x 10 to 14 and then to 20 gives 4 +
                    // 6 = 10. Events for an id with no entry are ignored.
                    p.delta += e.position - p.position;
                    p.position = e.position;
                    // An up overrides every phase, whereas a move leaves Began in place so the
                    // start of a touch stays visible for its first frame.
                    if (e.kind == Event::PointerUp) {
                        p.phase = PointerPhase::Ended;
                    } else if (p.phase != PointerPhase::Began) {
                        p.phase = PointerPhase::Moved;
                    }
                }
                break;
            }
        }
    }
    queue_.clear();
}

}  // namespace engine
