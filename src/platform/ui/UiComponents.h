#pragma once
// Registration of the UI components for scene and template files. Every widget type takes the
// widget fields:
//   {"type": "Sprite", "fields": {"anchor": "BottomRight", "position": [-90, 90], "size": [120, 120],
//    "depth": 2, "color": "#FFFFFFCC", "raycastTarget": true,
//    "atlas": "Hud", "spriteName": "rev_gauge_fill", "spriteType": "Filled", "fillMethod": "Radial360",
//    "fillOrigin": "Bottom", "fillAmount": 0.5}}
//   {"type": "Label", "fields": {"key": "pause", "font": "Bold", "fontSize": 28, "alignment": "Left"}}
//   {"type": "Button", "fields": {"target": {"ref": 4}, "pressedColor": [0.7, 0.7, 0.7]}}
// "anchor" sets anchors and pivot from a preset before "anchorMin", "anchorMax" and "pivot"
// (fields apply in name order, and "anchor" sorts first). docs/ui.md lists every type and field.

#include "platform/engine/ComponentRegistry.h"

namespace ui {

void registerUiComponents(engine::ComponentRegistry& registry);

}  // namespace ui
