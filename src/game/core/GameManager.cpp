#include "game/core/GameManager.h"

#include <algorithm>
#include <cctype>

#include "engine/core/Engine.h"
#include "engine/core/EventLog.h"
#include "engine/core/Log.h"
#include "engine/prefs/Preferences.h"
#include "game/ui/UIManager.h"

namespace game {
namespace {

std::string Trim(const std::string& s) {
  auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
  auto b = std::find_if_not(s.begin(), s.end(), isSpace);
  auto e = std::find_if_not(s.rbegin(), s.rend(), isSpace).base();
  return b < e ? std::string(b, e) : std::string();
}

}  // namespace

engine::Preferences& GameManager::Prefs() const { return scene().engine().preferences(); }

void GameManager::Awake() {
  scene().engine().targetFrameRate = 60;
  SingletonAwake();  // a duplicate still finishes its creation steps in this frame
  SetupNameList();
  LoadProgress();
  FindPlayerSpawnPoint();
  coin = Prefs().GetInt("Coin", 350);
  UpdateCoin(0);
}

void GameManager::SetupNameList() {
  _allNames.clear();
  std::size_t begin = 0;
  while (begin <= allNamesRaw.size()) {
    std::size_t comma = allNamesRaw.find(',', begin);
    std::size_t end = comma == std::string::npos ? allNamesRaw.size() : comma;
    // Empty pieces are dropped before trimming, so a piece of blanks stays as an empty name.
    if (end > begin) _allNames.push_back(Trim(allNamesRaw.substr(begin, end - begin)));
    if (comma == std::string::npos) break;
    begin = comma + 1;
  }
}

std::string GameManager::GetRandomAvailableName() {
  std::vector<const std::string*> available;
  for (const auto& name : _allNames) {
    if (std::find(_usedNames.begin(), _usedNames.end(), name) == _usedNames.end()) available.push_back(&name);
  }
  if (available.empty()) {
    engine::Log::Warning("No available names left!");
    return "Unknown";
  }
  std::string chosen = *available[static_cast<std::size_t>(random().Range(0, static_cast<int>(available.size())))];
  _usedNames.push_back(chosen);
  return chosen;
}

void GameManager::FindPlayerSpawnPoint() {
  engine::GameObject* parent = scene().FindWithTag("PlayerSpawnPoint");
  if (!parent) {
    engine::Log::Error("PlayerSpawnPoint tag'ine sahip obje bulunamadı!");
    return;
  }
  for (engine::Transform* child : parent->transform().children()) _spawnPoints.emplace_back(child);
}

glm::vec3 GameManager::GetRandomSpawnPoint() {
  if (_spawnPoints.empty()) {
    engine::Log::Warning("Tüm spawn noktaları kullanıldı!");
    return glm::vec3(0.0f);
  }
  int index = random().Range(0, static_cast<int>(_spawnPoints.size()));
  engine::Ref<engine::Transform> point = _spawnPoints[static_cast<std::size_t>(index)];
  _spawnPoints.erase(_spawnPoints.begin() + index);
  return point ? point->position() : glm::vec3(0.0f);
}

void GameManager::StartGame() {
  currentGameState = GameState::Gameplay;
  OnGameStarted.Invoke();
  isGameStarted = true;
  scene().events().Emit("match_started");
}

void GameManager::UpdateCoin(int amount) {
  coin += amount;
  Prefs().SetInt("Coin", coin);
  UIManager::Instance().UpdateCoinText();
}

void GameManager::OnLevelCompleted() {
  _levelCounter += 1;
  const int n = scene().engine().sceneCount();
  _sceneIndex = _sceneIndex + 1 < n ? _sceneIndex + 1 : 0;
  SaveProgress();
}

void GameManager::SaveProgress() {
  Prefs().SetInt(SceneIndexKey, _sceneIndex);
  Prefs().SetInt(LevelCounterKey, _levelCounter);
  Prefs().Save();
  scene().events().Emit("progress", engine::EventLog::Fields{{"arena_index", _sceneIndex},
                                                             {"level_counter", _levelCounter}});
}

void GameManager::LoadProgress() {
  _sceneIndex = Prefs().GetInt(SceneIndexKey, 0);
  _levelCounter = Prefs().GetInt(LevelCounterKey, 0);
}

void GameManager::ResetProgress() {
  Prefs().DeleteKey(SceneIndexKey);
  Prefs().DeleteKey(LevelCounterKey);
  Prefs().Save();
  _sceneIndex = 0;
  _levelCounter = 0;
}

}  // namespace game
