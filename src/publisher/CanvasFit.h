#pragma once
// The publisher screens' canvas fitting (a landscape screen matches the height of long × short,
// a portrait one the width of short × long) and their scrolling documents.

namespace ui {
class Label;
class UiRoot;
}

void FitCanvasToScreen(ui::UiRoot& root, int screenWidth, int screenHeight, float longSide, float shortSide);

/// A document label in a scroll view's content grows with its text (from its last layout), so the
/// view scrolls over the whole of it.
void FitLabelHeightToText(ui::Label& label);
