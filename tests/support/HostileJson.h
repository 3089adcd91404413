#pragma once
// Hostile variants of a JSON document for parser tests: every value replaced in turn by values of
// other types and by numbers past every range, and byte-level mutations (truncations, flipped,
// deleted and inserted bytes) of its text. Deterministic, so a failure repeats.

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace hostile {

using Json = nlohmann::json;

/// Values that a reader meets where it expects another type or a sane number.
inline const std::vector<Json>& wrongValues() {
    static const std::vector<Json> values = {
        "x", 7, -1, 0.5, 2147483647, -2147483648LL, INT64_MAX, UINT64_MAX, 1e300, -1e37, true, nullptr,
        Json::array(), Json::object(), Json::array({Json::array({1})}), Json{{"k", 1}}};
    return values;
}

/// The pointers of every value under `doc` (not the root), in document order.
inline void collectPointers(const Json& j, const Json::json_pointer& at, std::vector<Json::json_pointer>& out) {
    if (j.is_object()) {
        for (auto it = j.begin(); it != j.end(); ++it) {
            out.push_back(at / it.key());
            collectPointers(it.value(), at / it.key(), out);
        }
    } else if (j.is_array()) {
        for (std::size_t i = 0; i < j.size(); ++i) {
            out.push_back(at / i);
            collectPointers(j[i], at / i, out);
        }
    }
}

/// Calls `visit(variant, what)` once for each value of `doc` (at most `maxPointers`, spread evenly
/// over the document) replaced by each of `wrongValues()`. Returns the number of variants.
inline std::size_t forEachWrongType(const Json& doc, std::size_t maxPointers,
                                    const std::function<void(const Json&, const std::string&)>& visit) {
    std::vector<Json::json_pointer> pointers;
    collectPointers(doc, Json::json_pointer(), pointers);
    const std::size_t stride = pointers.size() > maxPointers ? pointers.size() / maxPointers + 1 : 1;
    std::size_t count = 0;
    for (std::size_t p = 0; p < pointers.size(); p += stride) {
        for (const Json& wrong : wrongValues()) {
            Json variant = doc;
            variant[pointers[p]] = wrong;
            visit(variant, pointers[p].to_string() + " = " + wrong.dump());
            ++count;
        }
    }
    return count;
}

/// How many byte mutations per file the fuzz-like tests run: DRIVESIM_FUZZ_ROUNDS, or `byDefault`.
inline int rounds(int byDefault) {
    const char* env = std::getenv("DRIVESIM_FUZZ_ROUNDS");
    return env && std::atoi(env) > 0 ? std::atoi(env) : byDefault;
}

/// Calls `visit(text, what)` with `count` truncations of `text` and `count` copies carrying one to
/// four random byte edits each. Returns the number of variants.
inline std::size_t forEachMutatedText(const std::string& text, int count, unsigned seed,
                                      const std::function<void(const std::string&, const std::string&)>& visit) {
    if (text.empty()) return 0;
    std::mt19937 random(seed);
    static const std::string interesting = "{}[]\",:0123456789-+.eE\\ntfu\xff\xc3";
    std::size_t variants = 0;
    for (int i = 0; i < count; ++i) {
        const std::size_t cut = random() % text.size();
        visit(text.substr(0, cut), "cut at " + std::to_string(cut));
        ++variants;
    }
    for (int i = 0; i < count; ++i) {
        std::string copy = text;
        const int edits = 1 + static_cast<int>(random() % 4);
        std::string what = "edits";
        for (int e = 0; e < edits && !copy.empty(); ++e) {
            const std::size_t at = random() % copy.size();
            switch (random() % 4) {
                case 0: copy[at] = static_cast<char>(copy[at] ^ (1 << (random() % 8))); what += " flip@"; break;
                case 1: copy.erase(at, 1 + random() % 8); what += " erase@"; break;
                case 2: copy.insert(at, 1, interesting[random() % interesting.size()]); what += " insert@"; break;
                default: copy.insert(at, copy.substr(random() % copy.size(), random() % 64)); what += " splice@"; break;
            }
            what += std::to_string(at);
        }
        visit(copy, what);
        ++variants;
    }
    return variants;
}

}  // namespace hostile
