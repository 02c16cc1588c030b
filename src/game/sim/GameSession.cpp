/*
 * Sets up an engine with a loading scene and an arena scene, then drives it frame by frame to play
 * matches or a stored replay without a window. After construction, Boot opens the first scene or
 * the replay's match. Frames then go through Step, which wraps the engine's frame in the calls of
 * the current tap, either a replay player or a recorder. PlayMatch and NextMatch act by setting
 * flags in the scene's CommandRecord and stepping, and results are read from the GameManager's
 * outcome.
 */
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
#include "game/arena/Looks.h"
#include "game/characters/Character.h"
#include "game/core/CommandRecord.h"
#include "game/core/GameManager.h"
#include "game/core/Loading.h"
#include "game/sim/HeroAutopilot.h"
#include "game/sim/ReplayCodec.h"
#include "game/sim/ReplayPlayer.h"
#include "game/sim/ReplayRecorder.h"

namespace game {

GameSession::GameSession(SessionOptions options) : _options(std::move(options)) {
  if (_options.replay) {
    // A replay opens its match as it was opened, and never reaches the player's stored progress.
    _options.seed = _options.replay->seed;
    _options.autopilot = _options.replay->autopilot;
    _options.preferencesPath.clear();
    // With recording off, a replay session has a player and no recorder, so tap() never has to
    // choose between two.
    _options.record = false;
  }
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
  // The order of the AddScene calls fixes the build indices: loading is 0, which Boot loads, and
  // the arena is 1, which RunUntilArena, PlayMatch and NextMatch test for.
  _engine->AddScene({"Loading", [loadingTime](engine::Scene& s) { BuildLoading(s, loadingTime); }});
  // The scene builder keeps this pointer and uses it whenever the arena is loaded, so it must
  // point into _options and not at a local. _options is declared before _engine and is therefore
  // destroyed after it.
  const ArenaData* arena = &_options.arena;
  const bool autopilot = _options.autopilot;
  _engine->AddScene({arena->name, [arena, autopilot](engine::Scene& s) { BuildArena(s, *arena, autopilot); }});
  if (_options.replay) _player = std::make_unique<ReplayPlayer>(*_options.replay);
  if (_options.record) {
    _recorder = std::make_unique<ReplayRecorder>(
        *_engine, ReplaySetup{ReplayCodec::GameVersion(), _options.arenaHash, _options.arena.name, autopilot});
    _recorder->onKept = _options.onReplayKept;
  }
}

GameSession::~GameSession() {
  if (_recorder) _recorder->Finish();  // the match open at the end is kept too
  // Quit comes after the recorder has finished, since the recorder was built on a reference to
  // this engine.
  if (_engine) _engine->Quit();
}

std::string GameSession::LastReplayBytes() const {
  if (!_recorder) return {};
  const std::optional<Replay>& open = _recorder->current();
  // The open match counts only once it has an outcome. In the middle of match 3, this falls back
  // to the last one closed, match 2.
  const std::optional<Replay>& kept = open && open->outcome ? open : _recorder->last();
  if (!kept) return {};
  ReplayWriteResult written = ReplayCodec::Encode(*kept);
  return written.ok() ? std::move(written.bytes) : std::string();
}

ReplayReadResult GameSession::ReadReplay(std::string_view bytes) const {
  ReplayExpectations expect;
  expect.gameVersion = ReplayCodec::GameVersion();
  expect.arenaHash = _options.arenaHash;
  expect.cardCount = kHeroLookCount;
  return ReplayCodec::Decode(bytes, expect);
}

std::unique_ptr<GameSession> GameSession::ForReplay(std::string_view bytes, SessionOptions base, std::string* error) {
  ReplayExpectations expect;
  expect.gameVersion = ReplayCodec::GameVersion();
  expect.arenaHash = base.arenaHash;
  expect.cardCount = kHeroLookCount;
  ReplayReadResult read = ReplayCodec::Decode(bytes, expect);
  // Refused bytes return here, before a session or an engine is created.
  if (!read.ok()) {
    if (error) *error = read.error;
    return nullptr;
  }
  base.replay = std::move(read.replay);
  auto session = std::make_unique<GameSession>(std::move(base));
  session->Boot();
  return session;
}

FrameTap* GameSession::tap() {
  if (_player) return _player.get();
  return _recorder.get();
}

void GameSession::Step(float dt) {
  if (_engine->quitRequested()) return;  // as StepFrames: a quit engine runs no more frames
  FrameTap* t = tap();
  if (t) t->BeforeFrame(*_engine, dt);
  // BeforeFrame takes dt by reference, so this may be a replay's kept step and not the one the
  // caller passed.
  _engine->Frame(dt);
  if (t) t->AfterFrame(*_engine);
}

std::optional<MatchSummary> GameSession::PlayReplay(std::string* problem) {
  auto fail = [problem](std::string why) -> std::optional<MatchSummary> {
    if (problem) *problem = std::move(why);
    return std::nullopt;
  };
  if (!_player) return fail("no replay was given");
  while (!_player->finished() && !_engine->quitRequested()) Step();
  // The player's own problem is reported first, as it says more than the missing outcome it may
  // have led to.
  if (!_player->problem().empty()) return fail(_player->problem());
  engine::Scene* scene = _engine->activeScene();
  GameManager* gm = scene ? scene->FindObjectOfType<GameManager>(true) : nullptr;
  if (!gm || !gm->outcome()) return fail("the match reached no outcome in its frames");
  const OutcomeRecord& o = *gm->outcome();
  MatchSummary summary;
  summary.match = 1;
  summary.won = o.won;
  summary.reason = OutcomeReasonName(o.reason);
  summary.coinsDelta = o.coinsDelta;
  summary.coinsAfter = o.coinsAfter;
  summary.gameSeconds = o.gameTime;
  summary.frames = static_cast<std::int64_t>(_player->framesPlayed());
  if (gm->player) summary.heroKills = gm->player->kills;
  return summary;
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
  if (autopilot) {
    // The commands are marked as the autopilot's before the arena is built. Without the autopilot,
    // the hook passed to Build stays empty.
    scene.GetSystem<CommandRecord>().SetSource(CommandSource::Autopilot);
    steer = [&arena](Character& hero) { hero.gameObject().AddComponent<HeroAutopilot>().Configure(arena); };
  }
  ArenaBuilder::Build(scene, arena, steer);
}

void GameSession::Boot() {
  if (_player) {
    _player->Open(*_engine);
  } else {
    _engine->LoadScene(0);
  }
}

bool GameSession::RunUntilArena(int maxFrames) {
  for (int i = 0; i < maxFrames; ++i) {
    engine::Scene* s = _engine->activeScene();
    if (s && s->buildIndex() == 1) return true;
    Step();
  }
  // The loop tests before each step, so the last step's result still needs a look: with maxFrames
  // 1, an arena loaded by that single step is found here.
  engine::Scene* s = _engine->activeScene();
  return s && s->buildIndex() == 1;
}

std::optional<MatchSummary> GameSession::PlayMatch(double maxGameSeconds) {
  engine::Scene* scene = _engine->activeScene();
  if (!scene || scene->buildIndex() != 1) return std::nullopt;
  // Let every object take its first frame (names, spawn points), then press play: the match
  // takes the press as the next frame begins.
  Step();
  // Held as a Ref because the manager can vanish with its scene during a step; the checks below
  // then see it as empty.
  engine::Ref<GameManager> match(&GameManager::In(*scene));
  if (PlayerCommands* c = Commands()) c->play = true;
  // Counts only the frames stepped in the loop below, not the step before the press or the two
  // after the outcome.
  std::int64_t frames = 0;
  // The limit is compared with the engine clock's reading, not with the time since the press.
  while (_engine->time().time() < maxGameSeconds) {
    Step();
    ++frames;
    if (afterFrame) afterFrame(*_engine);
    if (!match) return std::nullopt;  // the scene went away under us
    if (match->outcome()) break;
  }
  if (!match || !match->outcome()) return std::nullopt;
  // A few more frames so the deaths and cuts of the last moment finish.
  Step();
  Step();
  const OutcomeRecord& o = *match->outcome();
  MatchSummary summary;
  // A number is used up only by a match that reached its outcome; a run that hits the time limit
  // returns earlier.
  summary.match = ++_matches;
  summary.won = o.won;
  summary.reason = OutcomeReasonName(o.reason);
  summary.coinsDelta = o.coinsDelta;
  summary.coinsAfter = o.coinsAfter;
  summary.gameSeconds = o.gameTime;
  summary.frames = frames;
  if (match && match->player) summary.heroKills = match->player->kills;
  return summary;
}

PlayerCommands* GameSession::Commands() const {
  engine::Scene* scene = _engine->activeScene();
  if (!scene) return nullptr;
  // The record belongs to the active scene, so callers fetch the pointer afresh for each press and
  // do not keep it across a scene load.
  CommandRecord& record = scene->GetSystem<CommandRecord>();
  return &record.next();
}

bool GameSession::NextMatch() {
  engine::Scene* scene = _engine->activeScene();
  if (!scene) return false;
  // The press acts as the next frame begins: the fresh arena loads and takes that frame.
  if (PlayerCommands* c = Commands()) c->nextMatch = true;
  Step();
  // The active scene is asked for again because the step may have replaced the one held in scene.
  return _engine->activeScene() && _engine->activeScene()->buildIndex() == 1;
}

}  // namespace game
