/*
 * Runs a match from its menu state to the outcome and carries coins and arena progress across
 * matches in the preferences store. Awake fills the name list, progress, spawn points and balance
 * that the other methods draw on. StartGame opens play, and EndMatch closes it by paying coins,
 * recording the verdict and passing through OnLevelCompleted to SaveProgress. Names and spawn
 * points are handed out from shrinking pools. Coin changes, outcomes and camera requests leave
 * through MatchEvents, while slow motion acts directly on the scene's clock.
 */
#include "game/core/GameManager.h"

#include <algorithm>
#include <cctype>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/EventLog.h"
#include "engine/core/Log.h"
#include "engine/core/SaturatingAdd.h"
#include "engine/prefs/Preferences.h"
#include "engine/core/Time.h"
#include "engine/tween/TweenManager.h"
#include "game/core/MatchEvents.h"

namespace game {
namespace {

// Taking unsigned char keeps bytes above 127 from reaching std::isspace as negative values, which
// is undefined. For a string of blanks b is the end and e the beginning, so the b < e test returns
// an empty string.
std::string Trim(const std::string& s) {
  auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
  auto b = std::find_if_not(s.begin(), s.end(), isSpace);
  auto e = std::find_if_not(s.rbegin(), s.rend(), isSpace).base();
  return b < e ? std::string(b, e) : std::string();
}

}  // namespace

const char* OutcomeReasonName(OutcomeReason reason) {
  switch (reason) {
    case OutcomeReason::HeroDied: return "hero_died";
    case OutcomeReason::LastStanding: return "last_standing";
    case OutcomeReason::Timer: return "timer";
    case OutcomeReason::GaveUp: return "gave_up";
  }
  return "timer";
}

engine::Preferences& GameManager::Prefs() const { return scene().engine().preferences(); }

MatchEvents& GameManager::events() const { return scene().GetSystem<MatchEvents>(); }

void GameManager::Awake() {
  scene().engine().targetFrameRate = 60;
  SingletonAwake();  // a duplicate still finishes its creation steps in this frame
  SetupNameList();
  LoadProgress();
  FindPlayerSpawnPoint();
  coin = Prefs().GetInt("Coin", 350);
  // Adding 0 leaves the balance alone but writes the starting 350 to the store on a first run and
  // raises OnCoinsChanged with the loaded value.
  UpdateCoin(0);
}

void GameManager::SetupNameList() {
  _allNames.clear();
  std::size_t begin = 0;
  // The test is <= because a trailing comma leaves begin equal to the size; that last empty piece
  // is dropped and the loop breaks. "Alex,,Kai" gives "Alex" and "Kai".
  while (begin <= allNamesRaw.size()) {
    std::size_t comma = allNamesRaw.find(',', begin);
    std::size_t end = comma == std::string::npos ? allNamesRaw.size() : comma;
    // Empty pieces are dropped before trimming, so a piece of blanks stays as an empty name.
    if (end > begin) _allNames.push_back(Trim(allNamesRaw.substr(begin, end - begin)));
    if (comma == std::string::npos) break;
    begin = comma + 1;
  }
}

// Used names are matched by value, so a name listed twice is handed out once. "Unknown" is not
// recorded as used and can be returned repeatedly.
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
  // Copied before the erase, which would invalidate a reference into the vector. The slot is spent
  // even if the point no longer exists and the origin is returned.
  engine::Ref<engine::Transform> point = _spawnPoints[static_cast<std::size_t>(index)];
  _spawnPoints.erase(_spawnPoints.begin() + index);
  return point ? point->position() : glm::vec3(0.0f);
}

void GameManager::StartGame() {
  currentGameState = GameState::Gameplay;
  // Subscribers run with the state already Gameplay but isGameStarted still false, and before the
  // match_started line is written.
  OnGameStarted.Invoke();
  isGameStarted = true;
  scene().events().Emit("match_started");
}

void GameManager::UpdateCoin(int amount) {
  coin = engine::SaturatingAdd(coin, amount);
  Prefs().SetInt("Coin", coin);
  events().OnCoinsChanged.Invoke(coin);
}

void GameManager::EndMatch(bool won, OutcomeReason reason) {
  if (currentGameState == GameState::Menu) return;
  // Changed before anything is raised, so a second death, or a subscriber calling EndMatch again,
  // stops at the check above and cannot pay twice.
  currentGameState = GameState::Menu;
  const int coins = won ? coinWinAmount : coinLoseAmount;
  UpdateCoin(coins);
  // Built after the payout, so it holds the new balance, and stored before OnOutcome so that
  // subscribers can already read outcome().
  _outcome = OutcomeRecord{won, reason, coins, coin, time().time()};
  events().OnOutcome.Invoke(*_outcome);
  scene().events().Emit("outcome", engine::EventLog::Fields{{"result", won ? "win" : "lose"},
                                                            {"reason", OutcomeReasonName(reason)},
                                                            {"coins_delta", coins},
                                                            {"coins_after", coin}});
  // The Save reached from here also flushes the coins that UpdateCoin only set.
  OnLevelCompleted();
  scene().events().Flush();
}

void GameManager::OnLevelCompleted() {
  _levelCounter = engine::SaturatingAdd(_levelCounter, 1);
  // Compared without adding, so a stored index at the top of the int range wraps to the first arena.
  const int n = scene().engine().sceneCount();
  // With four scenes, index 2 moves to 3, and 3 returns to 0.
  _sceneIndex = _sceneIndex < n - 1 ? _sceneIndex + 1 : 0;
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

void GameManager::CameraShake() { events().OnCameraShake.Invoke(); }

void GameManager::SetDeathCamera(engine::Transform* target) { events().OnDeathCamera.Invoke(target); }

void GameManager::DeathSaturation() { events().OnDeathSaturation.Invoke(); }

void GameManager::SlowMotion() {
  engine::TweenManager& tweens = scene().tweens();
  // A second dip begun halfway would take the lowered scale as its starting point and return there
  // instead of to full speed.
  if (tweens.IsTweening("SlowMotion")) return;
  engine::Time* clock = &time();
  engine::EventLog* log = &scene().events();
  log->Emit("slow_motion", engine::EventLog::Fields{{"state", "start"}});
  // Two yoyo loops go down and back: from scale 1 with the defaults, 0.5 s to 0.5 and 0.5 s up
  // again. SetUpdate(true) runs the tween on real time, otherwise the dip would slow itself.
  tweens.To([clock] { return clock->timeScale(); }, [clock](float s) { clock->SetTimeScale(s); }, slowMotionScale, slowMotionDuration)
      .SetEase(engine::Ease::InOutQuad)
      .SetLoops(2, engine::LoopType::Yoyo)
      .SetUpdate(true)
      .SetId("SlowMotion")
      .OnUpdate([clock] { clock->SetFixedDeltaTime(clock->timeScale() * 0.02f); })
      .OnComplete([log] { log->Emit("slow_motion", engine::EventLog::Fields{{"state", "end"}}); })
      .SetLink(lifeToken());
}

// Clears only arena progress; coins, cards and the name stay stored. The zeros match what
// LoadProgress reads when the keys are absent.
void GameManager::ResetProgress() {
  Prefs().DeleteKey(SceneIndexKey);
  Prefs().DeleteKey(LevelCounterKey);
  Prefs().Save();
  _sceneIndex = 0;
  _levelCounter = 0;
}

}  // namespace game
