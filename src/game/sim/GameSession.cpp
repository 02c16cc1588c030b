#include "game/sim/GameSession.h"

#include <limits>

#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/prefs/Preferences.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"
#include "game/arena/ArenaBuilder.h"
#include "game/characters/Character.h"
#include "game/core/GameManager.h"
#include "game/core/Loading.h"
#include "game/sim/HeroAutopilot.h"
#include "game/ui/MenuFlow.h"

namespace game {

GameSession::GameSession(SessionOptions options) : _options(std::move(options)) {
  engine::EngineSettings settings;
  settings.seed = _options.seed;
  settings.preferencesPath = _options.preferencesPath;
  _engine = std::make_unique<engine::Engine>(settings);
  if (!_options.eventsPath.empty()) _engine->events().Open(_options.eventsPath);
  _engine->events().SetCapture(_options.captureEvents);
  // Progress values no build of the game writes (a text, a negative count) read as missing, one
  // key at a time, so the rest of the player's progress is kept.
  engine::Preferences& prefs = _engine->preferences();
  for (const char* key : {"Coin", "ArenaIndex", "LevelCounter"}) {
    prefs.RequireInt(key, 0, std::numeric_limits<int>::max());
  }
  const int loadingTime = _options.loadingTime;
  _engine->AddScene({"Loading", [loadingTime](engine::Scene& s) { BuildLoading(s, loadingTime); }});
  const ArenaData* arena = &_options.arena;
  const bool autopilot = _options.autopilot;
  _engine->AddScene({arena->name, [arena, autopilot](engine::Scene& s) { BuildArena(s, *arena, autopilot); }});
}

GameSession::~GameSession() {
  if (_engine) _engine->Quit();
}

void GameSession::BuildLoading(engine::Scene& scene, int loadingTime) {
  engine::GameObject& canvas = scene.CreateGameObject("Canvas");
  canvas.AddComponent<engine::Canvas>();
  canvas.AddComponent<engine::UIRect>().size = {720.0f, 1280.0f};
  engine::GameObject& title = scene.CreateGameObject("Title", &canvas.transform());
  auto& titleRect = title.AddComponent<engine::UIRect>();
  titleRect.anchoredPosition = {0.0f, 160.0f};
  titleRect.size = {700.0f, 160.0f};
  auto& text = title.AddComponent<engine::Text>();
  text.text = "WHIRL ARENA";
  text.fontSize = 96.0f;
  text.color = {1.0f, 0.82f, 0.2f, 1.0f};
  engine::GameObject& bar = scene.CreateGameObject("LoadingBar", &canvas.transform());
  auto& barRect = bar.AddComponent<engine::UIRect>();
  barRect.anchoredPosition = {0.0f, -200.0f};
  barRect.size = {520.0f, 40.0f};
  auto& slider = bar.AddComponent<engine::Slider>();
  slider.fillColor = {1.0f, 0.82f, 0.2f, 1.0f};
  engine::GameObject& loader = scene.CreateGameObject("Loading");
  auto& loading = loader.AddComponent<Loading>();
  loading.loadingTime = static_cast<float>(loadingTime);
  loading.slider = engine::Ref<engine::Slider>(&slider);
}

void GameSession::BuildArena(engine::Scene& scene, const ArenaData& arena, bool autopilot) {
  ArenaBuilder::HeroHook steer;
  if (autopilot) steer = [&arena](Character& hero) { hero.gameObject().AddComponent<HeroAutopilot>().Configure(arena); };
  ArenaBuilder::Build(scene, arena, steer);
}

void GameSession::Boot() { _engine->LoadScene(0); }

bool GameSession::RunUntilArena(int maxFrames) {
  for (int i = 0; i < maxFrames; ++i) {
    engine::Scene* s = _engine->activeScene();
    if (s && s->buildIndex() == 1) return true;
    _engine->StepFrames(1);
  }
  engine::Scene* s = _engine->activeScene();
  return s && s->buildIndex() == 1;
}

std::optional<MatchSummary> GameSession::PlayMatch(double maxGameSeconds) {
  engine::Scene* scene = _engine->activeScene();
  if (!scene || scene->buildIndex() != 1) return std::nullopt;
  // Let every object take its first frame (names, spawn points), then press play.
  _engine->StepFrames(1);
  if (auto* flow = scene->FindObjectOfType<MenuFlow>()) {
    flow->Play();
  } else {
    GameManager::Instance().StartGame();
  }
  std::int64_t frames = 0;
  UIManager& ui = UIManager::Instance();
  engine::Ref<UIManager> uiRef(&ui);
  while (_engine->time().time() < maxGameSeconds) {
    _engine->StepFrames(1);
    ++frames;
    if (afterFrame) afterFrame(*_engine);
    if (!uiRef) return std::nullopt;  // the scene went away under us
    if (uiRef->outcome()) break;
  }
  if (!uiRef || !uiRef->outcome()) return std::nullopt;
  // A few more frames so the deaths and cuts of the last moment finish.
  _engine->StepFrames(2);
  const OutcomeRecord& o = *uiRef->outcome();
  MatchSummary summary;
  summary.match = ++_matches;
  summary.won = o.won;
  summary.reason = OutcomeReasonName(o.reason);
  summary.coinsDelta = o.coinsDelta;
  summary.coinsAfter = o.coinsAfter;
  summary.gameSeconds = o.gameTime;
  summary.frames = frames;
  if (GameManager::HasInstance() && GameManager::Instance().player) summary.heroKills = GameManager::Instance().player->kills;
  return summary;
}

bool GameSession::NextMatch() {
  engine::Scene* scene = _engine->activeScene();
  if (!scene) return false;
  UIManager::Instance().NextLevel();
  _engine->StepFrames(1);
  return _engine->activeScene() && _engine->activeScene()->buildIndex() == 1;
}

}  // namespace game
