// Component types describe their own fields; enumerations name their values after their
// enumerators.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/ComponentRegistry.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EnumNames.h"
#include "support/EngineFixture.h"

namespace {

enum class Gear : int { REVERSE = -1, NEUTRAL = 0, FIRST = 1, TOP = 6, Unnamed = 9 };

/// Something a component derives from besides its component base, so that a derived type's
/// object does not start where its component base does.
struct Mixin {
    double padding[3] = {1.0, 2.0, 3.0};
};

class Gadget : public engine::Component {
public:
    float weight = 1.0f;
    std::string label;
    static void describe(engine::ComponentType<Gadget>& type) {
        type.field("weight", &Gadget::weight).property<std::string>("label", [](Gadget& g, const std::string& text) {
            g.label = "<" + text + ">";
        });
    }
};

class Lever : public Mixin, public Gadget {
public:
    Gear gear = Gear::NEUTRAL;
    static void describe(engine::ComponentType<Lever>& type) {
        type.inherit<Gadget>().field("gear", &Lever::gear).enabledProperty().check([](const engine::Json& fields, engine::ValidateContext&) {
            return fields.contains("gear") || !fields.contains("weight") ? engine::Result<void>{}
                                                                          : engine::makeError("a weighted lever needs a gear");
        });
    }
};

/// Takes no describe of its own, so it has no fields: a base's describe is never called for it.
class PlainGadget : public Gadget {};

std::vector<std::string> fieldNames(const engine::ComponentTypeInfo& type) {
    std::vector<std::string> names;
    for (const auto& f : type.fields) names.push_back(f.name);
    return names;
}

}  // namespace

DRIVESIM_ENUM_NAMES(Gear, REVERSE, NEUTRAL, FIRST, TOP);

TEST(ComponentRegistry, AddingATypeListsTheFieldsItsDescribeDeclaresInOrder) {
    engine::ComponentRegistry registry;
    registry.add<Gadget>("Gadget");
    registry.add<Lever>("Lever");
    registry.add<PlainGadget>("PlainGadget");

    ASSERT_TRUE(registry.find("Gadget"));
    EXPECT_EQ(fieldNames(*registry.find("Gadget")), (std::vector<std::string>{"weight", "label"}));
    EXPECT_FALSE(registry.find("Gadget")->check);
    // The base's fields first, in their place, then the type's own.
    EXPECT_EQ(fieldNames(*registry.find("Lever")), (std::vector<std::string>{"weight", "label", "gear", "enabled"}));
    EXPECT_TRUE(registry.find("Lever")->check);
    EXPECT_TRUE(registry.find("PlainGadget")->fields.empty());
    EXPECT_EQ(registry.names(), (std::vector<std::string>{"Gadget", "Lever", "PlainGadget"}));
}

TEST_F(EngineFixture, DescribedAndInheritedFieldsSetTheComponentFromItsFile) {
    engine().registry().add<Lever>("Lever");
    const std::string path = writeContentFile("describe/Lever.json", R"({"name": "Stick", "components": [
        {"type": "Lever", "fields": {"weight": 2.5, "label": "shift", "gear": "REVERSE", "enabled": false}}]})");
    auto stick = engine().instantiate(engine::TemplateRef{path});
    ASSERT_TRUE(stick) << stick.error();
    auto* lever = (*stick)->getComponent<Lever>();
    ASSERT_TRUE(lever);
    EXPECT_EQ(lever->weight, 2.5f);
    EXPECT_EQ(lever->label, "<shift>");
    EXPECT_EQ(lever->gear, Gear::REVERSE);
    EXPECT_FALSE(lever->enabled());
    EXPECT_EQ(lever->padding[2], 3.0);  // the base's fields landed in the base, not over the mixin

    // The type's own check still runs over its fields, and an unknown field names file, entity and field.
    const std::string unchecked = writeContentFile("describe/Unchecked.json", R"({"name": "Loose", "components": [
        {"type": "Lever", "fields": {"weight": 2.5}}]})");
    auto refused = engine().instantiate(engine::TemplateRef{unchecked});
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().message.find("a weighted lever needs a gear"), std::string::npos) << refused.error();
    const std::string unknown = writeContentFile("describe/Unknown.json", R"({"name": "Odd", "components": [
        {"type": "Lever", "fields": {"gears": 2}}]})");
    auto odd = engine().instantiate(engine::TemplateRef{unknown});
    ASSERT_FALSE(odd);
    EXPECT_NE(odd.error().message.find(unknown), std::string::npos) << odd.error();
    EXPECT_NE(odd.error().message.find("(entity \"Odd\"), field \"gears\": Lever has no such field"), std::string::npos) << odd.error();
}

TEST(EnumNames, TheMacroNamesTheListedEnumeratorsAfterThemselvesInOrder) {
    const auto& values = engine::EnumNames<Gear>::values;
    ASSERT_EQ(values.size(), 4u);
    const std::pair<std::string_view, Gear> expected[] = {
        {"REVERSE", Gear::REVERSE}, {"NEUTRAL", Gear::NEUTRAL}, {"FIRST", Gear::FIRST}, {"TOP", Gear::TOP}};
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(values[i].first, expected[i].first);
        EXPECT_EQ(values[i].second, expected[i].second);
    }
    for (const auto& [name, value] : expected) {
        EXPECT_EQ(engine::enumName(value), name);
        EXPECT_EQ(engine::enumFromName<Gear>(name), value);
    }
    // A value the list leaves out has no name; lookups are case-sensitive.
    EXPECT_EQ(engine::enumName(Gear::Unnamed), "9");
    EXPECT_FALSE(engine::enumFromName<Gear>("Unnamed"));
    EXPECT_FALSE(engine::enumFromName<Gear>("top"));
    EXPECT_FALSE(engine::enumFromName<Gear>(""));
}
