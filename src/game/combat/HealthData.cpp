#include "game/combat/HealthData.h"

#include <algorithm>
#include <cmath>

#include "engine/tween/TweenManager.h"

namespace game {

void HealthData::Heal(float amount) {
  if (healthTween.IsActive()) healthTween.Kill(false);  // stays where it is
  // Halves round to the even neighbour (the default floating-point rounding mode).
  const int rounded = static_cast<int>(std::nearbyint(amount));
  const int target = std::min(CurrentHealth + rounded, MaxHealth);
  if (!_tweens) {
    CurrentHealth = target;
    return;
  }
  healthTween = _tweens->To([this] { return CurrentHealth; }, [this](int v) { CurrentHealth = v; }, target, 0.05f)
                    .SetEase(engine::Ease::Linear)
                    .SetLink(_owner);
}

bool HealthData::IsHealing() const { return healthTween.IsActive(); }

void HealthData::StopHealing() {
  if (healthTween.IsActive()) healthTween.Kill(false);
}

}  // namespace game
