#include "platform/vehicle/model/Tyre.h"

#include <algorithm>
#include <cmath>

namespace vehicle {

namespace {
constexpr float kDegToRad = 3.14159265f / 180.0f;
}

float frictionShape(float s, float slideRatio, float slidingSlip, float* slope) {
    if (s <= 1.0f) {
        *slope = 2.0f - 2.0f * s;
        return s * (2.0f - s);
    }
    const float span = std::max(slidingSlip - 1.0f, 1e-3f);
    const float t = (s - 1.0f) / span;
    if (t >= 1.0f) {
        *slope = 0.0f;
        return slideRatio;
    }
    // Smoothstep from the peak down to the sliding value.
    const float smooth = t * t * (3.0f - 2.0f * t);
    *slope = -(1.0f - slideRatio) * 6.0f * t * (1.0f - t) / span;
    return 1.0f - (1.0f - slideRatio) * smooth;
}

TyreForce tyreForce(const TyreSettings& settings, float slipRatio, float slipAngle, float load) {
    TyreForce out;
    if (load <= 0.0f) return out;
    const float kPeak = settings.longitudinalPeakSlip;
    const float aPeak = settings.lateralPeakSlip * kDegToRad;
    const float kn = slipRatio / kPeak;
    const float an = slipAngle / aPeak;
    const float s = std::sqrt(kn * kn + an * an);
    const float muX = settings.longitudinalFriction;
    const float muY = settings.lateralFriction;
    if (s < 1e-6f) {
        // Both curves start with slope 2 (in normalised units).
        out.dLongitudinal = load * muX * 2.0f / kPeak;
        out.dLateral = load * muY * 2.0f / aPeak;
        return out;
    }
    float slope = 0.0f;
    const float shapeX = frictionShape(s, settings.slidingFriction / muX, settings.slidingSlip, &slope);
    float slopeY = 0.0f;
    const float shapeY = frictionShape(s, settings.slidingFriction / muY, settings.slidingSlip, &slopeY);
    // Direction: by the normalised slips while the tyre grips, turning to the direction the
    // contact actually slides in (slip ratio against the slip angle's tangent) as it slides, so a
    // locked wheel pulls straight against its motion however it is steered.
    float dirX = kn / s;
    float dirY = an / s;
    const float sliding = std::clamp((s - 1.0f) / std::max(settings.slidingSlip - 1.0f, 1e-3f), 0.0f, 1.0f);
    if (sliding > 0.0f) {
        const float tanAngle = std::tan(slipAngle);
        const float physical = std::sqrt(slipRatio * slipRatio + tanAngle * tanAngle);
        if (physical > 1e-6f) {
            dirX += sliding * (slipRatio / physical - dirX);
            dirY += sliding * (tanAngle / physical - dirY);
            const float length = std::sqrt(dirX * dirX + dirY * dirY);
            dirX /= length;
            dirY /= length;
        }
    }
    out.longitudinal = load * muX * shapeX * dirX;
    out.lateral = load * muY * shapeY * dirY;
    // Partial derivatives of F = load mu shape(s) x / s along each normalised slip x.
    const float s2 = s * s;
    const float dX = load * muX * (slope * kn * kn / s2 + shapeX / s * an * an / s2);
    const float dY = load * muY * (slopeY * an * an / s2 + shapeY / s * kn * kn / s2);
    out.dLongitudinal = std::max(dX, 0.0f) / kPeak;
    out.dLateral = std::max(dY, 0.0f) / aPeak;
    return out;
}

}  // namespace vehicle
