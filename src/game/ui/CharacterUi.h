#pragma once

#include "engine/core/Object.h"
#include "game/ui/HealthBar.h"

namespace game {

class Character;

/// A character's overhead bar: health, name, level and experience. Hidden until the match
/// starts; while shown it follows its owner every frame and sizes itself from the owner's scale.
class CharacterUi : public HealthBar {
 public:
  engine::Ref<engine::Slider> xpBar;
  engine::Ref<engine::Text> xpText;
  engine::Ref<engine::Text> levelText;
  engine::Ref<engine::Text> playerNameText;

  /// Binds to `character`: hands itself over, subscribes, hides, shows the name.
  void Init(Character& character);
  void SetupPlayerName();
  void UpdateHealth();
  void UpdateLevelUI();
  void UpdateXpUI();
  void HandleMaxLevelReached() { _isMaxLevel = true; }

  void LateUpdate() override;
  void OnDestroy() override;

  [[nodiscard]] Character* owner() const { return _character.Get(); }
  [[nodiscard]] bool isMaxLevel() const { return _isMaxLevel; }

 private:
  engine::Ref<Character> _character;
  bool _isMaxLevel = false;
  int _healthSubscription = 0;
  int _maxLevelSubscription = 0;
};

}  // namespace game
