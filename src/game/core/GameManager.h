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
  float slowMotionScale = 0.5f;
  float slowMotionDuration = 0.5f;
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
  void SetCameraZoom();
  void CameraShake();
  void SlowMotion();
  void SetDeathCamera(engine::Transform* target);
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
