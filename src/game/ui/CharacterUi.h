#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Object.h"
#include "game/ui/HealthBar.h"

namespace game {

class Character;

/// A character's overhead bar: health, name, level and experience. Hidden until the match
/// starts; while shown it follows its owner every frame and sizes itself from the owner's scale.
class CharacterUi : public HealthBar {
 public:
  engine::Ref<engine::Slider> xpBar;          ///< Experience into the level, 0 to 1 (1 at the top level).
  engine::Ref<engine::Text> xpText;           ///< "40/100", or "MAX" at the top level.
  engine::Ref<engine::Text> levelText;        ///< "Lvl 3".
  engine::Ref<engine::Text> playerNameText;   ///< The owner's characterName.

  /// Binds to `character`: hands itself over, subscribes, hides, shows the name.
  void Init(Character& character);
  /// Shows the owner's current characterName.
  void SetupPlayerName();
  /// Health text at once, both fills gliding to the health fraction (red 0.3 s, white 0.5 s).
  void UpdateHealth();
  /// "Lvl " and the owner's level.
  void UpdateLevelUI();
  /// "MAX" and a full bar once the top level was reported, else "current/needed" and their ratio.
  void UpdateXpUI();
  /// The owner reached the top level; never cleared.
  void HandleMaxLevelReached() { _isMaxLevel = true; }

  /// While shown: follows the owner, takes its scale less 1 on each axis, refreshes everything.
  void LateUpdate() override;
  /// Unsubscribes from the owner, if it still exists.
  void OnDestroy() override;

  /// The bound character, or nullptr once it is gone.
  [[nodiscard]] Character* owner() const { return _character.Get(); }
  /// True once the owner reported the top level.
  [[nodiscard]] bool isMaxLevel() const { return _isMaxLevel; }

 private:
  /// A label and the numbers it was built from.
  struct Label {
    std::string text;
    std::uint64_t key = 0;
    bool built = false;
  };
  /// Sets `text` to the label for `key`, built by `make` only when the key changed.
  template <class Make>
  static void ShowLabel(engine::Text* text, Label& label, std::uint64_t key, Make make);

  engine::Ref<Character> _character;
  bool _isMaxLevel = false;
  Label _levelLabel;
  Label _xpLabel;
  int _healthSubscription = 0;
  int _maxLevelSubscription = 0;
};

}  // namespace game
