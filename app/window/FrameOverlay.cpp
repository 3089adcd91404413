/*
 * Turns one frame's measurements into a text panel appended to the UI draw list. overlayLines
 * formats the figures, overlayRect measures those lines to size the panel and gives ui::placeClear
 * the buttons to keep off, and buildOverlay adds the dark quad first and the text over it. Nothing
 * is kept between calls, so the same data gives the sizing and the drawing the same lines.
 */
#include "FrameOverlay.h"

#include <algorithm>
#include <cstdio>

namespace window {

namespace {
std::string format(const char* pattern, auto... values) {
    char buffer[160];
    // snprintf cuts a longer text to 159 characters and a terminating zero, so a long line is
    // shortened and never overruns the buffer.
    std::snprintf(buffer, sizeof buffer, pattern, values...);
    return buffer;
}
}  // namespace

std::vector<std::string> overlayLines(const OverlayData& d) {
    std::vector<std::string> lines;
    lines.push_back(format("%.1f fps   frame %.2f ms median, %.2f ms worst", d.recent.medianFps(), d.recent.medianMs, d.recent.worstMs));
    lines.push_back(format("draw list %.2f ms   GL calls %.2f ms", d.drawListMs, d.renderMs));
    lines.push_back(format("%u cameras   %u renderers   %u culled   %u items", d.drawList.cameras, d.drawList.renderers,
                           d.drawList.culled, d.drawList.items));
    lines.push_back(format("%u draw calls   %u instances   %.1fk triangles   %u meshes", d.render.drawCalls, d.render.instances,
                           static_cast<double>(d.render.triangles) / 1000.0, d.render.meshesResident));
    // The text made for the MSAA case is a temporary; it lives until this whole statement ends, so
    // its c_str() is still valid while format reads it.
    lines.push_back(format("%u shadow draws   %.1fk shadow triangles   %s", d.render.shadowDrawCalls,
                           static_cast<double>(d.render.shadowTriangles) / 1000.0,
                           d.render.msaaSamples ? format("MSAA %ux", d.render.msaaSamples).c_str() : d.render.fxaa ? "FXAA" : "no AA"));
    lines.push_back(format("%d x %d   vsync %s   quality %s", d.screen.x, d.screen.y, d.vsync ? "on" : "off",
                           engine::enumName(d.quality).c_str()));
    return lines;
}

namespace {
constexpr float kSize = 15.0f, kLineHeight = 19.0f, kMargin = 8.0f;
}

ui::Rect overlayRect(const OverlayData& data, const ui::Font& font, const std::vector<ui::Rect>& avoid) {
    const auto lines = overlayLines(data);
    float width = 0.0f;
    for (const auto& line : lines) width = std::max(width, font.textWidth(line, kSize));
    // Six lines give 6 × 19 + 8 = 122 units of height; the width is the longest line's plus a
    // margin on each side.
    const glm::vec2 size(width + 2 * kMargin, kLineHeight * static_cast<float>(lines.size()) + kMargin);
    const ui::Rect screen{kMargin, kMargin, static_cast<float>(data.screen.x) - 2 * kMargin,
                          static_cast<float>(data.screen.y) - 2 * kMargin};
    return ui::placeClear(size, screen, avoid, kMargin);
}

void buildOverlay(const OverlayData& data, const ui::Font& font, ui::DrawList& out, const std::vector<ui::Rect>& avoid) {
    constexpr float size = kSize, lineHeight = kLineHeight, margin = kMargin;
    const auto lines = overlayLines(data);
    const ui::Rect panel = overlayRect(data, font, avoid);
    out.addQuad(ui::DrawQuad::rect(panel, {0.0f, 0.0f, 0.0f, 0.6f}));
    const float top = panel.y + panel.height;
    // y grows upwards: the first baseline lies half a margin and the font's ascent below the top
    // edge, and each later one is a line height lower.
    float baseline = top - margin * 0.5f - font.ascent(size);
    ui::DrawText run;
    run.font = font.path();
    run.size = size;
    run.color = {0.9f, 1.0f, 0.8f, 1.0f};
    for (const auto& line : lines) {
        run.position = {panel.x + margin, baseline};
        run.width = font.textWidth(line, size);
        out.addText(run, line);
        baseline -= lineHeight;
    }
}

}  // namespace window
