/*
 * Passes a click to the native-ad canvas the scene has bound, as the operation `action` names.
 * onClick resolves the references at each click, and an unset one is skipped.
 */
#include "publisher/NativeAdButton.h"

#include "platform/engine/ComponentRegistry.h"
#include "publisher/ADCanvasIconInfo.h"
#include "publisher/ADCanvasInfo.h"

void NativeAdButton::describe(engine::ComponentType<NativeAdButton>& type) {
    type.field("action", &NativeAdButton::action).field("canvas", &NativeAdButton::canvas).field("iconCanvas", &NativeAdButton::iconCanvas);
}

namespace {
// A template because one switch serves both canvas types: each must offer all six operations or
// this does not compile.
template <class Canvas>
void run(Canvas& c, NativeAdButton::Action action) {
    switch (action) {
        case NativeAdButton::Action::Click: return c.clickNativeBtn();
        case NativeAdButton::Action::Download: return c.onNativeDownload();
        case NativeAdButton::Action::Close: return c.onNativeClose();
        case NativeAdButton::Action::CloseBackground: return c.clickNativeCloseBg();
        case NativeAdButton::Action::TextGroup: return c.clickNativeTextGroup();
        case NativeAdButton::Action::Video: return c.Func();
    }
}
}  // namespace

void NativeAdButton::onClick() {
    // The two checks are independent: with both canvases bound, the full card acts first, then the
    // icon ad.
    if (ADCanvasInfo* c = canvas.get()) run(*c, action);
    if (ADCanvasIconInfo* c = iconCanvas.get()) run(*c, action);
}
