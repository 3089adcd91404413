#pragma once
// The workshop's screen: the colour picker previews its colour on the workshop's car, the video
// button stores the colour once a rewarded video has been watched (or at once when no video can
// be shown), and the drive button goes back to the game in the mode that was running — asking
// first when a new colour would be left behind unpaid.
//
// Two colours are the same when the squares of their component differences (alpha included)
// add up to less than 1e-10.

#include "platform/engine/Color.h"
#include "platform/engine/Component.h"
#include "platform/engine/FieldCodec.h"

class CarStatus;
namespace ui {
class ColorPicker;
}

class GUI_Workshop : public engine::Component {
public:
    static void describe(engine::ComponentType<GUI_Workshop>& type);  ///< the fields scene files may set

    engine::Ref<CarStatus> currentCarStatus;  ///< the car shown in the workshop; set in the scene
    engine::Ref<ui::ColorPicker> colorPicker; ///< set in the scene; its value is the colour being chosen
    engine::Color colorselected = engine::Color::white();  ///< the colour last previewed on the car

    /// The car's stored colour when the workshop opened (all zeros without a car).
    const engine::Color& PreviousColor() const { return previousColor; }
    /// The question this screen asked and the player has not answered yet: "repeatVideoPaint",
    /// "lostPaint", or null.
    const char* QuestionAsked() const { return question_; }
    /// Whether the two colours count as the same (see above).
    static bool SameColor(const engine::Color& a, const engine::Color& b);

    /// The picker's change handler: colorselected becomes its value and the car shows it, unstored.
    void ShowColorPreview();
    /// Asks for a rewarded video; with none to show, stores the colour and leaves at once.
    void PaintCarAfterVideoReward();
    /// The ads facade's video outcome: watched, the colour is stored and the workshop closes;
    /// not watched, the player is asked whether to try again.
    void OnVideoRewardCompleted(bool success);
    void TryVideoRewardAgain() { PaintCarAfterVideoReward(); }
    /// The drive button: leaves at once unless a new colour was chosen, else asks first.
    void BackToGame();
    /// Loads the game again in the mode that was running, from the workshop.
    void ExitWorkshop();
    /// The "no" of the lost-paint question: the player stays.
    void Cancel() {}

    void onCreate() override;
    void onEnable() override;
    void onStart() override;
    void onDisable() override;

private:
    void PaintCar();
    GUI_Workshop& answered() {
        question_ = nullptr;
        return *this;
    }
    /// The publisher layer's rewarded video, as the main menu's free mode asks for it; false when
    /// no video can be asked for (no ads facade to relay the outcome, or ads switched off).
    bool RequestPublisherVideo();

    engine::Color previousColor{0.0f, 0.0f, 0.0f, 0.0f};
    int videoSubscription_ = 0;
    const char* question_ = nullptr;
};
