#pragma once
// Global audio state that the game switches and the front end's mixer honours.

namespace engine {

class Audio {
public:
    /// The global pause: while set, every source is silent and keeps its place.
    bool paused() const { return paused_; }
    void setPaused(bool paused) { paused_ = paused; }
    /// Master volume of the listener, 0…1.
    float volume() const { return volume_; }
    void setVolume(float volume) { volume_ = volume < 0 ? 0 : (volume > 1 ? 1 : volume); }

private:
    bool paused_ = false;
    float volume_ = 1.0f;
};

}  // namespace engine
