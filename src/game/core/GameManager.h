#pragma once

#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/Transform.h"
#include "game/core/HeroCards.h"
#include "game/core/MatchOutcome.h"
#include "game/core/MatchTables.h"
#include "game/core/Registry.h"
#include "game/core/Singleton.h"

namespace engine {
class Preferences;
}  // namespace engine

namespace game {

class Character;
class Mob;
class SliceableObject;

class MatchEvents;
struct PlayerCommands;

/// The arena's manager, the match on the rules floor: tuning tables (MatchTables), registries
/// of everything that fights, rival names, spawn points, match state, the coin balance, the
/// verdict of a match and the stored arena progress, the match clock, the hero cards and the
/// player's name. It takes the scene's CommandRecord once a frame, as the frame begins, and
/// acts on what the player did (play, give up, buy or choose a card, rename, next match); the
/// screens only write commands and show this state. It includes nothing above the rules:
/// the HUD, the camera rig and the haptics hear about coins, outcomes and camera requests
/// through MatchEvents.
class GameManager : public Singleton<GameManager>, public MatchTables {
 public:
  enum class GameState { Menu = 0, Gameplay = 1 };

  static const char* TypeName() { return "GameManager"; }

  GameState currentGameState = GameState::Menu;
  std::vector<engine::Ref<SliceableObject>> sliceableObjects;
  engine::Ref<Character> player;
  Registry<Character> characters;
  Registry<Mob> mobs;
  float slowMotionScale = 0.5f;     ///< Time scale at the bottom of a slow-motion dip.
  float slowMotionDuration = 0.5f;  ///< Seconds (real time) of each half of the dip.
  std::string allNamesRaw = "Alex,Jamie,Morgan,Taylor,Jordan,Riley,Parker,Casey,Drew,Kai";
  int coinWinAmount = 0;
  int coinLoseAmount = 0;
  int coinCharUnlockAmount = 0;
  int coin = 0;
  engine::Event<> OnGameStarted;
  bool isGameStarted = false;
  int countdownSeconds = 60;  ///< The match clock's full time.
  float currentTime = 0.0f;   ///< Seconds left on the match clock.
  int cardCount = 0;          ///< How many hero cards the game has (set before Awake).
  std::string defaultPlayerName = "Player";  ///< The name while none is stored.

  void Awake() override;

  /// Starts the match: state Gameplay, the clock (once per scene), OnGameStarted,
  /// isGameStarted. No guard against a second call (the play command has one).
  void StartGame();

  // The commands, as the rules take them from the record.
  /// Takes this frame's commands from the scene's CommandRecord and acts on them.
  void TakeCommands();
  /// Acts on one frame's commands, in a fixed order: play, give up, unlock, choose, name, next.
  void Apply(const PlayerCommands& commands);
  /// Starts the match from the menu; false when a match already started in this scene.
  bool Play();
  /// Ends a running match as lost, given up; false on the menu or after the outcome.
  bool GiveUp();
  /// Buys one random locked card for coinCharUnlockAmount; nothing without the coins or
  /// with every card unlocked (warned).
  std::optional<int> UnlockCard();
  /// Chooses an unlocked card; false for a card out of range or locked.
  bool ChooseCard(int index);
  /// Takes a typed name (cut to HeroCards::kMaxNameLength characters); false when empty.
  bool RenamePlayer(const std::string& typed);
  /// Loads the arena scene (build index 1) for the next match.
  void NextMatch();
  /// A fighter fell (its `death` line and rewards written): the hero's fall loses the match,
  /// the last rival's wins it.
  void FighterDown(bool hero);
  /// The match clock: counts down a second at a time in game time, stops at an outcome, and
  /// ranks by total experience when it runs out.
  engine::Routine StartCountdown();

  [[nodiscard]] const HeroCards& cards() const { return _cards; }
  [[nodiscard]] const std::string& playerName() const { return _playerName; }
  /// Adds `amount` (negative to spend) to the balance, stores it (no flush) and shows it.
  void UpdateCoin(int amount);
  /// A rival name not handed out yet, or "Unknown" (with a warning) when none is left.
  std::string GetRandomAvailableName();
  /// A spawn position not handed out yet, or the origin (with a warning) when none is left.
  glm::vec3 GetRandomSpawnPoint();
  /// Counts a finished match and advances the stored arena index (wrapping at the build size).
  void OnLevelCompleted();
  void SaveProgress();
  void LoadProgress();
  void ResetProgress();
  void SetupNameList();
  void FindPlayerSpawnPoint();

  // The verdict.
  /// Ends the match with the first outcome: state Menu, pays coinWinAmount or coinLoseAmount,
  /// raises OnOutcome (the panel), writes the `outcome` line, counts the match and stores the
  /// progress, then flushes the event log. Ignored once the state is Menu.
  void EndMatch(bool won, OutcomeReason reason);
  /// The match's outcome once one was delivered.
  [[nodiscard]] const std::optional<OutcomeRecord>& outcome() const { return _outcome; }

  // Camera and screen effects. Slow motion changes game time, so it lives here; the camera
  // effects are drawn by the presentation floor (CameraEffects), which these requests reach.
  /// A 0.2 s, half-degree rotation shake of the gameplay camera; dropped while one runs.
  void CameraShake();
  /// Time scale down to slowMotionScale and back over 2 × slowMotionDuration of real time,
  /// the physics step scaled alike; dropped while a dip runs.
  void SlowMotion();
  /// The death camera looks at (and follows) `target` and goes live; then DeathSaturation.
  void SetDeathCamera(engine::Transform* target);
  /// Saturation to -100 over 0.8 s of game time; nothing restores it.
  void DeathSaturation();
  /// The scene's match notifications (a scene system: it outlives every subscriber).
  [[nodiscard]] MatchEvents& events() const;

  [[nodiscard]] int sceneIndex() const { return _sceneIndex; }
  [[nodiscard]] int levelCounter() const { return _levelCounter; }
  [[nodiscard]] const std::vector<std::string>& allNames() const { return _allNames; }
  [[nodiscard]] std::size_t remainingSpawnPoints() const { return _spawnPoints.size(); }

 private:
  engine::Preferences& Prefs() const;

  std::vector<std::string> _allNames;
  std::vector<std::string> _usedNames;
  int _sceneIndex = 1;
  int _levelCounter = 0;
  static constexpr const char* SceneIndexKey = "ArenaIndex";
  static constexpr const char* LevelCounterKey = "LevelCounter";
  std::vector<engine::Ref<engine::Transform>> _spawnPoints;
  std::optional<OutcomeRecord> _outcome;
  HeroCards _cards;
  std::string _playerName;
  bool _countdownStarted = false;  ///< The clock runs once per scene, from the first StartGame.
};

}  // namespace game
