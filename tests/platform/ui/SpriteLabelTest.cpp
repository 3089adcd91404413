// Sprites (fill geometry, nine-slicing, missing atlases) and labels (localised texts, alignment,
// wrapping, a font that fails to load).

#include <cmath>

#include "UiFixture.h"

namespace {

/// Area covered by a piece's two triangles, 0-1-2 and 0-2-3.
float pieceArea(const ui::SpritePiece& p) {
    // Half the absolute cross product of two edges. Taking the absolute value makes the result
    // independent of whether the corners run clockwise or not.
    const auto tri = [](glm::vec2 a, glm::vec2 b, glm::vec2 c) { return std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) * 0.5f; };
    return tri(p.corners[0], p.corners[1], p.corners[2]) + tri(p.corners[0], p.corners[2], p.corners[3]);
}

// Checks area and bounds together, as neither is enough alone. At 0.875 the radial fill still
// touches all four sides, so only the area shows the missing eighth, while the area cannot tell
// which side a fill started from.
TEST(SpriteFill, GeometryCoversTheFilledShare) {
    ui::SpriteGeometry g;
    g.rect = {0, 0, 200, 200};
    // A part of the texture rather than the whole 0 to 1 range, with different u and v offsets, so
    // that swapped axes or a forgotten offset give wrong coordinates.
    g.uvMin = {0.5f, 0.25f};
    g.uvMax = {0.75f, 0.5f};
    struct Case {
        ui::FillMethod method;
        ui::FillOrigin origin;
        bool clockwise;
        float amount;
        ui::Rect bounds;  ///< of all pieces
    };
    // Radial fills turn around the centre (100, 100), starting at the middle of the origin's side.
    // From Left, clockwise, an eighth of a turn sweeps 45° up to the corner (0, 200): a triangle
    // of 100 × 100 / 2 = 5000, which is 0.125 of 40000, inside the top-left quarter.
    const Case cases[] = {
        {ui::FillMethod::Horizontal, ui::FillOrigin::Left, true, 0.25f, {0, 0, 50, 200}},
        {ui::FillMethod::Horizontal, ui::FillOrigin::Right, true, 0.25f, {150, 0, 50, 200}},
        {ui::FillMethod::Vertical, ui::FillOrigin::Bottom, true, 0.5f, {0, 0, 200, 100}},
        {ui::FillMethod::Vertical, ui::FillOrigin::Top, true, 0.5f, {0, 100, 200, 100}},
        {ui::FillMethod::Radial360, ui::FillOrigin::Top, true, 0.25f, {100, 100, 100, 100}},   // the top-right quarter
        {ui::FillMethod::Radial360, ui::FillOrigin::Top, false, 0.25f, {0, 100, 100, 100}},    // the top-left quarter
        {ui::FillMethod::Radial360, ui::FillOrigin::Bottom, true, 0.5f, {0, 0, 100, 200}},     // the left half
        {ui::FillMethod::Radial360, ui::FillOrigin::Left, true, 0.125f, {0, 100, 100, 100}},
        {ui::FillMethod::Radial360, ui::FillOrigin::Right, true, 0.875f, {0, 0, 200, 200}},
        {ui::FillMethod::Radial360, ui::FillOrigin::Top, true, 1.0f, {0, 0, 200, 200}},
    };
    for (const Case& c : cases) {
        std::vector<ui::SpritePiece> pieces;
        ui::buildSpritePieces(g, ui::SpriteType::Filled, c.method, c.origin, c.clockwise, c.amount, pieces);
        const std::string what = engine::enumName(c.method) + " from " + engine::enumName(c.origin) + " " + std::to_string(c.amount);
        // With no pieces the bounds below would keep their starting values and give confusing
        // failures.
        ASSERT_FALSE(pieces.empty()) << what;
        float area = 0.0f;
        // Starts inside out, so the first corner replaces both limits.
        glm::vec2 lo(1e9f), hi(-1e9f);
        for (const auto& p : pieces) {
            // Summing the pieces also exposes overlaps, which make the sum too large, and gaps,
            // which make it too small.
            area += pieceArea(p);
            for (int i = 0; i < 4; ++i) {
                lo = glm::min(lo, p.corners[i]);
                hi = glm::max(hi, p.corners[i]);
                // Texture coordinates follow the geometry across the sprite's part of the atlas.
                const glm::vec2 expectedUv = g.uvMin + (p.corners[i] / 200.0f) * (g.uvMax - g.uvMin);
                EXPECT_NEAR(p.uvs[i].x, expectedUv.x, 1e-5f) << what;
                EXPECT_NEAR(p.uvs[i].y, expectedUv.y, 1e-5f) << what;
            }
        }
        EXPECT_NEAR(area, c.amount * 200.0f * 200.0f, 0.5f) << what;
        EXPECT_NEAR(lo.x, c.bounds.x, 1e-3f) << what;
        EXPECT_NEAR(lo.y, c.bounds.y, 1e-3f) << what;
        EXPECT_NEAR(hi.x, c.bounds.x + c.bounds.width, 1e-3f) << what;
        EXPECT_NEAR(hi.y, c.bounds.y + c.bounds.height, 1e-3f) << what;
    }
    std::vector<ui::SpritePiece> none;
    ui::buildSpritePieces(g, ui::SpriteType::Filled, ui::FillMethod::Radial360, ui::FillOrigin::Top, true, 0.0f, none);
    // A fill of zero yields no pieces at all, rather than pieces without area.
    EXPECT_TRUE(none.empty());
}

// Adds nothing to UiFixture but a suite name for the tests that need a running engine.
class Sprites : public UiFixture {};

// Follows sprites through layout into the draw list, where corners are in pixels, whereas the
// geometry test above calls the builder directly.
TEST_F(Sprites, FilledAndSlicedSpritesInTheDrawList) {
    auto* gauge = add<ui::Sprite>("Revs", ui::Anchor::BottomLeft, {100, 100}, {160, 160});
    gauge->setAtlas("Hud");
    gauge->setSpriteName("rev_gauge_fill");
    gauge->type = ui::SpriteType::Filled;
    gauge->fillMethod = ui::FillMethod::Radial360;
    gauge->fillOrigin = ui::FillOrigin::Bottom;
    gauge->setFillAmount(0.3f);
    auto* panel = add<ui::Sprite>("Panel", ui::Anchor::BottomLeft, {400, 100}, {300, 200});
    panel->setAtlas("Menu");
    panel->setSpriteName("panel");
    panel->type = ui::SpriteType::Sliced;
    // Twice the 1280 × 720 layout size, so a corner left in UI units would be off by a factor of
    // two.
    engine().application().setScreenSize(2560, 1440);  // scale 2
    frame();

    const auto quads = quadsOf(*gauge);
    ASSERT_FALSE(quads.empty());
    for (const auto& q : quads) {
        EXPECT_EQ(q.texture, "ui/Hud.png");
        EXPECT_TRUE(q.fan);
        // The gauge's centre is 100 + 160 / 2 = 180 in UI units, or 360 pixels. The first corner
        // has to be the centre, as the triangles of a fan share it.
        EXPECT_EQ(q.corners[0], glm::vec2(360, 360)) << "fans start at the centre, in pixels";
    }
    // Values above 1 are limited when they are set, so the getter already returns the limited
    // value.
    gauge->setFillAmount(2.0f);
    EXPECT_FLOAT_EQ(gauge->fillAmount(), 1.0f);

    const ui::AtlasSprite* sprite = panel->resolvedSprite();
    ASSERT_NE(sprite, nullptr);
    const auto sliced = quadsOf(*panel);
    // Three columns by three rows. Piece 0 is the bottom-left corner and piece 8 the top-right
    // one, so the checks on their outer texture coordinates also fix the order of the pieces.
    ASSERT_EQ(sliced.size(), 9u);
    // The bottom-left corner keeps the border's size (in UI units, so twice in pixels).
    EXPECT_NEAR(sliced[0].corners[2].x - sliced[0].corners[0].x, 2.0f * sprite->border.x, 1e-3f);
    EXPECT_EQ(sliced[0].uvs[0], sprite->uvMin);
    EXPECT_EQ(sliced[8].uvs[2], sprite->uvMax);
}

// Two sprites share the missing atlas and three frames run, so a message per sprite or per frame
// would raise the counts above one. An atlas that cannot be loaded is an error; an unknown name in
// a loaded atlas is a warning.
TEST_F(Sprites, AMissingAtlasOrSpriteIsReportedOnceAndDrawsPlainColour) {
    auto* a = add<ui::Sprite>("A", ui::Anchor::Center, {0, 0}, {10, 10});
    auto* b = add<ui::Sprite>("B", ui::Anchor::Center, {0, 0}, {10, 10});
    a->setAtlas("Nowhere");
    b->setAtlas("Nowhere");
    a->setSpriteName("button");
    b->setSpriteName("button");
    auto* c = add<ui::Sprite>("C", ui::Anchor::Center, {0, 0}, {10, 10});
    c->setAtlas("Hud");
    c->setSpriteName("no_such_sprite");
    frames(3);
    EXPECT_EQ(log().count("\"Nowhere\"", engine::LogLevel::Error), 1u);
    EXPECT_EQ(log().count("no_such_sprite", engine::LogLevel::Warning), 1u);
    for (const ui::Widget* w : {static_cast<ui::Widget*>(a), static_cast<ui::Widget*>(b), static_cast<ui::Widget*>(c)}) {
        const auto quads = quadsOf(*w);
        ASSERT_EQ(quads.size(), 1u);
        // An empty texture name stands for plain colour: the widget stays visible as one quad
        // instead of vanishing.
        EXPECT_TRUE(quads[0].texture.empty());
    }
}

class Labels : public UiFixture {
protected:
    // The base set-up comes first because it prepares the engine that receives the service.
    // English is the language in use until a test switches it.
    void SetUp() override {
        UiFixture::SetUp();
        auto loc = std::make_shared<ui::Localization>();
        ASSERT_TRUE(loc->loadTable("English", R"({"yes": "Yes", "pause": "Pause"})", "English.json").has_value());
        ASSERT_TRUE(loc->loadTable("Spanish", R"({"yes": "Sí", "pause": "Pausa"})", "Spanish.json").has_value());
        // A plain pointer for the tests' own calls. It does not own the service, and so relies on
        // the engine keeping the shared pointer it is given next.
        localization = loc.get();
        engine().provide<ui::Localization>(loc);
    }
    /// The draw list's text runs of one label.
    std::vector<ui::DrawText> runsOf(const ui::Label& label) {
        std::vector<ui::DrawText> out;
        for (const auto& t : drawList().texts()) {
            // The draw list mixes the runs of all labels, so they are told apart by the widget's
            // instance id. A wrapped label yields one run per line.
            if (t.widget == label.instanceId()) out.push_back(t);
        }
        return out;
    }
    ui::Localization* localization = nullptr;
};

// Covers three kinds of label: one with a key, one with literal text, and one that is inactive
// while the language changes.
TEST_F(Labels, KeyedLabelsRelabelOnALanguageSwitch) {
    auto* yes = add<ui::Label>("Yes", ui::Anchor::Center, {0, 0}, {200, 40});
    yes->setKey("yes");
    auto* literal = add<ui::Label>("Speed", ui::Anchor::Center, {0, 100}, {200, 40});
    literal->setText("120");
    auto* hidden = add<ui::Label>("Pause", ui::Anchor::Center, {0, -100}, {200, 40});
    hidden->setKey("pause");
    hidden->entity().setActive(false);
    frame();
    EXPECT_EQ(yes->text(), "Yes");
    ASSERT_TRUE(localization->setLanguage("Spanish").has_value());
    // Read without a frame in between: the switch reaches an active label's text at once. The draw
    // list is only checked after the next frame.
    EXPECT_EQ(yes->text(), "Sí");
    EXPECT_EQ(literal->text(), "120");
    frame();
    ASSERT_EQ(runsOf(*yes).size(), 1u);
    EXPECT_EQ(runsOf(*yes)[0].text, "Sí");
    hidden->entity().setActive(true);
    EXPECT_EQ(hidden->text(), "Pausa") << "a label shown later picks up the current language";
    // Setting a text takes the label off its key, so the switch back to English must not bring
    // "Yes" back.
    yes->setText("Literal");
    ASSERT_TRUE(localization->setLanguage("English").has_value());
    EXPECT_EQ(yes->text(), "Literal") << "a literal text stays";
}

TEST_F(Labels, AlignmentAndWrappingUseTheFontsMetrics) {
    const ui::Font& font = ui::UiResources::of(engine()).font("");
    // The expected values below come from this same font, so they say something about real metrics
    // only if the file was loaded.
    ASSERT_FALSE(font.isEstimate());
    auto* left = add<ui::Label>("Left", ui::Anchor::BottomLeft, {100, 100}, {400, 50});
    left->alignment = ui::HAlign::Left;
    left->setText("Drive");
    auto* right = add<ui::Label>("Right", ui::Anchor::BottomLeft, {100, 200}, {400, 50});
    right->alignment = ui::HAlign::Right;
    right->setText("Drive");
    auto* wrapped = add<ui::Label>("Banner", ui::Anchor::BottomLeft, {100, 300}, {200, 200});
    wrapped->wrap = true;
    wrapped->alignment = ui::HAlign::Left;
    wrapped->verticalAlignment = ui::VAlign::Top;
    wrapped->setText("We use your data to show personalised ads");
    // 1920 / 1280 = 1.5. All expected values below are UI units times 1.5, and the default font
    // size of 24 becomes 36 pixels.
    engine().application().setScreenSize(1920, 1080);  // scale 1.5
    frame();

    const auto l = runsOf(*left);
    ASSERT_EQ(l.size(), 1u);
    EXPECT_FLOAT_EQ(l[0].size, 36.0f);
    EXPECT_NEAR(l[0].position.x, 150.0f, 1e-3f);
    EXPECT_NEAR(l[0].width, font.textWidth("Drive", 36.0f), 1e-3f);
    EXPECT_EQ(l[0].font, ui::kDefaultFontFile);
    // Vertically centred: the baseline sits (ascent + descent) / 2 below the middle.
    EXPECT_NEAR(l[0].position.y, 1.5f * 125.0f - (font.ascent(36.0f) + font.descent(36.0f)) * 0.5f, 0.05f);
    const auto r = runsOf(*right);
    ASSERT_EQ(r.size(), 1u);
    // The box ends at 100 + 400 = 500. The run's position is its left end, so position plus width
    // must meet that edge.
    EXPECT_NEAR(r[0].position.x + r[0].width, 1.5f * 500.0f, 1e-3f);

    const auto lines = runsOf(*wrapped);
    // At least two lines, without which the checks on wrapping would prove nothing. The exact
    // number is left open because it depends on the font.
    ASSERT_GE(lines.size(), 2u);
    std::string joined;
    for (const auto& line : lines) {
        EXPECT_LE(line.width, 1.5f * 200.0f + 1e-3f);
        EXPECT_NEAR(line.position.x, 150.0f, 1e-3f);
        // Joining the lines with single spaces must give back the original text, which shows that
        // no word is lost, split or repeated and that the space at a break is not kept.
        joined += (joined.empty() ? "" : " ") + std::string(line.text);
    }
    EXPECT_EQ(joined, "We use your data to show personalised ads");
    // The box's top is 300 + 200 = 500, and the first baseline lies one ascent below it. Since y
    // points up, the following line has a smaller y.
    EXPECT_NEAR(lines[0].position.y, 1.5f * 500.0f - font.ascent(36.0f), 0.05f);
    EXPECT_LT(lines[1].position.y, lines[0].position.y);

    wrapped->shrinkToFit = true;
    // With wrapping off the text must fit on one line, so only a smaller font size can satisfy the
    // width limit.
    wrapped->wrap = false;
    frame();
    EXPECT_LT(wrapped->shownFontSize(), 24.0f);
    EXPECT_LE(runsOf(*wrapped)[0].width, 1.5f * 200.0f + 1e-3f);
}

// Goes through both fallback steps in turn: from a named font to the Default font, then from that
// to an estimate. Each failing font may be logged once, however many labels or frames use it.
TEST_F(Labels, AFontThatFailsToLoadIsOneErrorAndTheDefaultFontThenAnEstimate) {
    ui::UiResources& resources = ui::UiResources::of(engine());
    resources.setFontFile("Broken", "/nonexistent/Broken.ttf");
    auto* a = add<ui::Label>("A", ui::Anchor::BottomLeft, {100, 100}, {400, 50});
    auto* b = add<ui::Label>("B", ui::Anchor::BottomLeft, {100, 200}, {400, 50});
    for (ui::Label* label : {a, b}) {
        label->font = "Broken";
        label->alignment = ui::HAlign::Left;
        label->setText("abcd");
    }
    // "Fancy" was never given a file, unlike "Broken", whose file cannot be read. Both end up in
    // the Default font.
    auto* unknown = add<ui::Label>("C", ui::Anchor::BottomLeft, {100, 300}, {400, 50});
    unknown->font = "Fancy";
    unknown->setText("x");
    frames(2);
    EXPECT_EQ(log().count("/nonexistent/Broken.ttf", engine::LogLevel::Error), 1u);
    EXPECT_EQ(log().count("\"Fancy\"", engine::LogLevel::Error), 1u);
    // Measured, and drawn, in the Default font.
    const ui::Font& fallback = resources.font("");
    ASSERT_FALSE(fallback.isEstimate());
    auto runs = runsOf(*a);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].font, fallback.path());
    // The screen keeps its 1280 × 720 size here, so the font size in pixels is the plain 24.
    EXPECT_NEAR(runs[0].width, fallback.textWidth("abcd", 24.0f), 1e-3f);
    EXPECT_EQ(runsOf(*unknown)[0].font, fallback.path());
    EXPECT_EQ(a->lineCount(), 1u);

    // Without a readable Default font, labels lay out with the fixed-width estimate.
    resources.setFontFile("Default", "/nonexistent/Default.ttf");
    frames(2);
    EXPECT_EQ(log().count("/nonexistent/Default.ttf", engine::LogLevel::Error), 1u);
    runs = runsOf(*a);
    ASSERT_EQ(runs.size(), 1u);
    // The estimate gives every character 0.55 of the font size: 4 × 0.55 × 24 = 52.8.
    EXPECT_NEAR(runs[0].width, 4 * 0.55f * 24.0f, 1e-3f);
    EXPECT_EQ(a->lineCount(), 1u);
    // Looks the font up by the file named in the run, as drawing would. It has to lead to the same
    // estimate, or the drawn width would differ from the measured one.
    EXPECT_TRUE(resources.fontFile(runs[0].font).isEstimate()) << "drawn as measured";
}

}  // namespace
