#pragma once

#include "engine/core/Object.h"
#include "game/ui/HealthBar.h"

namespace engine {
class Image;
class Text;
}

namespace game {

class Mob;

/// A mob's overhead bar: health and level. Hidden until its mob shows it at match start; while
/// shown it follows the mob every physics step. A mob above the hero's level reads as a danger:
/// its level badge turns red and a skull shows beside it, until the hero catches up.
class MobUi : public HealthBar {
 public:
  engine::Ref<engine::Text> levelText;
  engine::Ref<engine::Image> levelBadge;            ///< The badge behind the level; its colour tells the danger.
  engine::Ref<engine::GameObject> dangerMark;       ///< The skull beside the badge, shown only for a danger.

  /// A mob outclasses a hero of a lower level: one hit of its pack's worth is more than a newcomer takes.
  [[nodiscard]] static bool Outclasses(int mobLevel, int heroLevel) { return mobLevel > heroLevel; }

  /// Binds to `mob`: hides itself, hands itself over, subscribes and shows the level.
  void Init(Mob& mob);
  void UpdateHealth();
  /// "Lvl " and the mob's level; only at binding (a mob's level never changes).
  void UpdateLevelUI();
  /// Red badge and skull while the mob outclasses the scene's hero, the calm badge otherwise;
  /// changes the widgets only when the verdict changes.
  void UpdateDanger();
  /// Whether the bar shows its mob as a danger to the hero right now.
  [[nodiscard]] bool showsDanger() const { return _danger; }

  void FixedUpdate() override;
  void OnDestroy() override;

  [[nodiscard]] Mob* owner() const { return _mob.Get(); }

 private:
  engine::Ref<Mob> _mob;
  int _healthSubscription = 0;
  bool _danger = false;
  bool _dangerShown = false;  ///< The widgets have been set once (the template's look is neither).
};

}  // namespace game
