// The sounding components on a real engine with a manual clock: sources from scene files, the
// listener, distance and direction, what stops a source, the global pause, one-shots, the reverb
// filter and the master volume. What the device would play is read by mixing on the test's thread.

#include <functional>
#include <string>

#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "AudioTestClips.h"
#include "WavBytes.h"
#include "platform/engine/AudioComponents.h"
#include "platform/engine/AudioListener.h"
#include "platform/engine/AudioReverbFilter.h"
#include "platform/engine/AudioSource.h"
#include "platform/engine/Camera.h"
#include "support/EngineFixture.h"

using namespace audiotest;

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

/// A content-relative WAV of `seconds` at a steady 0.5.
std::string writeLevelWav(const std::string& name, double seconds = 1.0) {
    WavLayout layout;
    // 16384 is half of the 16-bit full scale of 32768, which reads back as 0.5.
    layout.samples.assign(static_cast<std::size_t>(seconds * layout.sampleRate), 16384);
    const auto bytes = wavBytes(layout);
    return writeContentFile("audio/" + name + ".wav", std::string(bytes.begin(), bytes.end()));
}

struct Heard {
    float left;
    float right;
};

}  // namespace

class AudioEngine : public EngineFixture {
protected:
    // The base class comes first because it makes the engine whose registry is used here.
    // Registering the audio components lets template files name types such as "AudioSource".
    void SetUp() override {
        EngineFixture::SetUp();
        engine::registerAudioComponents(engine().registry());
    }

    engine::Audio& audio() { return engine().audio(); }
    engine::AudioMixer& mixer() { return audio().mixer(); }

    /// What the device plays once the gains of the last frame have been reached.
    Heard heard() {
        // The gains glide over the first block, so the last frame of the second block has settled.
        // Each call also moves the device's place in the clips on, but leaves the sources' own
        // time alone.
        const auto out = mixFrames(mixer(), 2 * engine::AudioMixer::kBlockFrames);
        return {out[out.size() - 2], out.back()};
    }

    // Loops by default so that a test can mix as often as it likes without reaching the clip's
    // end. The clip is set before play() because setting a clip stops the source.
    engine::AudioSource* addSource(const std::string& name, glm::vec3 position, engine::AudioClipPtr clip, bool loop = true) {
        engine::Entity* e = engine().createEntity(name);
        e->transform().setPosition(position);
        auto* source = e->addComponent<engine::AudioSource>();
        source->loop = loop;
        source->setClip(std::move(clip));
        source->play();
        return source;
    }

    // A positive yaw turns the listener to the right: at 90 degrees it faces +x.
    engine::AudioListener* addListener(glm::vec3 position, float yawDegrees = 0.0f) {
        engine::Entity* e = engine().createEntity("Ears");
        e->transform().setPosition(position);
        e->transform().setEulerAngles({0.0f, yawDegrees, 0.0f});
        return e->addComponent<engine::AudioListener>();
    }

    // Writes a template with a single AudioSource and loads it. The fields are raw JSON text, so a
    // test can pass wrong types and values, and the result is returned unchecked so that it can
    // look at the error.
    engine::Result<engine::Entity*> instantiate(const std::string& name, const std::string& fields) {
        const std::string path = writeContentFile(
            "templates/" + name + ".json",
            R"({"name": ")" + name + R"(", "components": [{"type": "AudioSource", "fields": )" + fields + "}]}");
        return engine().instantiate(engine::TemplateRef{path}, nullptr);
    }
};

TEST_F(AudioEngine, ASourceFromASceneFilePlaysItsSharedClipWhenEnabled) {
    const std::string wav = writeLevelWav("Awake");
    auto made = instantiate("AwakeSpeaker", R"({"clip": ")" + wav + R"(", "volume": 0.5, "loop": true})");
    ASSERT_TRUE(made) << made.error();
    auto* source = (*made)->getComponent<engine::AudioSource>();
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->isPlaying());  // playOnAwake is on by default
    ASSERT_NE(source->clip(), nullptr);
    EXPECT_EQ(source->clip()->name(), "Awake");
    frames(1);
    // Samples of 0.5 at volume 0.5 give 0.25 in both ears. There is no listener or camera here, so
    // the sound is heard only because a source is 2D by default.
    const Heard h = heard();
    EXPECT_NEAR(h.left, 0.25f, 1e-4f);
    EXPECT_NEAR(h.right, 0.25f, 1e-4f);

    auto quiet = instantiate("QuietSpeaker", R"({"clip": ")" + wav + R"(", "playOnAwake": false})");
    ASSERT_TRUE(quiet) << quiet.error();
    const auto* second = (*quiet)->getComponent<engine::AudioSource>();
    EXPECT_FALSE(second->isPlaying());
    EXPECT_EQ(second->clip(), source->clip());  // read once, shared
}

TEST_F(AudioEngine, BadClipsAndValuesFailTheLoadSayingWhatIsWrong) {
    // This file exists but holds plain text, which separates a wrong format from a missing file.
    const std::string text = writeContentFile("audio/Text.wav", "not a sound");
    struct Case {
        const char* name;
        std::string fields;
        std::string message;
    };
    const Case cases[] = {
        {"Missing", R"({"clip": "generated/audio/Nowhere.wav"})", "Nowhere.wav: cannot read the sound file"},
        {"NotWav", R"({"clip": ")" + text + R"("})", "Text.wav: not a WAV file"},
        {"Outside", R"({"clip": "../secret.wav"})", "must stay inside the content folder"},
        {"Number", R"({"clip": 5})", "expected a sound file path"},
        {"Loud", R"({"volume": 2})", "field \"volume\": 2 is outside 0…1"},
        {"Blend", R"({"spatialBlend": -0.5})", "field \"spatialBlend\": -0.5 is outside 0…1"},
    };
    for (const Case& c : cases) {
        auto made = instantiate(std::string("Bad") + c.name, c.fields);
        ASSERT_FALSE(made) << c.name;
        // Only part of the message is compared.
        EXPECT_TRUE(contains(made.error().message, c.message)) << c.name << ": " << made.error();
    }
    // A failed load must leave no source behind, even when the clip or a field was what failed.
    EXPECT_TRUE(audio().emitters().empty());
}

TEST_F(AudioEngine, TheListenerHearsA3DSourceByItsDistanceAndDirection) {
    struct Case {
        const char* what;
        glm::vec3 position;
        float listenerYaw;
        float blend;
        Heard expected;
    };
    // A steady 0.5 from a 3D source heard from 2 m (full) to 50 m (silent beyond); the far ear
    // hears 30 % of a sound from straight beside.
    const Case cases[] = {
        {"within the near distance", {0, 0, 1}, 0, 1, {0.5f, 0.5f}},
        {"twice the near distance", {0, 0, 4}, 0, 1, {0.25f, 0.25f}},
        {"ten times", {0, 0, 20}, 0, 1, {0.05f, 0.05f}},
        {"beyond the far distance", {0, 0, 60}, 0, 1, {0.0f, 0.0f}},
        {"to the right", {4, 0, 0}, 0, 1, {0.075f, 0.25f}},
        {"to the left", {-4, 0, 0}, 0, 1, {0.25f, 0.075f}},
        {"ahead of a listener turned right", {4, 0, 0}, 90, 1, {0.25f, 0.25f}},
        {"half 3D", {0, 0, 20}, 0, 0.5f, {0.275f, 0.275f}},
        {"2D", {0, 0, 60}, 0, 0, {0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::AudioListener* ears = addListener({0, 0, 0}, c.listenerYaw);
        engine::AudioSource* source = addSource("Speaker", c.position, level(0.5f));
        source->spatialBlend = c.blend;
        source->minDistance = 2.0f;
        source->maxDistance = 50.0f;
        frames(1);
        const Heard h = heard();
        // The 3D gain is the near distance over the actual distance, at most 1: at 4 m it is 2 /
        // 4, so 0.5 becomes 0.25. From straight beside, the far ear gets 0.25 * 0.3 = 0.075. The
        // blend mixes the 2D and 3D levels: half of 0.5 plus half of 0.05 is 0.275.
        EXPECT_NEAR(h.left, c.expected.left, 1e-4f);
        EXPECT_NEAR(h.right, c.expected.right, 1e-4f);
        // Both are destroyed at once, not at the end of a frame, so the next row hears only its
        // own source through its own listener.
        engine().destroyNow(&source->entity());
        engine().destroyNow(&ears->entity());
    }
}

TEST_F(AudioEngine, WithoutAListenerTheMainCameraHearsAndWithoutEitherOnly2DSoundsPlay) {
    engine::AudioSource* near = addSource("Near", {0, 0, 14}, level(0.5f));
    near->spatialBlend = 1.0f;
    near->minDistance = 2.0f;
    frames(1);
    EXPECT_EQ(audio().listener(), nullptr);
    // A 3D source has no level without a place to hear it from.
    EXPECT_FLOAT_EQ(heard().left, 0.0f);

    engine::Entity* cameraEntity = engine().createEntity("Main Camera");
    cameraEntity->setTag("MainCamera");
    cameraEntity->transform().setPosition({0, 0, 10});
    cameraEntity->addComponent<engine::Camera>();
    frames(1);
    EXPECT_EQ(audio().listener(), &cameraEntity->transform());
    // The camera is 4 m from the source, twice the near distance, so half of 0.5 is heard.
    EXPECT_NEAR(heard().left, 0.25f, 1e-4f);

    engine::AudioListener* ears = addListener({0, 0, 0});
    frames(1);
    EXPECT_EQ(audio().listener(), &ears->transform());  // a listener comes before the camera
    // From the listener at the origin the source is 14 m away, which gives about 0.071, clearly
    // different from the camera's 0.25.
    EXPECT_NEAR(heard().left, 0.5f * 2.0f / 14.0f, 1e-4f);
}

TEST_F(AudioEngine, DisablingDestroyingOrUnloadingASourceStopsIt) {
    struct Case {
        const char* what;
        std::function<void(engine::AudioSource&)> end;
    };
    // Each row ends the source in another way; all of them must give the same result one frame
    // later.
    const Case cases[] = {
        {"disabled", [](engine::AudioSource& s) { s.setEnabled(false); }},
        {"its object deactivated", [](engine::AudioSource& s) { s.entity().setActive(false); }},
        {"destroyed now", [this](engine::AudioSource& s) { engine().destroyNow(&s); }},
        {"its object destroyed at the end of the frame", [this](engine::AudioSource& s) { engine().destroy(&s.entity()); }},
        {"its scene unloaded", [this](engine::AudioSource&) { ASSERT_TRUE(engine().scenes().unloadScene(1)); }},
    };
    engine().scenes().loadScene("Alpha", engine::LoadMode::Single);
    frames(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Unloading the scene is one of the endings, so a row that comes after it needs the scene
        // loaded again.
        if (!engine().scenes().sceneByBuildIndex(1).isLoaded()) {
            engine().scenes().loadScene("Alpha", engine::LoadMode::Single);
            frames(1);
        }
        engine::AudioSource* source = addSource("Speaker", {0, 0, 0}, level(0.5f));
        frames(1);
        // The source must be heard first, or the silence below would prove nothing.
        ASSERT_NEAR(heard().left, 0.5f, 1e-4f);
        c.end(*source);
        // destroy() takes effect at the end of the frame, so a frame has to pass before the
        // checks.
        frames(1);
        // Checked at three levels: the mixer's voice, the audio system's list of emitters, and the
        // sound itself.
        EXPECT_EQ(mixer().voiceCount(), 0);
        EXPECT_TRUE(audio().emitters().empty());
        EXPECT_EQ(heard().left, 0.0f);
    }
}

TEST_F(AudioEngine, AudioFollowsRealTimeAndTheGlobalPauseHoldsEverySourceInPlace) {
    engine::AudioSource* source = addSource("Speaker", {0, 0, 0}, level(0.5f, 1.0), false);
    frames(1);  // the frame it started in
    engine().time().timeScale = 0.0;  // the pause menu's stopped game: the sound goes on
    frames(30);
    // 30 frames of 1/60 s make half a second, although the game's time scale is 0.
    EXPECT_NEAR(source->time(), 0.5, 1e-9);

    audio().setPaused(true);
    // Two seconds, longer than the whole clip: if paused time counted, the source would be over.
    frames(120);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.5, 1e-9);
    EXPECT_EQ(heard().left, 0.0f);

    audio().setPaused(false);
    // 30 + 29 frames are about 0.983 s of a 1 s clip, so it is still playing, and the next frame
    // ends it.
    frames(29);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(heard().left, 0.5f, 1e-4f);
    frames(1);  // a second of real time has passed while unpaused: the clip is over
    EXPECT_FALSE(source->isPlaying());
    EXPECT_DOUBLE_EQ(source->time(), 0.0);
}

TEST_F(AudioEngine, PlayStartsOverAndSettingTheClipStops) {
    engine::AudioSource* source = addSource("Speaker", {0, 0, 0}, level(0.5f, 1.0), false);
    // The frame a source starts in does not count, so 31 frames give 30 / 60 = 0.5 s.
    frames(31);
    EXPECT_NEAR(source->time(), 0.5, 1e-9);
    // Calling play() on a playing source starts it again from the beginning; the frame after it is
    // again the uncounted one.
    source->play();
    frames(1);
    EXPECT_DOUBLE_EQ(source->time(), 0.0);
    // The new clip does not take over the playing: the source stays stopped until play() is
    // called.
    source->setClip(level(0.2f));
    EXPECT_FALSE(source->isPlaying());
    source->setClip(nullptr);
    source->play();  // nothing to play
    EXPECT_FALSE(source->isPlaying());

    source->setEnabled(false);
    source->setClip(level(0.2f));
    // A disabled source refuses to play even with a clip set, and says so in the log.
    source->play();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(log().contains("cannot play"));
}

TEST_F(AudioEngine, AOneShotAtAPointIsAttenuatedByDistanceAndCleanedUpWhenOver) {
    addListener({0, 0, 0});
    audio().playClipAtPoint(level(0.5f, 0.2), {0, 0, 10}, 0.8f);
    frames(1);
    EXPECT_EQ(audio().emitters().size(), 1u);
    const Heard h = heard();
    EXPECT_NEAR(h.left, 0.5f * 0.8f / 10.0f, 1e-4f);  // 1 m near distance: 1/10 at 10 m
    // The point is straight ahead, so both ears hear the same level.
    EXPECT_NEAR(h.right, h.left, 1e-6f);
    // 0.2 s is 12 frames after the uncounted first one. With 11 of them gone the sound is at about
    // 0.183 s and its emitter must still be there.
    frames(11);
    EXPECT_EQ(audio().emitters().size(), 1u);
    frames(1);  // 0.2 s of frames after the one it started in
    EXPECT_TRUE(audio().emitters().empty());
    EXPECT_EQ(mixer().voiceCount(), 0);
}

TEST_F(AudioEngine, AnEnabledReverbFilterPutsTheMixThroughTheReverb) {
    engine::Entity* tunnel = engine().createEntity("Tunnel");
    auto* first = tunnel->addComponent<engine::AudioReverbFilter>();
    auto* second = tunnel->addComponent<engine::AudioReverbFilter>();
    second->roomSize = 0.9f;
    frames(1);
    EXPECT_TRUE(mixer().reverb());
    second->setEnabled(false);
    frames(1);
    // One enabled filter is enough to keep the reverb on; it goes off when the last one is
    // disabled.
    EXPECT_TRUE(mixer().reverb());
    first->setEnabled(false);
    frames(1);
    EXPECT_FALSE(mixer().reverb());

    const std::string path = writeContentFile(
        "templates/ReverbOff.json",
        R"({"name": "Tunnel", "components": [{"type": "AudioReverbFilter", "fields": {"enabled": false, "wetLevel": 0.5}}]})");
    auto made = engine().instantiate(engine::TemplateRef{path}, nullptr);
    ASSERT_TRUE(made) << made.error();
    auto* filter = (*made)->getComponent<engine::AudioReverbFilter>();
    // The fields of a filter that starts disabled are still read from the file.
    EXPECT_FLOAT_EQ(filter->wetLevel, 0.5f);
    frames(1);
    // The two filters above are disabled as well, so this one alone decides whether the reverb is
    // on.
    EXPECT_FALSE(mixer().reverb());
    filter->setEnabled(true);
    frames(1);
    EXPECT_TRUE(mixer().reverb());
}

TEST_F(AudioEngine, TheMasterVolumeScalesEverySound) {
    addSource("Speaker", {0, 0, 0}, level(0.5f));
    // Set after the source has started, so the volume must reach voices that are already playing:
    // 0.5 * 0.5 = 0.25.
    audio().setVolume(0.5f);
    frames(1);
    EXPECT_NEAR(heard().left, 0.25f, 1e-4f);
}
