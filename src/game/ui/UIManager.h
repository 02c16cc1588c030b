#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/tween/Tween.h"
#include "game/core/MatchOutcome.h"
#include "game/core/Singleton.h"
#include "game/ui/UnlockConfirm.h"

namespace engine {
class Button;
class Image;
class InputField;
class Joystick;
class Slider;
class Text;
class Transform;
}  // namespace engine

namespace game {

class Character;
class GameManager;
class Mob;
class SliceableObject;
struct PlayerCommands;

/// The scene's user-interface manager: the timer text, coin texts, overhead bars and damage
/// numbers, the damage vignette, the outcome panels, and the name and card screens. It sits on
/// the presentation floor and decides nothing: fighters and props never call it; it hears them
/// and the match through MatchEvents (bars on creation, numbers and the vignette on hits, coin
/// and timer texts, outcome panels, cards bought and chosen, the name), and what the player
/// presses on its screens goes into the scene's CommandRecord for the match to act on.
class UIManager : public Singleton<UIManager> {
 public:
  static const char* TypeName() { return "UIManager"; }

  // Match-facing half.
  engine::Ref<engine::Joystick> joystick;
  engine::Ref<engine::Transform> worldCanvas;
  engine::Template characterUiPrefab;
  engine::Template mobUiPrefab;
  engine::Template sliceableUiPrefab;
  engine::Template damageUiPrefab;
  engine::Ref<engine::Image> damageVignette;
  std::vector<engine::Ref<engine::GameObject>> conditionPanels;  ///< 0: lose panel, 1: win panel.
  engine::Ref<engine::Text> timerText;
  engine::Ref<engine::Text> coinText;
  engine::Ref<engine::Text> unlockCostText;

  // Name entry and hero cards.
  engine::Ref<engine::Text> nameText;               ///< Shows the stored player name.
  engine::Ref<engine::InputField> nameInputField;   ///< Where a new name is typed (its limit cuts it).
  engine::Ref<engine::Button> openCharacterButton;  ///< Buys one random locked card, on a second press (PressUnlock).
  engine::Ref<engine::Transform> scrollViewContentCharacter;  ///< Parent of the cards, in card order.
  std::vector<engine::Template> characterCardPrefabs;         ///< Element i builds card i.
  engine::Template emptyCardPrefab;                           ///< The slot shown for a locked card.
  engine::Ref<engine::Text> propertyCountText;                ///< "unlocked/cards", e.g. "3/8".
  std::vector<engine::Ref<Character>> characters;  ///< One entry per card (GameManager.cardCount of them).

  void Awake() override;
  void Update() override;

  void UpdateCoinText();
  void SpawnCharacterUi(Character& character);
  void SpawnMobUi(Mob& mob);
  void SpawnSliceableUi(SliceableObject& sliceableObject);
  void SpawnDamageUi(engine::Transform& damageObject, int damage);
  void DamageVignette();
  /// The next-match button: asks the match for the next one.
  void NextLevel();

  /// Shows the match's player name (the stored "PlayerName" or the default).
  void InitPlayerName();
  /// The name field's confirmation: hands the typed name to the match (which ignores an empty one).
  void SavePlayerName();
  /// Builds the card row from the match's cards and wires the unlock button.
  void InitCharacterSelection();
  /// What a press of the unlock button does: the first press asks again (the button reads
  /// "SURE?" for UnlockConfirm::kSeconds of real time), a second one within that time asks the
  /// match to buy; a press anywhere else in between takes the question back.
  void PressUnlock();
  /// Whether the unlock button is waiting for its second press.
  [[nodiscard]] bool unlockAsking() const { return _unlockConfirm.asking(); }
  /// A card's press: asks the match to choose card `index`.
  void SelectCard(int index);
  /// The match's card flags and choice, as shown.
  [[nodiscard]] const std::vector<bool>& unlockedCharacters() const;
  [[nodiscard]] int selectedCardIndex() const;
  /// Rebuilds the row (cards for unlocked flags, empty slots otherwise, in card order), sets
  /// the count and pulses card `unlockedIndex` once (scale 1 to 1.05 and back in 0.6 s).
  void UpdateScrollViewWithAnimations(int unlockedIndex);
  /// Shows a card's highlight, its first child.
  void HighlightCard(engine::GameObject& card);

  /// Shows the match clock's full time and follows the clock from then on.
  void InitTimer();
  /// Hides the world canvas (bars, numbers) until the match starts.
  void InitWorldBars();
  void UpdateTimerDisplay(float secondsLeft);

  /// The match's outcome once one was delivered.
  [[nodiscard]] const std::optional<OutcomeRecord>& outcome() const;

 private:
  [[nodiscard]] GameManager& Match() const;
  void SubscribeToMatch();
  void ShowOutcomePanel(const OutcomeRecord& outcome);
  void CardUnlocked(int index);
  void CardChosen(int index);
  void PlayerNamed(const std::string& name);
  /// Where this HUD's presses go: the scene's record, unless a replay fills it.
  [[nodiscard]] PlayerCommands* Commands() const;

  mutable engine::Ref<GameManager> _match;
  engine::TweenHandle _vignetteTween;
  float _vignetteRestAlpha = 0.0f;
  UnlockConfirm _unlockConfirm;
};

}  // namespace game
