#pragma once
// The publisher screens' canvas fitting: a landscape screen matches the height of
// long × short, a portrait one the width of short × long.

namespace ui {
class UiRoot;
}

void FitCanvasToScreen(ui::UiRoot& root, int screenWidth, int screenHeight, float longSide, float shortSide);
