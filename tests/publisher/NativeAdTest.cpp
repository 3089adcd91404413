// The native-ad card and the icon ad on the shipped templates: the native shell's messages, the
// media of each creative type with their pictures fetched, the reports, positions and failures.

#include "ShippedScreensFixture.h"
#include "support/HostileJson.h"
#include "platform/ui/Label.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/UiRoot.h"
#include "publisher/ADCanvasIconInfo.h"
#include "publisher/ADCanvasInfo.h"
#include "publisher/NativeAdButton.h"

using Texts = std::vector<std::string>;

namespace {

/// A message with one ad of `creativeType` and `images` as its addresses.
std::string adMessage(int creativeType, const std::vector<std::string>& images, const std::string& extra = "") {
    // The first entry gets only an opening quote and later ones a comma before it, so {"a","b"}
    // gives "a","b" and an empty vector gives an empty array. Addresses are pasted in unescaped,
    // so they must hold no quote or backslash. `extra` goes inside the ad object after the array
    // and therefore has to start with its own comma.
    std::string list;
    for (const auto& i : images) list += (list.empty() ? "\"" : ",\"") + i + "\"";
    return R"({"code":200,"adList":[{"adId":"ad-7","title":"Title","source":"Source","clickBtnTxt":"Go","creativeType":)" +
           std::to_string(creativeType) + R"(,"imgUrlList":[)" + list + "]" + extra + "}]}";
}

// A reference that is not set counts as hidden, so expecting false also holds for a missing
// element; the first test below is the one that requires the elements to be set.
bool shownSelf(const engine::Ref<engine::Entity>& e) { return e.get() && e->activeSelf(); }

// Gives each test both ad canvases, still hidden, on top of the shared fixture. A test sends a
// message with deliver(), reads the state of the canvas, and compares the calls that went out
// through takeCalls().
class NativeAdTest : public ShippedScreensFixture {
protected:
    // The assertions are fatal, so a template without its component ends the test here instead of
    // dereferencing null in the body.
    void SetUp() override {
        ShippedScreensFixture::SetUp();
        canvas = instantiate("templates/NativeAdCanvas.json")->getComponent<ADCanvasInfo>();
        icon = instantiate("templates/NativeAdIconCanvas.json")->getComponent<ADCanvasIconInfo>();
        ASSERT_NE(canvas, nullptr);
        ASSERT_NE(icon, nullptr);
        // Drops whatever was recorded while the templates started, so that a test compares only
        // the calls it caused.
        takeCalls();
    }
    // Sends one message by the shell's route and runs a frame, after which the tests read the
    // result directly.
    void deliver(const std::string& method, const std::string& argument) {
        shell->answer(method, argument);
        frames(1);
    }
    /// The picture on a sprite once its fetch has landed.
    const engine::Image* pictureOn(const engine::Ref<ui::Sprite>& sprite) {
        // Any picture already on the sprite ends the wait at once. The result is therefore the new
        // one only if the message before it cleared the old one, which the rows without media
        // check further down.
        framesUntil([&] { return sprite.get() && sprite->image(); });
        return sprite.get() ? sprite->image().get() : nullptr;
    }
    // Both point at components of instantiated templates; the tests use them but do not own them.
    ADCanvasInfo* canvas = nullptr;
    ADCanvasIconInfo* icon = nullptr;
};

}  // namespace

TEST_F(NativeAdTest, TheShippedCanvasesHaveEveryElementSet) {
    // The lists hold pointers to the references, so the canvases' own fields are inspected and a
    // failure means the template leaves one of them unset.
    for (const auto* e : {&canvas->NativeAd, &canvas->AdImageGroup, &canvas->AdTextGroup, &canvas->AdSmallGroup, &canvas->AdThreeGroup,
                          &canvas->AdVideoGroup, &canvas->AdCloseIcon, &canvas->AdBtn, &icon->Icon_NativeGroup, &icon->Icon_miniAD,
                          &icon->Icon_miniAdCloseIcon, &icon->Icon_NativeAd, &icon->Icon_AdImageGroup, &icon->Icon_AdTextGroup,
                          &icon->Icon_AdSmallGroup, &icon->Icon_AdThreeGroup, &icon->Icon_AdVideoGroup, &icon->Icon_AdCloseIcon}) {
        EXPECT_NE(e->get(), nullptr);
    }
    for (const auto* s : {&canvas->AdImage, &canvas->AdSmallImage, &canvas->Advideo, &canvas->AdCloseBtn, &icon->Icon_miniAdImage,
                          &icon->Icon_miniAdCloseBtn, &icon->Icon_AdImage, &icon->Icon_AdSmallImage, &icon->Icon_Advideo, &icon->Icon_AdCloseBtn}) {
        EXPECT_NE(s->get(), nullptr);
    }
    // The counts matter because later tests index these lists from 0 to 2.
    EXPECT_EQ(canvas->AdThreeImages.size(), 3u);
    EXPECT_EQ(icon->Icon_AdThreeImages.size(), 3u);
    // In the three-image form the first picture is also put on the group itself, so the group
    // needs a sprite of its own besides its three children.
    EXPECT_NE(canvas->AdThreeGroup->getComponent<ui::Sprite>(), nullptr) << "the three-image group's own image";
    for (const auto* l : {&canvas->AdBtnText, &canvas->AdSourceText, &canvas->AdTitle, &icon->Icon_AdSourceText, &icon->Icon_AdTitle}) {
        EXPECT_NE(l->get(), nullptr);
    }
    // Nothing may be visible before a message arrives.
    EXPECT_FALSE(canvas->shown());
    EXPECT_FALSE(icon->shown());
    // Every control of the cards points at its canvas.
    for (auto* button : engine().findComponents<NativeAdButton>()) {
        // A button serves either the full card or the icon ad, so one of the two references is
        // enough.
        EXPECT_TRUE(button->canvas.get() || button->iconCanvas.get()) << button->entity().name();
    }
}

// Sends one message per creative type to the same canvas, so each row also proves that the groups,
// pictures and reports of the row before it are gone.
TEST_F(NativeAdTest, EachCreativeTypeShowsItsMediaWithItsPictures) {
    struct Row {
        int type;
        NativeAdMedia media;
    };
    // Apart from 1 and -3, every type is listed together with itself plus 100, and both give the
    // same media: 8 and 108 are Three, 5 and 105 are None. The last two rows show that a number
    // without media, even a negative one, still gives a card with texts.
    const Row rows[] = {{2, NativeAdMedia::Image},  {3, NativeAdMedia::Image},   {4, NativeAdMedia::Image},  {102, NativeAdMedia::Image},
                        {103, NativeAdMedia::Image}, {104, NativeAdMedia::Image}, {6, NativeAdMedia::Video},  {9, NativeAdMedia::Video},
                        {106, NativeAdMedia::Video}, {109, NativeAdMedia::Video}, {7, NativeAdMedia::Small},  {107, NativeAdMedia::Small},
                        {8, NativeAdMedia::Three},   {108, NativeAdMedia::Three}, {5, NativeAdMedia::None},   {105, NativeAdMedia::None},
                        {1, NativeAdMedia::None},    {-3, NativeAdMedia::None}};
    for (const Row& row : rows) {
        SCOPED_TRACE("creativeType " + std::to_string(row.type));
        // The three pictures differ in width, a being 40, b 30 and c 12, so a width alone tells
        // which address landed on which sprite.
        deliver("callNaviteData", adMessage(row.type, {"file:a.png", "file:b.png", "file:c.png"}));
        ASSERT_TRUE(canvas->shown());
        EXPECT_EQ(canvas->mediaShown(), row.media);
        // These four checks together allow at most one group to be on; for None all four must be
        // off.
        EXPECT_EQ(shownSelf(canvas->AdImageGroup), row.media == NativeAdMedia::Image);
        EXPECT_EQ(shownSelf(canvas->AdVideoGroup), row.media == NativeAdMedia::Video);
        EXPECT_EQ(shownSelf(canvas->AdSmallGroup), row.media == NativeAdMedia::Small);
        EXPECT_EQ(shownSelf(canvas->AdThreeGroup), row.media == NativeAdMedia::Three);
        EXPECT_EQ(canvas->AdTitle->text(), "Title");
        EXPECT_EQ(canvas->AdSourceText->text(), "Source");
        EXPECT_EQ(canvas->AdBtnText->text(), "Go");
        switch (row.media) {
            case NativeAdMedia::Image: EXPECT_EQ(pictureOn(canvas->AdImage)->width, 40); break;
            case NativeAdMedia::Video: EXPECT_EQ(pictureOn(canvas->Advideo)->width, 40); break;
            case NativeAdMedia::Small: EXPECT_EQ(pictureOn(canvas->AdSmallImage)->width, 40); break;
            case NativeAdMedia::Three: {
                // The first address is used twice here, on the group's own sprite and on the first
                // of the three images, so both are 40 wide.
                EXPECT_EQ(pictureOn(engine::Ref<ui::Sprite>(canvas->AdThreeGroup->getComponent<ui::Sprite>()))->width, 40);
                EXPECT_EQ(pictureOn(canvas->AdThreeImages[0])->width, 40);
                EXPECT_EQ(pictureOn(canvas->AdThreeImages[1])->width, 30);
                EXPECT_EQ(pictureOn(canvas->AdThreeImages[2])->width, 12);
                break;
            }
            case NativeAdMedia::None:
                // The frames give a fetch started by mistake time to land. Earlier rows did put a
                // picture on AdImage, so null also shows that a new message clears it.
                frames(3);
                EXPECT_EQ(canvas->AdImage->image(), nullptr);
                break;
        }
        // Exactly one show report per message. Taking the calls empties the record, so the next
        // row starts from nothing.
        EXPECT_EQ(takeCalls(), (Texts{"reportAdShow(ad-7)"}));
    }
}

TEST_F(NativeAdTest, TypeOneHundredFiveWithoutMediaShowsTheTextsAndReportsTheShow) {
    // No addresses at all: this type needs none, so the card is shown, its id is kept for later
    // reports and the show is reported.
    deliver("callNaviteData", adMessage(105, {}));
    EXPECT_TRUE(canvas->shown());
    EXPECT_EQ(canvas->mediaShown(), NativeAdMedia::None);
    EXPECT_EQ(canvas->AdTitle->text(), "Title");
    EXPECT_EQ(canvas->adId, "ad-7");
    EXPECT_EQ(takeCalls(), (Texts{"reportAdShow(ad-7)"}));
    // The two printed lines are compared as literal text, so changing the wording in the canvas
    // breaks this test.
    EXPECT_TRUE(log().contains("=================>>>>>>>>>>>"));
    EXPECT_TRUE(log().contains("============>希纳是"));
}

TEST_F(NativeAdTest, AnImageTypeWithoutAnAddressShowsNothingButTheSmallImageCardStillShows) {
    // An image type with an empty list has nothing to show, so the card stays hidden, and a card
    // that is not shown must not be reported as shown.
    deliver("callNaviteData", adMessage(2, {}));
    EXPECT_FALSE(canvas->shown());
    EXPECT_TRUE(takeCalls().empty());
    // The small-image form does not depend on the address: the card appears with its group on and
    // is reported like any other.
    deliver("callNaviteData", adMessage(7, {""}));
    EXPECT_TRUE(canvas->shown());
    EXPECT_TRUE(shownSelf(canvas->AdSmallGroup));
    EXPECT_EQ(takeCalls(), (Texts{"reportAdShow(ad-7)"}));
}

TEST_F(NativeAdTest, AFailedDownloadLeavesTheImageEmptyAndPrintsTheError) {
    deliver("callNaviteData", adMessage(2, {"file:missing.png"}));
    // The dashes close the line that a failed download prints, so waiting for them means the fetch
    // has ended and the null picture below is final.
    framesUntil([&] { return log().contains("-----------------"); });
    EXPECT_EQ(canvas->AdImage->image(), nullptr);
    EXPECT_TRUE(canvas->shown()) << "the card stays, without its picture";
    EXPECT_TRUE(log().contains("开始加载图片file:missing.png"));
    EXPECT_TRUE(log().contains("请求中"));
    EXPECT_TRUE(log().contains("True请求完毕"));
    // The same dashes are present in the log, only at a lower level, which is why the count asks
    // for errors alone.
    EXPECT_EQ(log().count("-----------------", engine::LogLevel::Error), 0u) << "the full card logs it as information";
    // The icon canvas logs the same failure as an error.
    deliver("callIconNaviteData", R"({"code":200,"adList":[{"adId":"i","icon":"gopher://x/y.png"}],"icon":{"type":2}})");
    // The full card's dashes are still in the log, so a plain text search would be satisfied at
    // once; only counting errors waits for the icon canvas.
    framesUntil([&] { return log().count("-----------------", engine::LogLevel::Error) > 0; });
    // The reason for the refusal stands directly before the dashes. The scheme of the address is
    // not one of the three accepted, so no picture is fetched.
    EXPECT_EQ(log().count("only http, https and file addresses inside the content folder are fetched-----------------", engine::LogLevel::Error), 1u);
    EXPECT_EQ(icon->Icon_miniAdImage->image(), nullptr);
}

// deliver() runs a single frame, so the second message arrives while the first picture is still
// being fetched.
TEST_F(NativeAdTest, APictureOfAnOlderCardNeverLandsOnTheNextOne) {
    deliver("callNaviteData", adMessage(2, {"file:a.png"}));
    deliver("callNaviteData", adMessage(7, {"file:c.png"}));  // before the first picture is in
    // Width 12 is c.png, the second card's picture.
    EXPECT_EQ(pictureOn(canvas->AdSmallImage)->width, 12);
    // Waits well past the arrival of the second picture, so that a late a.png would have had time
    // to show up on AdImage.
    frames(20);
    EXPECT_EQ(canvas->AdImage->image(), nullptr) << "the first card's picture was dropped";
}

TEST_F(NativeAdTest, ClicksDownloadsAndClosesAreReported) {
    // The extra member is unknown to the card and is ignored. The message has no config, which
    // leaves both closeBgBtn and isTextBtn false for the two calls that must do nothing.
    deliver("callNaviteData", adMessage(105, {}, R"(,"x":1)"));
    takeCalls();
    canvas->clickNativeBtn();
    canvas->onNativeDownload();
    canvas->clickNativeCloseBg();    // closeBgBtn false: no click
    canvas->clickNativeTextGroup();  // isTextBtn false: no click
    // Four calls were made and two reports come out, in the order of the calls, each with the id
    // of the ad.
    EXPECT_EQ(takeCalls(), (Texts{"reportAdClick(ad-7)", "startDownload(ad-7)"}));
    // Closing by the player hides the card and reports it, unlike the hide that comes from the
    // shell.
    canvas->onNativeClose();
    EXPECT_FALSE(canvas->shown());
    EXPECT_EQ(takeCalls(), (Texts{"reportAdclose(ad-7)"}));
    // The shell's own hide is not reported.
    deliver("callNaviteData", adMessage(105, {}));
    takeCalls();
    deliver("hideNavite", "");
    EXPECT_FALSE(canvas->shown());
    EXPECT_TRUE(takeCalls().empty());
}

TEST_F(NativeAdTest, TheCloseAreaFollowsTheConfiguration) {
    // With closeBgBtn and isTextBtn both true, the two areas that were silent in the test above
    // now count as clicks.
    deliver("callNaviteData", R"({"code":200,"adList":[{"adId":"z","creativeType":105}],"config":{"isTest":true,"closeBgBtn":true,"isTextBtn":true,"closeBtnWidth":50,"closeBtnHeight":40,"closePosX":7,"closePosY":9}})");
    ui::Sprite* close = canvas->AdCloseBtn.get();
    EXPECT_EQ(close->size, glm::vec2(50, 40));
    // The sign of closePosY is flipped on the way to the widget: 9 in the message becomes -9,
    // while closePosX is taken as it is.
    EXPECT_EQ(close->position, glm::vec2(7, -9));
    // isTest makes the close area partly visible, with an alpha of 120 out of 255, about 0.47.
    EXPECT_NEAR(close->color.a, 120.0f / 255.0f, 1e-6);
    EXPECT_TRUE(canvas->AdCloseIconBtn);
    takeCalls();
    canvas->clickNativeCloseBg();
    canvas->clickNativeTextGroup();
    EXPECT_EQ(takeCalls(), (Texts{"reportAdClick(z)", "reportAdClick(z)"}));
    // This config leaves isTest out, so it counts as false and the alpha goes to 0.
    deliver("callNaviteData", R"({"code":200,"adList":[{"adId":"z","creativeType":105}],"config":{"closeBtnWidth":50}})");
    EXPECT_EQ(canvas->AdCloseBtn->color.a, 0.0f) << "invisible outside tests, still tappable";
}

TEST_F(NativeAdTest, BrokenMessagesAreDroppedAndACodeOtherThanTwoHundredLeavesTheCardReset) {
    // A good card comes first, so that the check after the loop can tell a dropped message from
    // one that reset the card.
    deliver("callNaviteData", adMessage(2, {"file:a.png"}));
    ASSERT_TRUE(canvas->shown());
    // One defect per message: no JSON, an array at the top, a text as code, an object as adList, a
    // text as creativeType, a number among the addresses, a number as a flag, a fraction as type,
    // and a code beyond the 32-bit range.
    const char* broken[] = {
        "not json",
        "[1,2]",
        R"({"code":"200"})",
        R"({"adList":{}})",
        R"({"adList":[{"creativeType":"2"}]})",
        R"({"adList":[{"imgUrlList":[1]}]})",
        R"({"config":{"isTest":1}})",
        R"({"icon":{"type":2.5}})",
        R"({"code":99999999999})",
    };
    for (const char* message : broken) {
        // Cleared on every turn, so a line left by the message before cannot satisfy the check.
        log().clear();
        deliver("callNaviteData", message);
        EXPECT_TRUE(log().contains("原生加载失败")) << message;
        deliver("callIconNaviteData", message);
        EXPECT_TRUE(log().contains("原生ICON加载失败")) << message;
    }
    EXPECT_TRUE(canvas->shown()) << "a dropped message leaves the card as it was";
    // This message is well formed, so it is not dropped: the code alone makes the canvas clear
    // itself and ignore the ad that came along.
    deliver("callNaviteData", R"({"code":404,"adList":[{"adId":"q","creativeType":105}]})");
    EXPECT_FALSE(shownSelf(canvas->AdImageGroup));
    EXPECT_EQ(canvas->AdTitle->text(), "");
    // A deep or oversized message is refused before parsing.
    deliver("callNaviteData", std::string(100, '[') + std::string(100, ']'));
    deliver("callNaviteData", "{\"title\":\"" + std::string(70 * 1024, 'x') + "\"}");
    // The log was last cleared at the start of the loop's final turn, which left one such line.
    // The two refused messages add two, and the 404 message adds none.
    EXPECT_EQ(log().count("原生加载失败"), 2u + 1u);
}

TEST_F(NativeAdTest, WithoutACanvasTheMessageIsDroppedWithTheMessage) {
    // With both entities switched off the receiver finds no canvas to hand a message to, and has
    // to log a hint instead of failing.
    canvas->entity().setActive(false);
    icon->entity().setActive(false);
    frames(1);
    log().clear();
    deliver("callNaviteData", adMessage(105, {}));
    deliver("callIconNaviteData", adMessage(105, {}));
    deliver("hideNavite", "");
    deliver("hideIconNavite", "");
    // Four messages give four lines, three with the plain wording and one with the ICON wording.
    // Neither text contains the other, so the counts do not overlap.
    EXPECT_EQ(log().count("请添加广告预制体"), 3u);
    EXPECT_EQ(log().count("请添加ICON广告预制体"), 1u);
    EXPECT_TRUE(takeCalls().empty());
}

TEST_F(NativeAdTest, AMiniIconWithAnEmptyIconAddressUsesTheFirstImage) {
    // Type 2 selects the mini form. The icon address is present but empty, so the first of
    // imgUrlList takes its place: b.png, 30 wide.
    deliver("callIconNaviteData", R"({"code":200,"adList":[{"adId":"m","icon":"","imgUrlList":["file:b.png","file:a.png"]}],"icon":{"type":2,"horizontal":"left","vertical":"top"}})");
    EXPECT_TRUE(icon->miniShown());
    EXPECT_FALSE(shownSelf(icon->Icon_NativeAd));
    EXPECT_EQ(pictureOn(icon->Icon_miniAdImage)->width, 30);
    EXPECT_EQ(takeCalls(), (Texts{"icon_reportAdShow(m)"}));
    // The argument is the word itself as text. Hiding and showing this way is not reported: the
    // list at the end holds only the close.
    deliver("IconSetActive", "false");
    EXPECT_FALSE(icon->shown());
    deliver("IconSetActive", "true");
    EXPECT_TRUE(icon->shown());
    icon->onNativeClose();
    EXPECT_FALSE(icon->shown());
    EXPECT_EQ(takeCalls(), (Texts{"icon_reportAdclose(m)"}));
}

TEST_F(NativeAdTest, TheIconCardFormFillsOnlyTheFirstOfItsThreeImages) {
    // Type 1 selects the card form. The message carries three addresses, but unlike the full card
    // this one puts only the first on its images.
    deliver("callIconNaviteData", R"({"code":200,"adList":[{"adId":"t","creativeType":8,"imgUrlList":["file:a.png","file:b.png","file:c.png"]}],"icon":{"type":1}})");
    EXPECT_TRUE(icon->shown());
    EXPECT_TRUE(shownSelf(icon->Icon_NativeAd));
    EXPECT_TRUE(shownSelf(icon->Icon_AdThreeGroup));
    EXPECT_EQ(pictureOn(icon->Icon_AdThreeImages[0])->width, 40);
    // Time for b.png and c.png to land if they had been requested.
    frames(10);
    EXPECT_EQ(icon->Icon_AdThreeImages[1]->image(), nullptr);
    EXPECT_EQ(icon->Icon_AdThreeImages[2]->image(), nullptr);
    takeCalls();
    icon->clickNativeBtn();
    icon->onNativeDownload();
    EXPECT_EQ(takeCalls(), (Texts{"icon_reportAdClick(t)", "icon_startDownload(t)"}));
}

TEST_F(NativeAdTest, PositionAssayPlacesAnElementByEdgeAndOffsetWithinTheScreen) {
    ui::Widget* element = icon->Icon_miniAD->getComponent<ui::Widget>();
    // Half of this size, 50 by 25, goes into every expected position at an edge.
    element->size = {100, 50};
    struct Row {
        const char* horizontal;
        const char* vertical;
        glm::vec2 anchor;
        glm::vec2 position;
    };
    // At an edge the position is the offset plus half the size, pointing inwards: right gives -(10
    // + 50) = -60 and bottom gives 20 + 25 = 45. A word that names no edge, such as "x" or an
    // empty one, centres that axis, where the offset is used alone.
    const Row rows[] = {
        {"right", "bottom", {1, 0}, {-60, 45}},  {"left", "top", {0, 1}, {60, -45}},  {"left", "", {0, 0.5f}, {60, 20}},
        {"right", "top", {1, 1}, {-60, -45}},    {"x", "bottom", {0.5f, 0}, {10, 45}}, {"", "", {0.5f, 0.5f}, {10, 20}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.horizontal) + "/" + row.vertical);
        VluIconAd ad;
        ad.horizontal = row.horizontal;
        ad.vertical = row.vertical;
        ad.horizontal_num = 10;
        ad.vertical_num = 20;
        icon->positionAssay(*element, ad);
        EXPECT_EQ(element->anchorMin, row.anchor);
        EXPECT_EQ(element->anchorMax, row.anchor);
        EXPECT_EQ(element->position, row.position);
    }
    // Offsets past the screen (1280 × 720 pixels) are held inside it, the sign kept.
    VluIconAd far;
    far.horizontal = "right";
    far.vertical = "bottom";
    far.horizontal_num = 99999;
    far.vertical_num = 99999;
    icon->positionAssay(*element, far);
    // The element ends up touching the opposite side: its centre is 1280 - 50 = 1230 from the
    // right edge and 720 - 25 = 695 from the bottom.
    EXPECT_EQ(element->position, glm::vec2(-(1280 - 50), 720 - 25));
}

TEST_F(NativeAdTest, TheCardCanvasFitsTheScreensShape) {
    ui::UiRoot* root = canvas->entity().getComponent<ui::UiRoot>();
    EXPECT_EQ(root->scaleMode, ui::ScaleMode::MatchHeight);
    EXPECT_EQ(root->referenceResolution, glm::vec2(1024, 576));
    // Turning the screen upright swaps the reference size and fits by width instead; the change is
    // picked up during the next frame.
    engine().application().setScreenSize(720, 1280);
    frames(1);
    EXPECT_EQ(root->scaleMode, ui::ScaleMode::MatchWidth);
    EXPECT_EQ(root->referenceResolution, glm::vec2(576, 1024));
}

TEST_F(NativeAdTest, HostileMessagesNeverBreakTheCards) {
    // A message that fills the ad, config and icon sections, so that the variants made from it
    // reach the reading of each section.
    const std::string valid =
        R"({"code":200,"adList":[{"adId":"h","title":"T","source":"S","icon":"file:c.png","clickBtnTxt":"Go","creativeType":8,)"
        R"("imgUrlList":["file:a.png","file:b.png"],"videoUrlList":[],"videoRatio":[],"interactionType":1}],)"
        R"("config":{"closeBgBtn":true,"isTest":true,"isTextBtn":false,"closeBtnWidth":10,"closeBtnHeight":10,"closePosX":1,"closePosY":2},)"
        R"("icon":{"type":2,"horizontal":"right","vertical":"top","horizontal_num":5,"vertical_num":5}})";
    std::size_t shown = 0;
    // Calls the receiver directly, without the shell and without running frames, and gives every
    // text to both canvases.
    auto feed = [&](const std::string& text) {
        receiver->callNaviteData(text);
        receiver->callIconNaviteData(text);
        shown += canvas->shown() ? 1 : 0;
    };
    const auto typed = hostile::forEachWrongType(nlohmann::json::parse(valid), 40, [&](const nlohmann::json& variant, const std::string&) {
        feed(variant.dump());
    });
    const auto mutated = hostile::forEachMutatedText(valid, hostile::rounds(600), 21, [&](const std::string& text, const std::string&) {
        feed(text);
    });
    // Guards the test itself: enough variants must have been made, and at least one must have left
    // the card shown, or the run would prove little.
    EXPECT_GT(typed + mutated, 1000u);
    EXPECT_GT(shown, 0u);
    // Downloads started by accepted variants may still fail and log, so the errors are counted
    // only once none is pending.
    framesUntil([&] { return engine().service<services::ImageFetch>()->pending() == 0; });
    frames(2);
    // Failed icon downloads are expected here and carry the dashes; taking them off the total must
    // leave nothing.
    EXPECT_EQ(log().count("", engine::LogLevel::Error) - log().count("-----------------", engine::LogLevel::Error), 0u)
        << "no error but the icon canvas's failed downloads";
}
