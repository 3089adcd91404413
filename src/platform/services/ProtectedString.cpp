/*
 * Holds text in memory as bytes XORed with a random pad of the same length, so the plain
 * characters are not stored as such. `set` and `copyFrom` draw a new pad, and reads combine the
 * two buffers one byte at a time. `masked_` and `pad_` must keep equal sizes and are replaced
 * together.
 */
#include "platform/services/ProtectedString.h"

#include <algorithm>
#include <random>

#include "platform/services/Crypto.h"

namespace services {

namespace {

// Fills the pad at its current size, so callers resize it first.
void fillPad(std::vector<std::uint8_t>& pad) {
    if (crypto::randomBytes(pad)) return;
    std::random_device device;  // the pad only obfuscates; any unpredictable source will do
    for (auto& b : pad) b = static_cast<std::uint8_t>(device());
}

}  // namespace

ProtectedString::ProtectedString(const ProtectedString& other) { copyFrom(other); }

ProtectedString& ProtectedString::operator=(const ProtectedString& other) {
    if (this != &other) copyFrom(other);
    return *this;
}

void ProtectedString::copyFrom(const ProtectedString& other) {
    // Re-masks byte by byte, so the plain text never exists as a whole.
    wipe();
    pad_.resize(other.size());
    fillPad(pad_);
    masked_.resize(other.size());
    for (std::size_t i = 0; i < other.size(); ++i) masked_[i] = static_cast<std::uint8_t>(other.at(i) ^ pad_[i]);
}

// Its own buffers are wiped first, since the move would release them with their contents intact.
ProtectedString& ProtectedString::operator=(ProtectedString&& other) noexcept {
    if (this != &other) {
        wipe();
        masked_ = std::move(other.masked_);
        pad_ = std::move(other.pad_);
    }
    return *this;
}

ProtectedString::~ProtectedString() { wipe(); }

// The result is an ordinary string owned by the caller, which `wipe` does not reach.
std::string ProtectedString::get() const {
    std::string out(masked_.size(), '\0');
    for (std::size_t i = 0; i < masked_.size(); ++i) out[i] = static_cast<char>(at(i));
    return out;
}

void ProtectedString::set(std::string_view text) {
    wipe();
    pad_.resize(text.size());
    fillPad(pad_);
    masked_.resize(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Text byte 0x41 with pad byte 0x5A is stored as 0x1B, and XOR with the same pad byte
        // gives 0x41 back.
        masked_[i] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(text[i]) ^ pad_[i]);
    }
}

// Overwriting comes before `clear`, which sets the sizes to zero and would leave nothing to wipe.
void ProtectedString::wipe() {
    crypto::wipe(masked_.data(), masked_.size());
    crypto::wipe(pad_.data(), pad_.size());
    masked_.clear();
    pad_.clear();
}

bool operator==(const ProtectedString& a, const ProtectedString& b) {
    if (a.size() != b.size()) return false;
    std::uint8_t diff = 0;
    // Differences are gathered without an early exit, so the loop's length does not depend on
    // where the texts differ.
    for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<std::uint8_t>(a.at(i) ^ b.at(i));
    return diff == 0;
}

bool operator==(const ProtectedString& a, std::string_view b) {
    if (a.size() != b.size()) return false;
    std::uint8_t diff = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        diff |= static_cast<std::uint8_t>(a.at(i) ^ static_cast<std::uint8_t>(b[i]));
    }
    return diff == 0;
}

// Stops at the first differing byte; if one text is a prefix of the other, the shorter sorts
// first, as "ab" before "abc".
std::strong_ordering operator<=>(const ProtectedString& a, const ProtectedString& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (a.at(i) != b.at(i)) return a.at(i) <=> b.at(i);
    }
    return a.size() <=> b.size();
}

}  // namespace services
