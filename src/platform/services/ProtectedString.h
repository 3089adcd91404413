#pragma once
// Text that is not kept in plain form in memory: held XOR-ed with a random pad of its own
// (a fresh pad per instance, copies included), and plain only in the string `get()` returns.
// This keeps a value out of reach of a plain memory search; it is no defence against a debugger.
// The memory is wiped when the value is replaced or destroyed.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace services {

class ProtectedString {
public:
    ProtectedString() = default;
    explicit ProtectedString(std::string_view text) { set(text); }
    ProtectedString(const ProtectedString& other);
    ProtectedString& operator=(const ProtectedString& other);
    ProtectedString(ProtectedString&& other) noexcept = default;
    ProtectedString& operator=(ProtectedString&& other) noexcept;
    ~ProtectedString();

    /// The plain text.
    std::string get() const;
    void set(std::string_view text);

    std::size_t size() const { return masked_.size(); }
    /// The bytes as held in memory (masked), for tests and diagnostics.
    std::span<const std::uint8_t> heldBytes() const { return masked_; }
    bool empty() const { return masked_.empty(); }

    /// Compare the plain texts without building them.
    friend bool operator==(const ProtectedString& a, const ProtectedString& b);
    friend bool operator==(const ProtectedString& a, std::string_view b);
    friend std::strong_ordering operator<=>(const ProtectedString& a, const ProtectedString& b);

private:
    std::uint8_t at(std::size_t i) const { return static_cast<std::uint8_t>(masked_[i] ^ pad_[i]); }
    void copyFrom(const ProtectedString& other);
    void wipe();

    std::vector<std::uint8_t> masked_;
    std::vector<std::uint8_t> pad_;
};

}  // namespace services
