#pragma once

#include "engine/core/Object.h"
#include "game/ui/HealthBar.h"

namespace engine {
class Text;
}

namespace game {

class Mob;

/// A mob's overhead bar: health and level. Hidden until its mob shows it at match start; while
/// shown it follows the mob every physics step.
class MobUi : public HealthBar {
 public:
  engine::Ref<engine::Text> levelText;

  /// Binds to `mob`: hides itself, hands itself over, subscribes and shows the level.
  void Init(Mob& mob);
  void UpdateHealth();
  /// "Lvl " and the mob's level; only at binding (a mob's level never changes).
  void UpdateLevelUI();

  void FixedUpdate() override;
  void OnDestroy() override;

  [[nodiscard]] Mob* owner() const { return _mob.Get(); }

 private:
  engine::Ref<Mob> _mob;
  int _healthSubscription = 0;
};

}  // namespace game
