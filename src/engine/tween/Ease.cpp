/*
 * Maps linear progress to eased progress with one closed formula per curve, and lists and names
 * the curves. Evaluate settles everything outside the open range (0, 1) first, so the formulas
 * only see values strictly between the ends. The three bounce curves share OutBounce, mirrored or
 * halved as needed. Nothing here keeps state between calls.
 */
#include "engine/tween/Ease.h"

#include <array>
#include <cmath>
#include <numbers>

namespace engine {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
// The usual overshoot of the Back family: about 10 % past the target.
constexpr float kBack = 1.70158f;
// About 2.595, larger than kBack; InOutBack uses it in both halves.
constexpr float kBackInOut = kBack * 1.525f;

// Four parabolas of equal steepness. The first reaches 1 at t = 1 / 2.75, since 7.5625 / 2.75² =
// 1; each later one shifts t to its own centre and is lifted by its lowest value, so the arcs get
// shallower.
float OutBounce(float t) {
  constexpr float n = 7.5625f;
  constexpr float d = 2.75f;
  if (t < 1.0f / d) return n * t * t;
  if (t < 2.0f / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  // At t = 1 the shifted t is 0.125 / 2.75, which adds 0.015625 to 0.984375 and lands on 1.
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

// Kept by hand in the enum's order; a new ease needs an entry here and a case in both switches
// below.
constexpr std::array kAll = {
    Ease::Linear,     Ease::InSine,     Ease::OutSine,      Ease::InOutSine, Ease::InQuad,
    Ease::OutQuad,    Ease::InOutQuad,  Ease::InCubic,      Ease::OutCubic,  Ease::InOutCubic,
    Ease::InQuart,    Ease::OutQuart,   Ease::InOutQuart,   Ease::InExpo,    Ease::OutExpo,
    Ease::InOutExpo,  Ease::InBack,     Ease::OutBack,      Ease::InOutBack, Ease::InElastic,
    Ease::OutElastic, Ease::InOutElastic, Ease::InBounce,   Ease::OutBounce, Ease::InOutBounce,
};

}  // namespace

// The first test is negated so that NaN, which fails every ordered comparison, also returns 0.
float Evaluate(Ease ease, float t) {
  // Exact ends matter: a finished tween must land on its value, and the formulas below
  // (Expo, Elastic) only approach 0 and 1.
  if (!(t > 0.0f)) return 0.0f;
  if (t >= 1.0f) return 1.0f;

  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InSine: return 1.0f - std::cos(t * kPi * 0.5f);
    case Ease::OutSine: return std::sin(t * kPi * 0.5f);
    case Ease::InOutSine: return -(std::cos(kPi * t) - 1.0f) * 0.5f;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1.0f - (1.0f - t) * (1.0f - t);
    case Ease::InOutQuad: {
      // The halves mirror each other about (0.5, 0.5): t = 0.25 gives 0.125, and t = 0.75 gives u
      // = 0.5 and 0.875.
      if (t < 0.5f) return 2.0f * t * t;
      const float u = -2.0f * t + 2.0f;
      return 1.0f - u * u * 0.5f;
    }
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: {
      const float u = 1.0f - t;
      return 1.0f - u * u * u;
    }
    case Ease::InOutCubic: {
      // The factor 4 makes this half end at 0.5 (4 * 0.125); the quartic needs 8 for the same
      // reason.
      if (t < 0.5f) return 4.0f * t * t * t;
      const float u = -2.0f * t + 2.0f;
      return 1.0f - u * u * u * 0.5f;
    }
    case Ease::InQuart: return t * t * t * t;
    case Ease::OutQuart: {
      const float u = 1.0f - t;
      return 1.0f - u * u * u * u;
    }
    case Ease::InOutQuart: {
      if (t < 0.5f) return 8.0f * t * t * t * t;
      const float u = -2.0f * t + 2.0f;
      return 1.0f - u * u * u * u * 0.5f;
    }
    case Ease::InExpo: return std::exp2(10.0f * t - 10.0f);
    case Ease::OutExpo: return 1.0f - std::exp2(-10.0f * t);
    case Ease::InOutExpo:
      if (t < 0.5f) return std::exp2(20.0f * t - 10.0f) * 0.5f;
      return (2.0f - std::exp2(-20.0f * t + 10.0f)) * 0.5f;
    // Dips below 0 early on: t = 0.5 gives about -0.088. OutBack mirrors this and gives about
    // 1.088.
    case Ease::InBack: return (kBack + 1.0f) * t * t * t - kBack * t * t;
    case Ease::OutBack: {
      const float u = t - 1.0f;
      return 1.0f + (kBack + 1.0f) * u * u * u + kBack * u * u;
    }
    case Ease::InOutBack: {
      if (t < 0.5f) {
        const float u = 2.0f * t;
        return u * u * ((kBackInOut + 1.0f) * u - kBackInOut) * 0.5f;
      }
      const float u = 2.0f * t - 2.0f;
      return (u * u * ((kBackInOut + 1.0f) * u + kBackInOut) + 2.0f) * 0.5f;
    }
    case Ease::InElastic: {
      constexpr float c = 2.0f * kPi / 3.0f;
      // One swing lasts 0.3 of the duration. The phase 10.75 puts the sine at -1 when t = 1, so
      // the curve meets 1 there.
      return -std::exp2(10.0f * t - 10.0f) * std::sin((t * 10.0f - 10.75f) * c);
    }
    case Ease::OutElastic: {
      constexpr float c = 2.0f * kPi / 3.0f;
      return std::exp2(-10.0f * t) * std::sin((t * 10.0f - 0.75f) * c) + 1.0f;
    }
    case Ease::InOutElastic: {
      constexpr float c = 2.0f * kPi / 4.5f;
      // At t = 0.5 the angle is -pi / 2 and s = -1, so both branches give 0.5 and join without a
      // jump.
      const float s = std::sin((20.0f * t - 11.125f) * c);
      if (t < 0.5f) return -(std::exp2(20.0f * t - 10.0f) * s) * 0.5f;
      return std::exp2(-20.0f * t + 10.0f) * s * 0.5f + 1.0f;
    }
    case Ease::InBounce: return 1.0f - OutBounce(1.0f - t);
    case Ease::OutBounce: return OutBounce(t);
    case Ease::InOutBounce:
      // Each half plays a whole bounce at double speed: t = 0.25 takes OutBounce(0.5) = 0.765625
      // and returns about 0.117.
      if (t < 0.5f) return (1.0f - OutBounce(1.0f - 2.0f * t)) * 0.5f;
      return (1.0f + OutBounce(2.0f * t - 1.0f)) * 0.5f;
  }
  // Reached only by a value outside the enum, which is then treated as linear.
  return t;
}

// The span points at a constant with static lifetime, so callers may keep it.
std::span<const Ease> AllEases() { return kAll; }

// With no default label, compilers can warn when a new enumerator has no case. The views refer to
// string literals and stay valid.
std::string_view EaseName(Ease ease) {
  switch (ease) {
    case Ease::Linear: return "Linear";
    case Ease::InSine: return "InSine";
    case Ease::OutSine: return "OutSine";
    case Ease::InOutSine: return "InOutSine";
    case Ease::InQuad: return "InQuad";
    case Ease::OutQuad: return "OutQuad";
    case Ease::InOutQuad: return "InOutQuad";
    case Ease::InCubic: return "InCubic";
    case Ease::OutCubic: return "OutCubic";
    case Ease::InOutCubic: return "InOutCubic";
    case Ease::InQuart: return "InQuart";
    case Ease::OutQuart: return "OutQuart";
    case Ease::InOutQuart: return "InOutQuart";
    case Ease::InExpo: return "InExpo";
    case Ease::OutExpo: return "OutExpo";
    case Ease::InOutExpo: return "InOutExpo";
    case Ease::InBack: return "InBack";
    case Ease::OutBack: return "OutBack";
    case Ease::InOutBack: return "InOutBack";
    case Ease::InElastic: return "InElastic";
    case Ease::OutElastic: return "OutElastic";
    case Ease::InOutElastic: return "InOutElastic";
    case Ease::InBounce: return "InBounce";
    case Ease::OutBounce: return "OutBounce";
    case Ease::InOutBounce: return "InOutBounce";
  }
  return "?";
}

}  // namespace engine
