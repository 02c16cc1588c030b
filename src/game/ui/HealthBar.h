#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/tween/Tween.h"

namespace engine {
class Slider;
class Text;
}  // namespace engine

namespace game {

class HealthData;

/// What the three overhead bars share: a red health fill, a slower white fill behind it and a
/// "current/max" text. Each refresh kills the bar's own running health tweens (tagged "HW"
/// and the bar object's instance number) before gliding both fills to the new fraction; a
/// refresh of a living owner whose fills already rest on that fraction only sets the text.
/// A refresh towards the fraction the running glides already head for starts those two over
/// in place, which is the same as killing and remaking them without the churn.
class HealthBar : public engine::Component {
 public:
  engine::Ref<engine::Slider> healthBar;       ///< Red fill: the health fraction, reached in 0.3 s.
  engine::Ref<engine::Slider> healthBarWhite;  ///< White fill behind it, reached in 0.5 s.
  engine::Ref<engine::Text> healthText;        ///< "75/100"; health below zero reads 0, above the maximum as it is.

  /// The text of a bar: "current/max", with a current below zero shown as 0 (the record keeps it).
  [[nodiscard]] static std::string HealthLabel(int current, int max);
  /// The tween id of this bar's health fills.
  [[nodiscard]] std::string TweenId() const;

 protected:
  /// Refreshes the fills and text from `health`; the bar hides itself when the red fill's
  /// tween completes with the health at 0 or below.
  void UpdateHealthFrom(const HealthData& health, const engine::LifeToken& ownerToken);

 private:
  /// Both fills rest on `fraction`, the last one they were sent to.
  [[nodiscard]] bool Settled(float fraction) const;

  /// Puts "current/max" on the text, building it only when the numbers changed.
  void ShowHealth(const HealthData& health);
  /// Starts the running glides over towards the same fraction for the same owner; false
  /// when they cannot stand in for fresh ones.
  [[nodiscard]] bool RestartGlides(const HealthData& health, const engine::LifeToken& ownerToken);

  float _target = 0.0f;
  bool _hasTarget = false;
  // The glides of the last refresh, and what the red one's completion looks at.
  engine::TweenHandle _redGlide;
  engine::TweenHandle _whiteGlide;
  const HealthData* _glideRecord = nullptr;
  const engine::Slider* _redSlider = nullptr;
  const engine::Slider* _whiteSlider = nullptr;
  // The label last shown and the numbers it was built from.
  std::string _shownLabel;
  int _shownCurrent = 0;
  int _shownMax = 0;
  engine::WeakLifeToken _glideOwner;
};

}  // namespace game
