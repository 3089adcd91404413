#pragma once
// The publisher screens' canvas fitting (a landscape screen matches the height of long × short,
// a portrait one the width of short × long) and their scrolling documents.

#include <string>

namespace ui {
class Label;
class UiRoot;
}

void FitCanvasToScreen(ui::UiRoot& root, int screenWidth, int screenHeight, float longSide, float shortSide);

/// A document label in a scroll view's content grows with its text, so the view scrolls over the
/// whole of it. The text is measured when it is drawn; a text not drawn yet since it changed (an
/// undrawn headless UI, or the frame it changed in) has its canvas laid out and measured now, once.
/// `measuredText` remembers the text last measured.
void FitLabelHeightToText(ui::Label& label, std::string& measuredText);
