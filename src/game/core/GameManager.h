#pragma once

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "game/core/Singleton.h"

namespace engine {
class Preferences;
class PostProcessVolume;
class VirtualCamera;
}  // namespace engine

namespace game {

class Character;
class Mob;
class SliceableObject;

/// The arena's manager: tuning tables, registries of everything that fights, rival names,
/// spawn points, match state, the coin balance and the stored arena progress.
class GameManager : public Singleton<GameManager> {
 public:
  enum class GameState { Menu = 0, Gameplay = 1 };

  static const char* TypeName() { return "GameManager"; }

  GameState currentGameState = GameState::Menu;
  std::vector<engine::Ref<SliceableObject>> sliceableObjects;
  engine::Ref<Character> player;
  std::vector<engine::Ref<Character>> characters;
  std::vector<engine::Ref<Mob>> mobs;
  std::vector<int> Damages{10, 20, 30, 40, 50, 60, 70, 80, 90};
  std::vector<int> XpRequirements{0, 100, 250, 500, 800, 1200, 1700, 2300, 3000};
  float givinForce = 30.0f;
  float takenForce = 12.0f;
  int killExp = 0;
  float slowMotionScale = 0.5f;     ///< Time scale at the bottom of a slow-motion dip.
  float slowMotionDuration = 0.5f;  ///< Seconds (real time) of each half of the dip.
  std::string allNamesRaw = "Alex,Jamie,Morgan,Taylor,Jordan,Riley,Parker,Casey,Drew,Kai";
  int coinWinAmount = 0;
  int coinLoseAmount = 0;
  int coinCharUnlockAmount = 0;
  int coin = 0;
  engine::Event<> OnGameStarted;
  bool isGameStarted = false;
  // Camera rig and post-processing (set with the scene).
  engine::Ref<engine::VirtualCamera> virtualCameraGameplay;
  engine::Ref<engine::VirtualCamera> virtualCameraDeath;
  std::vector<engine::Ref<engine::VirtualCamera>> virtualCameraGameplayZooms;  ///< 0: near, 1: far.
  engine::Ref<engine::PostProcessVolume> postProcessVolume;

  void Awake() override;
  void Start() override;
  void Update() override;

  /// Starts the match: state Gameplay, OnGameStarted, isGameStarted. No guard against a second call.
  void StartGame();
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

  // Camera and screen effects.
  /// Eases the gameplay camera's offset towards near..far by the hero's progress (clamped),
  /// closing 5 × the scaled frame time of the gap (all of it for frames of 0.2 s or more).
  void SetCameraZoom();
  /// A 0.2 s, half-degree rotation shake of the gameplay camera; dropped while one runs.
  void CameraShake();
  /// Time scale down to slowMotionScale and back over 2 × slowMotionDuration of real time,
  /// the physics step scaled alike; dropped while a dip runs.
  void SlowMotion();
  /// The death camera looks at (and follows) `target` and goes live; then DeathSaturation.
  void SetDeathCamera(engine::Transform* target);
  /// Saturation to -100 over 0.8 s of game time; nothing restores it.
  void DeathSaturation();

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
  std::vector<engine::Ref<engine::VirtualCamera>> _virtualCameraGameplayTransposers;
  engine::Ref<engine::PostProcessVolume> colorAdjustments;
};

}  // namespace game
