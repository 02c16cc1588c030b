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

/// The scene's user-interface manager: the match timer and its verdict, win and lose, coin
/// texts, overhead bars and damage numbers, the damage vignette, the next match, and the
/// player name and hero cards. It sits on the presentation floor: fighters and props never
/// call it; it hears them through MatchEvents (bars on creation, numbers and the vignette on
/// hits, coin texts and outcome panels), and it writes the joystick into the hero's input.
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
  int countdownSeconds = 60;
  float currentTime = 0.0f;
  engine::Ref<engine::Text> coinText;
  engine::Ref<engine::Text> unlockCostText;

  // Name entry and hero cards.
  engine::Ref<engine::Text> nameText;               ///< Shows the stored player name.
  engine::Ref<engine::InputField> nameInputField;   ///< Where a new name is typed (its limit cuts it).
  std::string defaultPlayerName = "Player";         ///< The name while none is stored.
  engine::Ref<engine::Button> openCharacterButton;  ///< Buys one random locked card, on a second press (PressUnlock).
  engine::Ref<engine::Transform> scrollViewContentCharacter;  ///< Parent of the cards, in card order.
  std::vector<engine::Template> characterCardPrefabs;         ///< Element i builds card i.
  engine::Template emptyCardPrefab;                           ///< The slot shown for a locked card.
  engine::Ref<engine::Text> propertyCountText;                ///< "unlocked/cards", e.g. "3/8".
  std::vector<engine::Ref<Character>> characters;  ///< One entry per card; its size is the card count.
  std::vector<bool> unlockedCharacters;            ///< One flag per card, loaded at creation.
  int selectedCardIndex = 0;                       ///< The chosen card.

  void Awake() override;
  void Update() override;

  void UpdateCoinText();
  void SpawnCharacterUi(Character& character);
  void SpawnMobUi(Mob& mob);
  void SpawnSliceableUi(SliceableObject& sliceableObject);
  void SpawnDamageUi(engine::Transform& damageObject, int damage);
  void DamageVignette();
  /// Ends the match as won (GameManager.EndMatch pays and stores it); ignored once the state is Menu.
  void Win(OutcomeReason reason = OutcomeReason::LastStanding);
  /// Ends the match as lost (GameManager.EndMatch pays and stores it); ignored once the state is Menu.
  void Lose(OutcomeReason reason = OutcomeReason::HeroDied);
  /// Loads the arena scene (build index 1) for the next match.
  void NextLevel();

  /// Shows the stored "PlayerName" (or defaultPlayerName) and gives it to the hero.
  void InitPlayerName();
  /// Stores the typed name as typed (spaces too) and flushes; an empty field changes nothing.
  void SavePlayerName();
  /// Loads the card flags and the choice (a first start unlocks and picks card 0; a stored
  /// choice of a locked or missing card falls back to card 0) and builds the card row.
  void InitCharacterSelection();
  /// What a press of the unlock button does: the first press asks again (the button reads
  /// "SURE?" for UnlockConfirm::kSeconds of real time), a second one within that time buys
  /// (OpenRandomCharacter); a press anywhere else in between takes the question back.
  void PressUnlock();
  /// Whether the unlock button is waiting for its second press.
  [[nodiscard]] bool unlockAsking() const { return _unlockConfirm.asking(); }
  /// Unlocks one locked card, drawn uniformly, and charges coinCharUnlockAmount; with none
  /// left it only warns "All characters are already unlocked!".
  void OpenRandomCharacter();
  /// Chooses card `index` (an unlocked one): stores and flushes it, changes the hero's look,
  /// rebuilds the row with the highlight on it and pulses it.
  void SelectCard(int index);
  /// Flag i is true when "CharacterUnlocked_i" holds 1 (missing: true for card 0 only).
  void LoadCharacterStates();
  /// Writes every "CharacterUnlocked_i" as 1 or 0, without flushing.
  void SaveCharacterStates();
  /// Rebuilds the row (cards for unlocked flags, empty slots otherwise, in card order), sets
  /// the count and pulses card `unlockedIndex` once (scale 1 to 1.05 and back in 0.6 s).
  void UpdateScrollViewWithAnimations(int unlockedIndex);
  /// Shows a card's highlight, its first child.
  void HighlightCard(engine::GameObject& card);

  /// Shows the full time and starts the countdown when GameManager.StartGame runs.
  void InitTimer();
  /// Hides the world canvas (bars, numbers) until the match starts.
  void InitWorldBars();
  void UpdateTimerDisplay();
  /// The routine of the match timer; ranks by total experience when it runs out, and stops
  /// (its display frozen) once the match has an outcome.
  engine::Routine StartCountdown();

  /// The match's outcome once one was delivered.
  [[nodiscard]] const std::optional<OutcomeRecord>& outcome() const;

 private:
  [[nodiscard]] GameManager& Match() const;
  void SubscribeToMatch();
  void ShowOutcomePanel(const OutcomeRecord& outcome);
  [[nodiscard]] bool AnyCardLocked() const;

  mutable engine::Ref<GameManager> _match;
  engine::TweenHandle _vignetteTween;
  float _vignetteRestAlpha = 0.0f;
  bool _countdownStarted = false;  ///< The countdown runs once per scene, from the first StartGame.
  UnlockConfirm _unlockConfirm;
};

}  // namespace game
