#include "platform/ui/UiComponents.h"

#include "platform/ui/Ui.h"

namespace ui {

namespace {

template <class T>
using Builder = engine::ComponentRegistry::Builder<T>;

template <class T>
Builder<T>& enabledField(Builder<T>& b) {
    return b.template property<bool>("enabled", [](T& c, const bool& on) { c.setEnabled(on); });
}

template <class T>
Builder<T>& widgetFields(Builder<T>& b) {
    b.template property<Anchor>("anchor", [](T& w, const Anchor& a) { w.setAnchor(a); })
        .field("anchorMin", &Widget::anchorMin)
        .field("anchorMax", &Widget::anchorMax)
        .field("pivot", &Widget::pivot)
        .field("position", &Widget::position)
        .field("size", &Widget::size)
        .field("depth", &Widget::depth)
        .field("color", &Widget::color)
        .field("raycastTarget", &Widget::raycastTarget);
    return enabledField(b);
}

template <class T>
Builder<T>& selectableFields(Builder<T>& b) {
    b.field("target", &Selectable::target)
        .field("normalColor", &Selectable::normalColor)
        .field("hoverColor", &Selectable::hoverColor)
        .field("pressedColor", &Selectable::pressedColor)
        .field("disabledColor", &Selectable::disabledColor)
        .field("normalSprite", &Selectable::normalSprite)
        .field("hoverSprite", &Selectable::hoverSprite)
        .field("pressedSprite", &Selectable::pressedSprite)
        .field("disabledSprite", &Selectable::disabledSprite)
        .field("fadeDuration", &Selectable::fadeDuration)
        .template property<bool>("interactable", [](T& s, const bool& on) { s.setInteractable(on); });
    return enabledField(b);
}

template <class T>
Builder<T>& tweenFields(Builder<T>& b) {
    b.field("duration", &Tween::duration)
        .field("delay", &Tween::delay)
        .field("style", &Tween::style)
        .field("easing", &Tween::easing)
        .field("ignoreTimeScale", &Tween::ignoreTimeScale);
    return enabledField(b);
}

}  // namespace

void registerUiComponents(engine::ComponentRegistry& registry) {
    auto widget = registry.add<Widget>("Widget");
    widgetFields(widget);

    auto panel = registry.add<Panel>("Panel");
    widgetFields(panel).field("clip", &Panel::clip);

    auto root = registry.add<UiRoot>("UiRoot");
    widgetFields(root)
        .field("referenceResolution", &UiRoot::referenceResolution)
        .field("scaleMode", &UiRoot::scaleMode)
        .field("sortOrder", &UiRoot::sortOrder);

    auto label = registry.add<Label>("Label");
    widgetFields(label)
        .property<std::string>("text", [](Label& l, const std::string& text) { l.setText(text); })
        .property<std::string>("key", [](Label& l, const std::string& key) { l.setKey(key); })
        .field("font", &Label::font)
        .field("fontSize", &Label::fontSize)
        .field("alignment", &Label::alignment)
        .field("verticalAlignment", &Label::verticalAlignment)
        .field("wrap", &Label::wrap)
        .field("shrinkToFit", &Label::shrinkToFit)
        .field("lineSpacing", &Label::lineSpacing);

    auto sprite = registry.add<Sprite>("Sprite");
    widgetFields(sprite)
        .property<std::string>("atlas", [](Sprite& s, const std::string& name) { s.setAtlas(name); })
        .property<std::string>("spriteName", [](Sprite& s, const std::string& name) { s.setSpriteName(name); })
        .field("spriteType", &Sprite::type)
        .field("fillMethod", &Sprite::fillMethod)
        .field("fillOrigin", &Sprite::fillOrigin)
        .field("fillClockwise", &Sprite::fillClockwise)
        .property<float>("fillAmount", [](Sprite& s, const float& amount) { s.setFillAmount(amount); });

    auto button = registry.add<Button>("Button");
    selectableFields(button);

    auto toggle = registry.add<Toggle>("Toggle");
    selectableFields(toggle)
        .field("checkmark", &Toggle::checkmark)
        .field("group", &Toggle::group)
        .property<bool>("value", [](Toggle& t, const bool& on) { t.setValueWithoutNotify(on); });

    auto group = registry.add<ToggleGroup>("ToggleGroup");
    enabledField(group).field("allowSwitchOff", &ToggleGroup::allowSwitchOff);

    auto slider = registry.add<Slider>("Slider");
    selectableFields(slider)
        .field("fill", &Slider::fill)
        .field("handle", &Slider::handle)
        .field("direction", &Slider::direction)
        .property<float>("value", [](Slider& s, const float& v) { s.setValueWithoutNotify(v); });

    auto picker = registry.add<ColorPicker>("ColorPicker");
    enabledField(picker)
        .field("saturationValueArea", &ColorPicker::saturationValueArea)
        .field("hueBar", &ColorPicker::hueBar)
        .field("saturationValueMarker", &ColorPicker::saturationValueMarker)
        .field("hueMarker", &ColorPicker::hueMarker)
        .field("preview", &ColorPicker::preview)
        .property<engine::Color>("value", [](ColorPicker& p, const engine::Color& c) { p.setValueWithoutNotify(c); });

    auto events = registry.add<EventSystem>("EventSystem");
    events.field("dragThreshold", &EventSystem::dragThreshold);

    auto grid = registry.add<Grid>("Grid");
    enabledField(grid)
        .field("cellSize", &Grid::cellSize)
        .field("perLine", &Grid::perLine)
        .field("arrangement", &Grid::arrangement)
        .field("sorting", &Grid::sorting)
        .field("hideInactive", &Grid::hideInactive);

    auto scroll = registry.add<ScrollView>("ScrollView");
    enabledField(scroll)
        .field("content", &ScrollView::content)
        .field("movement", &ScrollView::movement)
        .field("dragEffect", &ScrollView::dragEffect)
        .field("keepInBounds", &ScrollView::keepInBounds)
        .field("momentumRetention", &ScrollView::momentumRetention)
        .field("springStrength", &ScrollView::springStrength);

    auto centre = registry.add<CenterOnChild>("CenterOnChild");
    enabledField(centre).field("springStrength", &CenterOnChild::springStrength);

    auto dragScroll = registry.add<DragScroll>("DragScroll");
    enabledField(dragScroll).field("scrollView", &DragScroll::scrollView);

    auto tweenColor = registry.add<TweenColor>("TweenColor");
    tweenFields(tweenColor).field("target", &TweenColor::target).field("from", &TweenColor::from).field("to", &TweenColor::to);
    auto tweenRotation = registry.add<TweenRotation>("TweenRotation");
    tweenFields(tweenRotation).field("from", &TweenRotation::from).field("to", &TweenRotation::to);
    auto tweenPosition = registry.add<TweenPosition>("TweenPosition");
    tweenFields(tweenPosition).field("target", &TweenPosition::target).field("from", &TweenPosition::from).field("to", &TweenPosition::to);
    auto tweenScale = registry.add<TweenScale>("TweenScale");
    tweenFields(tweenScale).field("from", &TweenScale::from).field("to", &TweenScale::to);
}

}  // namespace ui
