#include "game/core/GameManager.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/EventLog.h"
#include "engine/core/Log.h"
#include "engine/core/SaturatingAdd.h"
#include "engine/prefs/Preferences.h"
#include "engine/core/Time.h"
#include "engine/tween/TweenManager.h"
#include "game/combat/CharacterLevelData.h"
#include "game/combat/ICharacter.h"
#include "game/core/CommandRecord.h"
#include "game/core/MatchEvents.h"

namespace game {
namespace {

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
  UpdateCoin(0);
  currentTime = static_cast<float>(countdownSeconds);
  _cards.Load(Prefs(), cardCount);
  _playerName = HeroCards::StoredName(Prefs(), defaultPlayerName);
  // Commands act between frames, where a press always acted: a frame begins with what was done.
  scene().engine().OnFrameBegins.Subscribe([this] { TakeCommands(); }, lifeToken());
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
  // The menu shows the full time; the clock starts with the match, so time spent picking a
  // name or a hero never shortens (or cancels) the match's time limit.
  if (!_countdownStarted) {
    _countdownStarted = true;
    StartCoroutine(StartCountdown());
  }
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
  currentGameState = GameState::Menu;
  const int coins = won ? coinWinAmount : coinLoseAmount;
  UpdateCoin(coins);
  _outcome = OutcomeRecord{won, reason, coins, coin, time().time()};
  events().OnOutcome.Invoke(*_outcome);
  scene().events().Emit("outcome", engine::EventLog::Fields{{"result", won ? "win" : "lose"},
                                                            {"reason", OutcomeReasonName(reason)},
                                                            {"coins_delta", coins},
                                                            {"coins_after", coin}});
  OnLevelCompleted();
  scene().events().Flush();
}

void GameManager::FighterDown(bool hero) {
  if (hero) {
    EndMatch(false, OutcomeReason::HeroDied);
  } else if (characters.size() == 1) {
    EndMatch(true, OutcomeReason::LastStanding);
  }
}

engine::Routine GameManager::StartCountdown() {
  while (currentTime > 0.0f) {
    co_await engine::WaitForSeconds{1.0f};
    // The clock stops at the outcome: the outcome screen keeps the time the match ended at.
    if (outcome()) co_return;
    currentTime -= 1.0f;
    events().OnClockChanged.Invoke(currentTime);
  }
  currentTime = 0.0f;
  events().OnClockChanged.Invoke(currentTime);
  engine::Log::Info("Countdown Complete!");

  std::vector<engine::Ref<Character>> ranking;
  for (auto& c : characters) {
    if (c) ranking.push_back(c);
  }
  if (ranking.empty()) co_return;  // the match has already ended: nobody is left to rank
  std::stable_sort(ranking.begin(), ranking.end(), [](const engine::Ref<Character>& a, const engine::Ref<Character>& b) {
    return AsFighter(*a).LevelData().XpProgressToLastLevel() > AsFighter(*b).LevelData().XpProgressToLastLevel();
  });
  EndMatch(ranking.front() == player, OutcomeReason::Timer);
}

// --- Commands -------------------------------------------------------------------------------

void GameManager::TakeCommands() { Apply(scene().GetSystem<CommandRecord>().Take()); }

void GameManager::Apply(const PlayerCommands& commands) {
  if (commands.play) Play();
  if (commands.giveUp) GiveUp();
  if (commands.unlock) UnlockCard();
  if (commands.chooseCard >= 0) ChooseCard(commands.chooseCard);
  if (commands.name) RenamePlayer(*commands.name);
  if (commands.nextMatch) NextMatch();
}

bool GameManager::Play() {
  if (isGameStarted) return false;  // one press starts one match
  events().OnMatchStarting.Invoke();
  StartGame();
  return true;
}

bool GameManager::GiveUp() {
  if (currentGameState != GameState::Gameplay) return false;
  EndMatch(false, OutcomeReason::GaveUp);
  return true;
}

std::optional<int> GameManager::UnlockCard() {
  if (!_cards.AnyLocked()) {
    engine::Log::Warning("All characters are already unlocked!");
    return std::nullopt;
  }
  if (coin < coinCharUnlockAmount) {
    engine::Log::Warning("Not enough coins to unlock a character.");
    return std::nullopt;
  }
  const std::optional<int> index = _cards.UnlockRandom(Prefs(), random());
  if (!index) return std::nullopt;
  UpdateCoin(-coinCharUnlockAmount);
  events().OnCardUnlocked.Invoke(*index);
  scene().events().Emit("card", engine::EventLog::Fields{{"action", "unlocked"}, {"index", *index}, {"coins_after", coin}});
  // Coins and card reach the file together, at once: a phone may close the page any moment, and
  // a purchase that comes back unbought (or coins spent on nothing) is lost progress.
  Prefs().Save();
  return index;
}

bool GameManager::ChooseCard(int index) {
  if (!_cards.Choose(Prefs(), index)) {
    engine::Log::Warning("Card " + std::to_string(index) + " cannot be chosen: it is locked or missing.");
    return false;
  }
  events().OnCardChosen.Invoke(index);
  engine::Log::Info("Selected Card Index: " + std::to_string(index));
  scene().events().Emit("card", engine::EventLog::Fields{{"action", "selected"}, {"index", index}, {"coins_after", coin}});
  return true;
}

bool GameManager::RenamePlayer(const std::string& typed) {
  const std::string name = HeroCards::Limited(typed);
  if (name.empty()) return false;
  Prefs().SetString("PlayerName", name);
  Prefs().Save();
  _playerName = name;
  engine::Log::Info("Player name saved as: " + name);
  events().OnPlayerNamed.Invoke(name);
  return true;
}

void GameManager::NextMatch() { scene().engine().LoadScene(1); }

void GameManager::OnLevelCompleted() {
  _levelCounter = engine::SaturatingAdd(_levelCounter, 1);
  // Compared without adding, so a stored index at the top of the int range wraps to the first arena.
  const int n = scene().engine().sceneCount();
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
  if (tweens.IsTweening("SlowMotion")) return;
  engine::Time* clock = &time();
  engine::EventLog* log = &scene().events();
  log->Emit("slow_motion", engine::EventLog::Fields{{"state", "start"}});
  tweens.To([clock] { return clock->timeScale(); }, [clock](float s) { clock->SetTimeScale(s); }, slowMotionScale, slowMotionDuration)
      .SetEase(engine::Ease::InOutQuad)
      .SetLoops(2, engine::LoopType::Yoyo)
      .SetUpdate(true)
      .SetId("SlowMotion")
      .OnUpdate([clock] { clock->SetFixedDeltaTime(clock->timeScale() * 0.02f); })
      .OnComplete([log] { log->Emit("slow_motion", engine::EventLog::Fields{{"state", "end"}}); })
      .SetLink(lifeToken());
}

void GameManager::ResetProgress() {
  Prefs().DeleteKey(SceneIndexKey);
  Prefs().DeleteKey(LevelCounterKey);
  Prefs().Save();
  _sceneIndex = 0;
  _levelCounter = 0;
}

}  // namespace game
