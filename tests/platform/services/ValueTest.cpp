// Text forms of values (the prefs command's input and output) and the protected in-memory text.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/services/KeyValueStore.h"
#include "platform/services/ProtectedString.h"

namespace services {
namespace {

// The type is passed to the parser separately, because the text alone cannot tell a Float from an
// Int or a string.
TEST(ValueText, FormatsAndParsesBackExactly) {
    // Edge values: both ends of the int32 range, a float that is inexact in binary, negative zero,
    // the smallest subnormal, the largest finite float and the empty string. The int minimum is a
    // subtraction because 2147483648 does not fit an int.
    const std::vector<Value> values = {
        Value(true), Value(false), Value(std::int32_t{-2147483647 - 1}), Value(std::int32_t{2147483647}),
        Value(0.1f), Value(-0.0f), Value(1e-45f), Value(3.4028235e38f), Value(std::numeric_limits<float>::infinity()),
        Value(-std::numeric_limits<float>::infinity()), Value(std::string("a b")), Value(std::string()),
    };
    for (const Value& value : values) {
        const std::string text = formatValue(value);
        std::optional<Value> back = parseValue(typeOf(value), text);
        ASSERT_TRUE(back) << text;
        EXPECT_TRUE(sameValue(*back, value)) << text;
    }
    // 0.1f is really about 0.100000001, so the short form has to be chosen, not the digits of the
    // widened double.
    EXPECT_EQ(formatValue(Value(0.1f)), "0.1");
    // NaN is unequal to itself, so it is checked with isnan outside the round-trip list.
    std::optional<Value> nan = parseValue(ValueType::Float, "nan");
    ASSERT_TRUE(nan);
    EXPECT_TRUE(std::isnan(std::get<float>(*nan)));
}

TEST(ValueText, RefusesTextThatIsNotOfTheType) {
    // 2147483648 is one past the int32 maximum, "12abc" must not pass as 12, and 1e999 must be
    // refused rather than turned into infinity.
    const std::vector<std::pair<ValueType, const char*>> bad = {
        {ValueType::Bool, "yes"},        {ValueType::Bool, ""},      {ValueType::Int, "1.5"},
        {ValueType::Int, "2147483648"},  {ValueType::Int, "12abc"},  {ValueType::Int, ""},
        {ValueType::Int, " 1"},          {ValueType::Float, "1,5"}, {ValueType::Float, "x"},
        {ValueType::Float, ""},          {ValueType::Float, "1e999"},
    };
    for (const auto& [type, text] : bad) EXPECT_FALSE(parseValue(type, text)) << toString(type) << " " << text;
    EXPECT_EQ(parseValueType("float"), ValueType::Float);
    EXPECT_FALSE(parseValueType("double"));
}

TEST(ProtectedString, HoldsReadsCopiesAndCompares) {
    ProtectedString a("player-token-1234");
    EXPECT_EQ(a.get(), "player-token-1234");
    EXPECT_EQ(a.size(), 17u);
    ProtectedString copy = a;
    EXPECT_EQ(copy, a);
    EXPECT_TRUE(copy == "player-token-1234");
    EXPECT_FALSE(copy == "player-token-1235");
    // Changing the copy must leave the original's text alone.
    copy.set("other");
    EXPECT_EQ(copy.get(), "other");
    EXPECT_EQ(a.get(), "player-token-1234");
    EXPECT_NE(copy, a);
    EXPECT_LT(ProtectedString("abc"), ProtectedString("abd"));
    EXPECT_LT(ProtectedString("ab"), ProtectedString("abc"));
    ProtectedString moved = std::move(copy);
    EXPECT_EQ(moved.get(), "other");
    ProtectedString empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty, ProtectedString(""));
    // The explicit length 3 keeps the zero byte; built from the literal alone, the string would
    // end after "a".
    std::string binary("a\0b", 3);
    EXPECT_EQ(ProtectedString(binary).get(), binary);
}

TEST(ProtectedString, IsNotHeldAsPlainText) {
    const std::string text = "RateUsCounter=918273645;token=abcdefghijklmnop";
    const ProtectedString a(text);
    const ProtectedString b(text);
    const ProtectedString copy = a;
    const auto held = [](const ProtectedString& s) { return std::string(s.heldBytes().begin(), s.heldBytes().end()); };
    EXPECT_EQ(held(a).size(), text.size());
    EXPECT_NE(held(a), text);
    // A pad of its own per instance, copies included: equal texts are held differently.
    EXPECT_NE(held(a), held(b));
    EXPECT_NE(held(a), held(copy));
    std::size_t plainBytes = 0;
    for (std::size_t i = 0; i < text.size(); ++i) plainBytes += held(a)[i] == text[i] ? 1 : 0;
    // Inequality alone would pass if a single byte differed. The text has 46 characters and 46 / 4
    // is 11, so at most 10 bytes may match by position; a random pad would match by chance in well
    // under one on average.
    EXPECT_LT(plainBytes, text.size() / 4);
}

}  // namespace
}  // namespace services
