#include "publisher/CanvasFit.h"

#include "platform/ui/UiRoot.h"

void FitCanvasToScreen(ui::UiRoot& root, int screenWidth, int screenHeight, float longSide, float shortSide) {
    if (screenWidth > screenHeight) {
        root.scaleMode = ui::ScaleMode::MatchHeight;  // 1
        root.referenceResolution = {longSide, shortSide};
    } else {
        root.scaleMode = ui::ScaleMode::MatchWidth;  // 0
        root.referenceResolution = {shortSide, longSide};
    }
}
