// Atlas files (the shipped ones and broken ones), and screens built from scene-file data.

#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "../../support/HostileJson.h"
#include "UiFixture.h"

namespace {

// Goes through Atlas::load, so it covers the path built from the atlas name as well as the data.
// When a screen starts to use another sprite, its name belongs in this table, since a lookup of an
// absent name gives a null pointer.
TEST(Atlases, TheShippedAtlasesHoldWhatTheScreensUse) {
    const std::filesystem::path content = DRIVESIM_CONTENT_DIR;
    // Pairs an atlas name with the sprite names it must contain. The same name may stand in both
    // lists, as "white" and "button" do, because each atlas is searched on its own.
    const std::pair<const char*, std::vector<std::string>> expected[] = {
        {"Hud", {"white", "button", "button_pressed", "arrow_left", "arrow_right", "pedal_gas", "pedal_brake", "handbrake",
                 "steering_wheel", "rev_gauge", "rev_gauge_fill", "icon_camera", "icon_reset", "icon_repair", "icon_pause",
                 "toggle_off", "toggle_on"}},
        {"Menu", {"white", "panel", "button", "button_pressed", "toggle_off", "toggle_on", "checkmark", "slider_track",
                  "slider_fill", "slider_thumb", "hue_bar", "gradient_saturation", "gradient_value", "marker_ring",
                  "icon_settings", "icon_sound", "icon_close", "icon_back", "arrow_left", "arrow_right"}},
    };
    for (const auto& [name, sprites] : expected) {
        auto atlas = ui::Atlas::load(content, name);
        // An ASSERT, since the lines below dereference the result and a failed load has no atlas
        // to look into.
        ASSERT_TRUE(atlas.has_value()) << atlas.error();
        // The texture is named relative to the content directory, for example "ui/Hud.png" for the
        // atlas "Hud".
        EXPECT_EQ((*atlas)->texture(), std::string("ui/") + name + ".png");
        // An EXPECT in a loop, so one run lists all the sprites an atlas lacks instead of stopping
        // at the first.
        for (const std::string& sprite : sprites) EXPECT_NE((*atlas)->find(sprite), nullptr) << name << " lacks " << sprite;
    }
}

// Hands the JSON text straight to Atlas::parse, so the test writes no file. The path still
// matters: its name has to appear in each error message.
TEST(Atlases, BrokenFilesSayWhatToFix) {
    const std::filesystem::path content = DRIVESIM_CONTENT_DIR;
    const std::filesystem::path file = content / "ui" / "Test.json";  // beside the shipped images
    // Ends in a comma and a space so it can be joined between "{" and the next field. Menu.png is
    // a real 512 × 512 image, which lets a case get past the image check and fail on the field it
    // is about.
    const std::string image = R"("image": "Menu.png", )";
    // Each text is paired with a fragment of its expected message. The limits are worked out from
    // the image: x 500 plus width 20 reaches 520, past 512, and borders of 15 and 15 need 30 of a
    // 20 wide rect. The huge numbers aim at integer conversions: 4294967808 is 2^32 + 512 and
    // would pass as 512 if cut to 32 bits, 18446744073709551615 would turn into −1 as a signed
    // number, and 2147483647 added to itself overflows an int.
    const std::pair<std::string, std::string> cases[] = {
        {"not json", "not valid JSON"},
        {"[1, 2]", "not a JSON object"},
        {R"({"sprites": []})", "needs \"image\""},
        {R"({"image": "Missing.png", "sprites": []})", "cannot read the image"},
        {"{" + image + R"("width": 256, "sprites": []})", "\"width\" is 256 but the image is 512"},
        {"{" + image + R"("sprites": [{"name": "a", "rect": [500, 0, 20, 20]}]})", "outside the 512 × 512 image"},
        {"{" + image + R"("sprites": [{"name": "a", "rect": [0, 0, 20, 20]}, {"name": "a", "rect": [0, 0, 8, 8]}]})", "more than once"},
        {"{" + image + R"("sprites": [{"name": "a", "rect": [0, 0, 20, 20], "border": [15, 0, 15, 0]}]})", "fit inside"},
        {"{" + image + R"("sprites": [{"rect": [0, 0, 20, 20]}]})", "needs a \"name\""},
        // Numbers past every range: refused before they are narrowed or added.
        {"{" + image + R"("sprites": [{"name": "a", "rect": [2147483647, 0, 2147483647, 20]}]})", "outside the 512 × 512 image"},
        {"{" + image + R"("sprites": [{"name": "a", "rect": [0, 2147483647, 20, 2147483647]}]})", "outside the 512 × 512 image"},
        {"{" + image + R"("sprites": [{"name": "a", "rect": [0, 0, 18446744073709551615, 20]}]})", "outside the 512 × 512 image"},
        {"{" + image + R"("sprites": [{"name": "a", "rect": [-9223372036854775808, 0, 20, 20]}]})", "outside the 512 × 512 image"},
        {"{" + image + R"("width": 4294967808, "sprites": []})", "\"width\" is 4294967808 but the image is 512"},
        {"{" + image + R"("sprites": [{"name": "a", "rect": [0, 0, 20, 20], "border": [1e300, 0, 0, 0]}]})", "fit inside"},
        {"{" + image + R"("sprites": [{"name": 7, "rect": [0, 0, 20, 20]}]})", "needs a \"name\""},
        {R"({"image": 7, "sprites": []})", "needs \"image\""},
        {R"({"image": "Menu.png", "sprites": {}})", "needs a \"sprites\" list"},
    };
    for (const auto& [json, message] : cases) {
        auto atlas = ui::Atlas::parse(content, file, json);
        // Stops here if a broken text was accepted, because error() below may only be read on a
        // failed result.
        ASSERT_FALSE(atlas.has_value()) << json;
        // Looks for a fragment, so the rest of the message can be reworded without touching this
        // table.
        EXPECT_NE(atlas.error().message.find(message), std::string::npos) << atlas.error();
        EXPECT_NE(atlas.error().message.find("Test.json"), std::string::npos) << "names the file: " << atlas.error();
    }
    // The counterpart to the broken cases. The rect is measured from the image's top, so 128 of
    // 512 rows cover v from 1 − 128/512 = 0.75 up to 1, and 256 of 512 columns cover u from 0 to
    // 0.5.
    auto good = ui::Atlas::parse(content, file, "{" + image + R"("sprites": [{"name": "a", "rect": [0, 0, 256, 128]}]})");
    ASSERT_TRUE(good.has_value()) << good.error();
    EXPECT_EQ((*good)->find("a")->uvMin, glm::vec2(0.0f, 0.75f)) << "v counts from the image's bottom";
    EXPECT_EQ((*good)->find("a")->uvMax, glm::vec2(0.5f, 1.0f));
}

// Adds nothing to UiFixture; the class only gives the scene tests a suite name of their own.
class SceneData : public UiFixture {};

// Takes one template through loading, layout, field conversion and input, so a fault in any of
// these shows up here.
TEST_F(SceneData, AScreenFromASceneFile) {
    // The root Panel stretches over the canvas with size 0, so the children's anchors act on the
    // whole 1280 × 720 screen. The Toggle refers to id 4, which comes later in the text as its own
    // child, so references have to be resolved after the entities are known.
    const engine::TemplateRef screen = withTemplate(R"({"name": "HUD", "components": [{"type": "Panel", "fields": {"anchor": "Stretch", "size": [0, 0]}}],
      "children": [
        {"id": 1, "name": "Pause", "components": [
          {"type": "Sprite", "fields": {"anchor": "TopRight", "position": [-20, -20], "size": [80, 80],
                                       "atlas": "Hud", "spriteName": "icon_pause"}},
          {"type": "Button", "fields": {"pressedColor": "#808080", "fadeDuration": 0}}]},
        {"id": 2, "name": "Revs", "components": [
          {"type": "Sprite", "fields": {"anchor": "BottomLeft", "size": [160, 160], "atlas": "Hud", "spriteName": "rev_gauge_fill",
                                       "spriteType": "Filled", "fillMethod": "Radial360", "fillOrigin": "Bottom", "fillAmount": 0.4}}]},
        {"id": 3, "name": "Abs", "components": [
          {"type": "Sprite", "fields": {"anchor": "Left", "size": [96, 48], "atlas": "Hud", "spriteName": "toggle_off"}},
          {"type": "Toggle", "fields": {"value": true, "checkmark": {"ref": 4}}}],
         "children": [{"id": 4, "name": "On", "components": [{"type": "Sprite", "fields": {"anchor": "Stretch", "size": [0, 0],
                                                           "atlas": "Hud", "spriteName": "toggle_on"}}]}]},
        {"name": "Title", "components": [{"type": "Label", "fields": {"anchor": "Top", "size": [400, 40], "key": "pause",
                                                                       "font": "Bold", "fontSize": 30, "alignment": "Left"}}]},
        {"name": "Tint", "components": [{"type": "Sprite", "fields": {"size": [10, 10]}},
                                        {"type": "TweenColor", "fields": {"to": [1, 0, 0], "duration": 0.5, "enabled": false}}]}
      ]})");
    auto created = root().addChild(screen);
    ASSERT_TRUE(created.has_value()) << created.error();
    // A frame has to run before the checks, which read laid-out positions and the state of
    // components after their first update.
    frame();

    auto* pause = engine().find("Canvas/HUD/Pause")->getComponent<ui::Sprite>();
    // The offset applies to the sprite's own top-right corner: 20 of margin plus half of the 80
    // wide sprite puts the centre 60 from the screen's edge, at 1220. The same sum gives 660 for
    // y.
    EXPECT_NEAR(pause->screenCenter().x, 1280 - 60, 1e-3f);
    EXPECT_NEAR(pause->screenCenter().y, 720 - 60, 1e-3f);
    // Hexadecimal 80 is 128, and a colour written without alpha gets alpha 1.
    EXPECT_EQ(pause->getComponent<ui::Button>()->pressedColor, (engine::Color{128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 1}));
    EXPECT_FLOAT_EQ(engine().find("Canvas/HUD/Revs")->getComponent<ui::Sprite>()->fillAmount(), 0.4f);
    auto* toggle = engine().find("Canvas/HUD/Abs")->getComponent<ui::Toggle>();
    EXPECT_TRUE(toggle->value());
    // Shows that the reference arrived at the entity "On", and that a toggle loaded as true has
    // its checkmark active.
    EXPECT_TRUE(toggle->checkmark->activeSelf());
    auto* title = engine().find("Canvas/HUD/Title")->getComponent<ui::Label>();
    EXPECT_EQ(title->key(), "pause");
    EXPECT_EQ(title->text(), "pause") << "without a localisation service a key shows as itself";
    auto* tween = engine().find("Canvas/HUD/Tint")->getComponent<ui::TweenColor>();
    // "enabled": false in the data must keep the tween from starting by itself during the frame
    // above.
    EXPECT_FALSE(tween->isPlaying());

    // Tapping the pause button through the lookup a script would use.
    int clicks = 0;
    pause->getComponent<ui::Button>()->onClicked.add([&] { ++clicks; });
    ui::Widget* target = ui::findWidget(engine(), "Canvas/HUD/Pause");
    ASSERT_NE(target, nullptr);
    // Press and release are both queued before a single frame, so a tap that begins and ends
    // within one frame must still count as exactly one click.
    engine().input().queuePointerDown(1, target->screenCenter());
    engine().input().queuePointerUp(1, target->screenCenter());
    frame();
    EXPECT_EQ(clicks, 1);
}

// The field name is misspelt on purpose and must stay so. A loader that skipped unknown fields
// would leave the default value in place without a word.
TEST_F(SceneData, UnknownFieldsAreLoadErrors) {
    const engine::TemplateRef bad = withTemplate(R"({"name": "Bad", "components": [{"type": "Sprite", "fields": {"fillAmmount": 0.5}}]})");
    auto created = root().addChild(bad);
    ASSERT_FALSE(created.has_value());
    // The message has to quote the wrong name, so that it can be searched for in the scene file.
    EXPECT_NE(created.error().message.find("fillAmmount"), std::string::npos) << created.error();
}

}  // namespace

// Starts from valid data and damages it in many ways. A variant may still parse, so the rule is
// only that parse never throws and that an error names the file.
TEST(Atlases, WrongTypedAndMutatedCopiesOfAShippedAtlasFailCleanly) {
    const std::filesystem::path content = DRIVESIM_CONTENT_DIR;
    const std::filesystem::path file = content / "ui" / "Menu.json";
    // Binary mode keeps line endings as they are on disk, so the text is the same on every
    // platform.
    std::ifstream in(file, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The untouched text must parse first; otherwise every variant could fail for one shared
    // reason and the loops below would show little.
    ASSERT_TRUE(ui::Atlas::parse(content, file, text).has_value());
    const auto check = [&](const std::string& json, const std::string& what) {
        std::string error;
        // An ASSERT returns only from this lambda, so a variant that throws is reported and the
        // remaining ones still run.
        ASSERT_NO_THROW({
            auto atlas = ui::Atlas::parse(content, file, json);
            if (!atlas.has_value()) error = atlas.error().message;
        }) << what;
        if (!error.empty()) {
            EXPECT_NE(error.find("Menu.json"), std::string::npos) << what << " → " << error;
        }
    };
    // Variants arrive as JSON documents and are turned back into text, because parse takes text.
    // The mutated ones below are text already and go to check directly.
    std::size_t variants = hostile::forEachWrongType(nlohmann::json::parse(text), 400,
                                                     [&](const nlohmann::json& doc, const std::string& what) { check(doc.dump(), what); });
    variants += hostile::forEachMutatedText(text, hostile::rounds(300), 3, check);
    // Without this count the test would also pass if the helpers produced no variants at all.
    EXPECT_GT(variants, 1000u);
    RecordProperty("variants", static_cast<int>(variants));
}
