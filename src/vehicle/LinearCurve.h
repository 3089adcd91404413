#pragma once
// A curve of keys joined by straight lines, for tuning values over a normalised input: before
// the first key it holds the first value, after the last key the last one.
//
// Scene files give the keys as pairs in ascending time: "fovAnimationCurve": [[0, 60], [1, 80]].

#include <vector>

#include <glm/glm.hpp>

#include "platform/engine/FieldCodec.h"

struct LinearCurve {
    /// (time, value) pairs in ascending time; an empty curve evaluates to 0.
    std::vector<glm::vec2> keys;

    /// The straight line from (0, from) to (1, to).
    static LinearCurve line(float from, float to) { return {{{0.0f, from}, {1.0f, to}}}; }

    float evaluate(float time) const {
        if (keys.empty()) return 0.0f;
        if (time <= keys.front().x) return keys.front().y;
        if (time >= keys.back().x) return keys.back().y;
        for (std::size_t i = 1; i < keys.size(); ++i) {
            const glm::vec2 a = keys[i - 1];
            const glm::vec2 b = keys[i];
            if (time <= b.x) {
                const float span = b.x - a.x;
                return span > 0.0f ? a.y + (b.y - a.y) * (time - a.x) / span : b.y;
            }
        }
        return keys.back().y;
    }
};

template <>
struct engine::FieldCodec<LinearCurve> {
    static Result<void> decode(const Json& j, LinearCurve& out, DecodeContext&) {
        ValidateContext none;
        if (auto r = validate(j, none); !r) return r;
        out.keys.clear();
        for (const auto& key : j) out.keys.emplace_back(key[0].get<float>(), key[1].get<float>());
        return {};
    }
    static Result<void> validate(const Json& j, ValidateContext&) {
        if (!j.is_array()) return makeError("expected a list of [time, value] keys, e.g. [[0, 60], [1, 80]]");
        float last = 0.0f;
        bool first = true;
        for (const auto& key : j) {
            if (!key.is_array() || key.size() != 2 || !key[0].is_number() || !key[1].is_number()) {
                return makeError("each curve key is [time, value], two numbers");
            }
            const float t = key[0].get<float>();
            if (!first && t < last) return makeError("curve keys must be in ascending time");
            last = t;
            first = false;
        }
        return {};
    }
};
