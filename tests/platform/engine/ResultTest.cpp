// The one result type: a value or an error (with the errno beside the message when the system
// refused), success or an error for `Result<void>`, values moved out rather than copied, and a
// clear stop, never an exception, when a caller reads the side that is not there.

#include <cerrno>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "platform/engine/Result.h"

namespace engine {
namespace {

Result<int> half(int n) {
    if (n % 2 != 0) return makeError(std::to_string(n) + " is odd");
    return n / 2;
}

/// Passes an inner error on as it stands, code included, as the stores' callers do.
Result<std::string> describeHalf(int n) {
    Result<int> h = half(n);
    if (!h) return makeError(h.error());
    return "half is " + std::to_string(*h);
}

/// Counts its copies, so a test can tell a move from a copy.
struct Counted {
    int copies = 0;
    Counted() = default;
    Counted(const Counted& other) : copies(other.copies + 1) {}
    Counted(Counted&&) = default;
    Counted& operator=(const Counted&) = default;
    Counted& operator=(Counted&&) = default;
};

TEST(Result, HoldsAValueOrAnError) {
    const Result<int> value = half(8);
    ASSERT_TRUE(value.has_value());
    EXPECT_TRUE(static_cast<bool>(value));
    EXPECT_EQ(value.value(), 4);
    EXPECT_EQ(*value, 4);
    EXPECT_EQ(value.value_or(-1), 4);

    const Result<int> error = half(7);
    ASSERT_FALSE(error.has_value());
    EXPECT_FALSE(static_cast<bool>(error));
    EXPECT_EQ(error.error().message, "7 is odd");
    EXPECT_EQ(error.error().code, 0) << "a data error carries no errno";
    EXPECT_EQ(error.value_or(-1), -1);

    std::ostringstream printed;
    printed << error.error();
    EXPECT_EQ(printed.str(), "7 is odd");
}

TEST(Result, ValueMembersReachThroughArrow) {
    Result<std::string> text = std::string("abc");
    EXPECT_EQ(text->size(), 3u);
    text->push_back('d');
    EXPECT_EQ(*text, "abcd");
    // A string value and a string message never mix: the value converts, the message is an Error.
    const Result<std::string> failed = makeError("no text");
    EXPECT_FALSE(failed.has_value());
    EXPECT_EQ(failed.value_or("fallback"), "fallback");
}

TEST(Result, VoidIsSuccessOrAnError) {
    const Result<void> done;
    EXPECT_TRUE(done.has_value());
    EXPECT_TRUE(static_cast<bool>(done));
    done.value();  // checks only

    const Result<void> failed = makeError("the disk is full");
    EXPECT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().message, "the disk is full");
}

TEST(Result, SystemErrorKeepsTheErrnoBesideTheMessage) {
    const Result<void> refused = systemError("cannot open", "/data/prefs.json", ENOENT);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().code, ENOENT);
    EXPECT_EQ(refused.error().message, "cannot open /data/prefs.json: No such file or directory");

    // Passed on through another result, the code stays.
    Result<int> passed = refused.error();
    ASSERT_FALSE(passed.has_value());
    EXPECT_EQ(passed.error().code, ENOENT);
    Result<int> again = makeError(passed.error());
    EXPECT_EQ(again.error().code, ENOENT);
    EXPECT_EQ(describeHalf(3).error().message, "3 is odd");
    EXPECT_EQ(describeHalf(6).value(), "half is 3");
}

TEST(Result, HoldsMoveOnlyValuesAndMovesThemOut) {
    Result<std::unique_ptr<int>> owned = std::make_unique<int>(5);
    ASSERT_TRUE(owned.has_value());
    EXPECT_EQ(**owned, 5);
    std::unique_ptr<int> taken = std::move(owned).value();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(*taken, 5);

    Result<std::unique_ptr<int>> other = std::make_unique<int>(6);
    std::unique_ptr<int> viaStar = *std::move(other);
    EXPECT_EQ(*viaStar, 6);

    Result<std::unique_ptr<int>> fallback = makeError("none");
    EXPECT_EQ(std::move(fallback).value_or(nullptr), nullptr);
}

TEST(Result, RvalueValueMovesInsteadOfCopying) {
    Result<Counted> result = Counted{};
    const int stored = result->copies;
    const Counted moved = std::move(result).value();
    EXPECT_EQ(moved.copies, stored) << "value() && moves the value out";
    Result<Counted> again = Counted{};
    const Counted copied = again.value();
    EXPECT_EQ(copied.copies, again->copies + 1) << "value() & copies";
}

#if GTEST_HAS_DEATH_TEST
// The check is on in every build (not only where assert is): misuse names itself and stops.
using ResultDeathTest = ::testing::Test;

TEST_F(ResultDeathTest, ReadingTheValueOfAnErrorStopsWithTheError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Result<int> error = half(3);
    EXPECT_DEATH((void)error.value(), "value\\(\\) read on a Result that holds an error \\(the error: 3 is odd\\)");
    EXPECT_DEATH((void)*error, "value\\(\\) read on a Result that holds an error");
    Result<std::unique_ptr<int>> owned = makeError("nothing owned");
    EXPECT_DEATH((void)std::move(owned).value(), "the error: nothing owned");
    const Result<void> failed = makeError("not saved");
    EXPECT_DEATH(failed.value(), "value\\(\\) read on a Result that holds an error \\(the error: not saved\\)");
}

TEST_F(ResultDeathTest, ReadingTheErrorOfAValueStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Result<int> value = half(4);
    EXPECT_DEATH((void)value.error(), "error\\(\\) read on a Result that holds a value");
    const Result<void> done;
    EXPECT_DEATH((void)done.error(), "error\\(\\) read on a Result that holds a value");
}
#endif

}  // namespace
}  // namespace engine
