#pragma once

#include <span>
#include <string_view>

namespace engine {

/// Easing curves: each maps linear progress t in [0, 1] to eased progress, 0 at t = 0 and
/// 1 at t = 1. Back and Elastic overshoot past 1 (or dip below 0) in between.
enum class Ease {
  Linear,
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InExpo,
  OutExpo,
  InOutExpo,
  InBack,
  OutBack,
  InOutBack,
  InElastic,
  OutElastic,
  InOutElastic,
  InBounce,
  OutBounce,
  InOutBounce,
};

/// Eased progress for linear progress t; t is clamped to [0, 1], and both ends are exact.
float Evaluate(Ease ease, float t);

/// Every ease in declaration order (for editor combos and tests).
std::span<const Ease> AllEases();

/// The ease's enumerator name ("OutQuad"); "?" for a value outside the enum.
std::string_view EaseName(Ease ease);

}  // namespace engine
