#pragma once
// How the front end draws the current toast (ui::Toasts): a rounded dark strip with white text,
// centred near the top of the screen, over the UI and under the F3 overlay. Its size follows the
// screen's shorter side, so it reads the same on a landscape desktop and a portrait phone.

#include <string>
#include <string_view>
#include <vector>

#include "platform/render/UiLayer.h"
#include "platform/ui/DrawList.h"

namespace ui {
class Font;
}

namespace render {

/// The lines of `text` at `size` within `maxWidth`: broken between words, a word wider than a line
/// cut between characters, at most `maxLines` (the last one ends in "…" when text is left over).
std::vector<std::string> wrapToastText(std::string_view text, const ui::Font& font, float size, float maxWidth,
                                       std::size_t maxLines);

/// Appends a rectangle with rounded corners (of `radius`, at most half its shorter side) in one
/// plain colour: three bands and four quarter discs, as the toast strip and the shell's screens draw.
void addRoundedRect(ui::DrawList& out, const ui::Rect& rect, float radius, engine::Color color);

/// Appends the strip and its lines for `text` to `out`. Needs `frame.text` (nothing is drawn without it).
void buildToast(std::string_view text, const UiFrame& frame, ui::DrawList& out);

}  // namespace render
