#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Scene.h"
#include "engine/tween/Tween.h"
#include "game/core/Singleton.h"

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
class Mob;
class SliceableObject;

/// Why a match ended, for the event log.
enum class OutcomeReason { HeroDied, LastStanding, Timer };
const char* OutcomeReasonName(OutcomeReason reason);

/// The first outcome of a match, as it was paid.
struct OutcomeRecord {
  bool won = false;
  OutcomeReason reason = OutcomeReason::Timer;
  int coinsDelta = 0;
  int coinsAfter = 0;
  double gameTime = 0.0;
};

/// The scene's user-interface manager: the match timer and its verdict, win and lose, coin
/// texts, overhead bars and damage numbers, the damage vignette, the next match, and the
/// player name and hero cards.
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
  engine::Ref<engine::Text> nameText;
  engine::Ref<engine::InputField> nameInputField;
  std::string defaultPlayerName = "Player";
  engine::Ref<engine::Button> openCharacterButton;
  engine::Ref<engine::Transform> scrollViewContentCharacter;
  std::vector<engine::Template> characterCardPrefabs;
  engine::Template emptyCardPrefab;
  engine::Ref<engine::Text> propertyCountText;
  std::vector<engine::Ref<Character>> characters;  ///< One entry per card.
  std::vector<bool> unlockedCharacters;
  int selectedCardIndex = 0;

  void Awake() override;
  void Update() override;

  void UpdateCoinText();
  void SpawnCharacterUi(Character& character);
  void SpawnMobUi(Mob& mob);
  void SpawnSliceableUi(SliceableObject& sliceableObject);
  void SpawnDamageUi(engine::Transform& damageObject, int damage);
  void DamageVignette();
  /// Ends the match as won; ignored once the state is Menu.
  void Win(OutcomeReason reason = OutcomeReason::LastStanding);
  /// Ends the match as lost; ignored once the state is Menu.
  void Lose(OutcomeReason reason = OutcomeReason::HeroDied);
  /// Loads the arena scene (build index 1) for the next match.
  void NextLevel();

  void InitPlayerName();
  void SavePlayerName();
  void InitCharacterSelection();
  void OpenRandomCharacter();
  void SelectCard(int index);
  void LoadCharacterStates();
  void SaveCharacterStates();
  void UpdateScrollViewWithAnimations(int unlockedIndex);
  void HighlightCard(engine::GameObject& card);

  void InitTimer();
  void UpdateTimerDisplay();
  /// The routine of the match timer; ranks by total experience when it runs out.
  engine::Routine StartCountdown();

  /// The match's outcome once one was delivered.
  [[nodiscard]] const std::optional<OutcomeRecord>& outcome() const { return _outcome; }

 private:
  void Outcome(bool won, OutcomeReason reason);
  [[nodiscard]] bool AnyCardLocked() const;

  std::optional<OutcomeRecord> _outcome;
  engine::TweenHandle _vignetteTween;
  float _vignetteRestAlpha = 0.0f;
  bool _vignetteRestKnown = false;
};

}  // namespace game
