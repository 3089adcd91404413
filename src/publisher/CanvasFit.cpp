/*
 * Picks a canvas's scaling from the screen's orientation, and sizes a document label to its
 * measured text.
 */
#include "publisher/CanvasFit.h"

#include "platform/ui/Label.h"
#include "platform/ui/UiRoot.h"

void FitCanvasToScreen(ui::UiRoot& root, int screenWidth, int screenHeight, float longSide, float shortSide) {
    // A square screen, say 1080 × 1080, counts as portrait.
    if (screenWidth > screenHeight) {
        root.scaleMode = ui::ScaleMode::MatchHeight;  // 1
        root.referenceResolution = {longSide, shortSide};
    } else {
        root.scaleMode = ui::ScaleMode::MatchWidth;  // 0
        root.referenceResolution = {shortSide, longSide};
    }
}

void FitLabelHeightToText(ui::Label& label, std::string& measuredText) {
    if (label.text() != measuredText) {
        measuredText = label.text();
        if (auto* root = label.entity().getComponentInParent<ui::UiRoot>()) root->rebuild();
    }
    // A text 100 high gives a label 116 high.
    const float height = label.textSize().y + 16.0f;  // a little room below the last line
    // A zero measurement leaves the old height standing.
    if (label.textSize().y > 0.0f && label.size.y != height) label.size.y = height;
}
