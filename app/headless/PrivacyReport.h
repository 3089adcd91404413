#pragma once
// The privacy screens' and the native-ad canvases' part of the headless report.
//
//   privacy  {"consentStored", "screenShown", "page"}: the consent stored in the plain
//            preferences, the consent screen up, and what it shows (the document name of its
//            detail view, or null); `scroll` how far (canvas units) that document is scrolled
//            down; `viewer` the document viewer's title key when it is open
//   nativeAd {"present", "shown", "adId", "media", "card", "closeArea", "images"}
//   iconAd   {"present", "shown", "mini", "adId", "media", "element", "closeArea", "images"}
// A card's rectangles are {"x", "y", "width", "height"} in screen pixels from the bottom-left;
// "element" also gives its "anchor" and "position" (canvas units); images list each image of the
// media shown with its size in pixels once it has arrived ("loaded").

#include "headless/Report.h"

void addPrivacyReport(Report& report, engine::Engine& engine);

/// The `--mode` start's way past the consent screen: a development start goes straight into a
/// game, so the screen is put away without storing a consent (logged).
void passConsentScreenForDevelopmentStart(engine::Engine& engine);
