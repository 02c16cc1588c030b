// The game in a browser page. The browser owns the frame loop and calls Step once per animation
// frame; the page (web/whirl.js) mounts the progress folder on IndexedDB before the game starts
// and copies it back after each flush; a hidden tab pauses the game as a phone's home button
// does; and the page's own text box stands in for the name field, so a phone's keyboard comes up.
#include "app/GameLoop.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/core/EventLog.h"
#include "engine/core/Scene.h"
#include "engine/prefs/Preferences.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "game/arena/ArenaLoader.h"
#include "game/characters/Character.h"
#include "game/core/GameManager.h"
#include "game/core/Loading.h"
#include "game/ui/MenuFlow.h"
#include "game/ui/UIManager.h"
#include "render/Renderer.h"
#include "render/UiRenderer.h"
#include "app/WatchAgain.h"
#include "app/WindowedGame.h"
#include "game/sim/ReplayPlayer.h"

namespace app {
namespace {

struct BrowserGame {
  std::unique_ptr<game::GameSession> session;
  std::unique_ptr<app::WindowedGame> window;
  double lastMs = 0.0;
  long frames = 0;
  double busyMs = 0.0;  // time spent inside Step since the page started: the game's share of each frame
  double pageMs = 0.0;  // of which telling the page what the game shows (name box, status)
  // Each frame's game time when set, instead of the clock's: a page drawing a few frames a second
  // (software WebGL) then does a 60 Hz phone's work each frame, one physics step, not five.
  float paceSeconds = 0.0f;
  bool hidden = false;
  engine::InputField* nameField = nullptr;  // the field the page's text box stands over, if shown
  glm::vec2 playButton{-1.0f};              // centre of the menu's play button, window points
  glm::vec2 unlockButton{-1.0f};            // and of its card unlock button, while it can be pressed
  std::unique_ptr<app::WatchAgain> watch;   // WATCH AGAIN and the replays the page opens
  std::array<int, 4> replayShown{-1, -1, -1, -1};  // what the page last heard of it
  bool nameBoxShown = true;                 // the page's text box, as last placed (unknown at first)
  std::string publishedName;                // the stored name, as the page last heard it
  bool namePublished = false;
};

// The page's side of the bridge (web/whirl.js defines the Module functions called here).
EM_JS(char*, PageOptionJs, (const char* name), {
  const v = new URLSearchParams(location.search).get(UTF8ToString(name));
  return v === null ? 0 : allocateUTF8(v);
});
// One status object for the page's whole life, written over in place: a fresh one every frame,
// with its nested parts, was garbage the browser's collector had to sweep in the middle of play.
// The stored name comes only when it changed (null otherwise).
EM_JS(void, PublishJs, (long frame, int scene, int state, int coins, int matches, int outcome, int reason, float heroX,
                        float heroZ, int hidden, const char* storedName, float playX, float playY, double gameTime,
                        double busyMs, int store, float unlockX, float unlockY, int cards, int drawn, const double* parts), {
  const p = parts >> 3;
  let s = Module.whirlStatus;
  if (!s) {
    s = Module.whirlStatus = {
      parts : {input : 0, simulation : 0, build : 0, scene : 0, ui : 0, sound : 0, present : 0, page : 0},
      draws : {scene : 0, ui : 0},
      time : 0, busyMs : 0, play : null, unlock : null, cards : 0, frame : 0, drawn : false, scene : -1,
      state : 'loading', coins : 0, matches : 0, outcome : null, reason : -1, hero : [ 0, 0 ], hidden : false,
      storedName : String(), store : 'memory'
    };
    Module.whirlPlaces = {play : [ 0, 0 ], unlock : [ 0, 0 ]};
  }
  const q = s.parts;
  q.input = HEAPF64[p];
  q.simulation = HEAPF64[p + 1];
  q.build = HEAPF64[p + 2];
  q.scene = HEAPF64[p + 3];
  q.ui = HEAPF64[p + 4];
  q.sound = HEAPF64[p + 5];
  q.present = HEAPF64[p + 6];
  q.page = HEAPF64[p + 7];
  s.draws.scene = HEAPF64[p + 8];
  s.draws.ui = HEAPF64[p + 9];
  const places = Module.whirlPlaces;
  const place = (at, x, y) => {
    if (x < 0) return null;
    at[0] = x;
    at[1] = y;
    return at;
  };
  s.time = gameTime;
  s.busyMs = busyMs;
  s.play = place(places.play, playX, playY);
  s.unlock = place(places.unlock, unlockX, unlockY);
  s.cards = cards;
  s.frame = frame;
  s.drawn = !!drawn;
  s.scene = scene;
  s.state = state < 0 ? 'loading' : state == 0 ? 'menu' : 'gameplay';
  s.coins = coins;
  s.matches = matches;
  s.outcome = outcome == 1 ? 'win' : outcome == 2 ? 'lose' : null;
  s.reason = reason;
  s.hero[0] = heroX;
  s.hero[1] = heroZ;
  s.hidden = !!hidden;
  if (storedName) s.storedName = UTF8ToString(storedName);
  const storeWas = s.store;
  s.store = store == 2 ? 'newer' : store == 1 ? 'saving' : 'memory';
  Module.whirlPublish(s, storeWas);
});
EM_JS(void, PlaceNameBoxJs, (int shown, float x, float y, float w, float h, const char* text, int limit), {
  Module.whirlPlaceNameBox(!!shown, x, y, w, h, UTF8ToString(text), limit);
});
EM_JS(void, SyncJs, (), { Module.whirlSync(); });
EM_JS(void, EventLinesJs, (const char* lines, int done), { Module.whirlEvents(UTF8ToString(lines), !!done); });
EM_JS(double, PageSecondsJs, (), { return performance.now() / 1000; });
EM_JS(void, FatalJs, (const char* text), { Module.whirlFatal(UTF8ToString(text)); });

// Lives as long as the page: the browser keeps calling Step after RunGameLoop has returned.
BrowserGame* gGame = nullptr;

engine::Scene* ActiveScene() { return gGame ? gGame->session->engine().activeScene() : nullptr; }

// URL options the page passes on (?autopilot=1&countdown=20&seed=5): for trying things out and
// for the browser test.
std::string PageOption(const char* name) {
  char* value = PageOptionJs(name);
  if (!value) return {};
  std::string result(value);
  std::free(value);
  return result;
}

int PageInt(const char* name, int fallback) {
  const std::string v = PageOption(name);
  char* end = nullptr;
  const long n = std::strtol(v.c_str(), &end, 10);
  return v.empty() || *end != '\0' ? fallback : static_cast<int>(n);
}

// What the page (and its test) can read each frame: window.whirl.status.
void PublishStatus() {
  engine::Scene* scene = ActiveScene();
  int state = -1, coins = 0, matches = 0, outcome = 0, reason = -1, cards = 0;
  float heroX = 0.0f, heroZ = 0.0f;
  if (scene && game::GameManager::HasIn(*scene)) {
    const game::GameManager& gm = game::GameManager::In(*scene);
    state = static_cast<int>(gm.currentGameState);
    coins = gm.coin;
    matches = gm.levelCounter();
    if (const game::Character* hero = gm.player.Get()) {
      const glm::vec3 p = hero->transform().position();
      heroX = p.x;
      heroZ = p.z;
    }
  }
  if (scene && game::GameManager::HasIn(*scene)) {
    const game::GameManager& gm = game::GameManager::In(*scene);
    for (const bool unlocked : gm.cards().unlocked()) cards += unlocked ? 1 : 0;
    if (const auto& o = gm.outcome()) {
      outcome = o->won ? 1 : 2;
      reason = static_cast<int>(o->reason);
    }
  }
  const engine::Preferences& prefs = gGame->session->engine().preferences();
  std::string name = prefs.GetString("PlayerName", "");
  const bool nameChanged = !gGame->namePublished || name != gGame->publishedName;
  if (nameChanged) {
    gGame->publishedName = name;
    gGame->namePublished = true;
  }
  const int store = prefs.madeByNewerVersion() ? 2 : prefs.saving() ? 1 : 0;
  const app::FrameParts& f = gGame->window->parts();
  const render::RenderStats& drawn = gGame->window->renderer().stats();
  const double parts[] = {f.input,   f.simulation, f.build, f.scene, f.ui, f.sound, f.present, gGame->pageMs,
                          static_cast<double>(drawn.drawCalls), static_cast<double>(drawn.uiDrawCalls)};
  PublishJs(gGame->frames, scene ? scene->buildIndex() : -1, state, coins, matches, outcome, reason, heroX, heroZ,
            gGame->hidden, nameChanged ? name.c_str() : nullptr, gGame->playButton.x, gGame->playButton.y,
            gGame->session->engine().time().time(), gGame->busyMs, store, gGame->unlockButton.x, gGame->unlockButton.y,
            cards, gGame->window->drawn(), parts);
}

// Keeps the page's text box over the game's name field while one is on screen, and notes where
// the play button is (for the page's test, which taps it as a player would).
void PlaceNameBox() {
  engine::Scene* scene = ActiveScene();
  engine::InputField* field = scene ? scene->FindObjectOfType<engine::InputField>() : nullptr;
  const game::MenuFlow* menu = scene ? scene->FindObjectOfType<game::MenuFlow>() : nullptr;
  const engine::Button* play = menu ? menu->playButton.Get() : nullptr;
  if (play && !play->isActiveAndEnabled()) play = nullptr;
  const engine::Button* unlock =
      scene && game::UIManager::HasIn(*scene) ? game::UIManager::In(*scene).openCharacterButton.Get() : nullptr;
  if (unlock && (!unlock->isActiveAndEnabled() || !unlock->interactable)) unlock = nullptr;
  render::UiBox box{};
  bool shown = false;
  gGame->playButton = gGame->unlockButton = glm::vec2(-1.0f);
  if (field || play || unlock) {
    app::WindowedGame& w = *gGame->window;
    const glm::vec2 size(w.input().windowSize);
    render::UiRenderer& ui = w.ui();
    // The frame just drawn is what the page's box must cover: its layout, unless none was drawn.
    const std::vector<render::UiNode>& nodes =
        ui.DrawnLayoutHolds(*scene, w.frame().camera, size) ? ui.nodes() : ui.Layout(*scene, w.frame().camera, size);
    for (const render::UiNode& node : nodes) {
      if (field && node.object == &field->gameObject()) {
        box = node.box;
        shown = true;
      }
      if (play && node.object == &play->gameObject()) gGame->playButton = node.box.Center();
      if (unlock && node.object == &unlock->gameObject()) gGame->unlockButton = node.box.Center();
    }
  }
  gGame->nameField = shown ? field : nullptr;
  // A box hidden stays hidden without a word to the page: most frames are a match's.
  if (!shown && !gGame->nameBoxShown) return;
  gGame->nameBoxShown = shown;
  PlaceNameBoxJs(shown, box.min.x, box.min.y, box.max.x - box.min.x, box.max.y - box.min.y,
                 shown ? field->text().c_str() : "", shown ? field->characterLimit : 0);
}

// ---- replays: WATCH AGAIN, and the files the page saves, shares and opens ------------------

EM_JS(void, ReplayStateJs, (int playing, int ended, int frames, int total), {
  Module.whirlReplayState({ playing : !!playing, ended : ended, frames : frames, total : total });
});
EM_JS(void, ReplayEndedJs, (const char* lines, int playedOut), { Module.whirlReplayEnded(UTF8ToString(lines), !!playedOut); });

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string ToBase64(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 3; ++k) v = v << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    for (std::size_t k = 0; k < 4; ++k) out += k <= n ? kBase64[(v >> (18 - 6 * k)) & 63] : '=';
  }
  return out;
}

// Standard or URL-safe base64 (padding optional); none when a character is neither.
std::optional<std::string> FromBase64(std::string_view text) {
  std::string out;
  std::uint32_t v = 0;
  int bits = 0;
  for (const char c : text) {
    int d = -1;
    if (c >= 'A' && c <= 'Z') d = c - 'A';
    else if (c >= 'a' && c <= 'z') d = c - 'a' + 26;
    else if (c >= '0' && c <= '9') d = c - '0' + 52;
    else if (c == '+' || c == '-') d = 62;
    else if (c == '/' || c == '_') d = 63;
    else if (c == '=') break;
    if (d < 0) return std::nullopt;
    v = v << 6 | static_cast<std::uint32_t>(d);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((v >> bits) & 0xff);
    }
  }
  return out;
}

// After each frame: WATCH AGAIN heard, a replay ended; the page hears what plays when it changed.
void StepReplays() {
  WatchAgain& watch = *gGame->watch;
  watch.Update();
  const game::ReplayPlayer* player = watch.replay() ? watch.replay()->player() : nullptr;
  const std::array<int, 4> state{watch.playing() ? 1 : 0, watch.ended(),
                                 player ? static_cast<int>(player->framesPlayed()) : 0,
                                 player ? static_cast<int>(player->replay().frames.size()) : 0};
  if (state == gGame->replayShown) return;
  gGame->replayShown = state;
  ReplayStateJs(state[0], state[1], state[2], state[3]);
}

void StartReplays() {
  gGame->watch = std::make_unique<WatchAgain>(*gGame->session, *gGame->window);
  // The replay's event log goes to the page as it ends (window.whirl.replay.events).
  gGame->watch->onEnded = [](game::GameSession& replay) {
    std::string text;
    for (const auto& line : replay.engine().events().lines()) (text += line) += '\n';
    const game::ReplayPlayer* player = replay.player();
    ReplayEndedJs(text.c_str(), player && player->finished() && player->problem().empty());
  };
}

void Step(void*) {
  const double now = emscripten_get_now();
  float dt = gGame->lastMs > 0.0 ? static_cast<float>((now - gGame->lastMs) / 1000.0) : 1.0f / 60.0f;
  gGame->lastMs = now;
  if (gGame->paceSeconds > 0.0f) dt = gGame->paceSeconds;
  if (!gGame->window->Frame(dt)) {
    emscripten_cancel_main_loop();
    SyncJs();
    return;
  }
  gGame->window->Present();
  ++gGame->frames;
  const double shown = emscripten_get_now();
  PlaceNameBox();
  StepReplays();
  PublishStatus();
  const double end = emscripten_get_now();
  gGame->pageMs += end - shown;
  gGame->busyMs += end - now;
}

// A hidden tab is the phone's home button: the game pauses, saves and lets its sound go quiet
// at once (the browser stops calling Step while the tab is hidden), and carries on when it is
// back.
EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* event, void*) {
  if (!gGame) return EM_FALSE;
  SDL_Event e{};
  e.type = event->hidden ? SDL_APP_DIDENTERBACKGROUND : SDL_APP_DIDENTERFOREGROUND;
  SDL_PushEvent(&e);
  gGame->hidden = event->hidden;
  if (event->hidden) {
    gGame->window->Frame(0.0f);  // handles the event now, while the page still runs
    PublishStatus();
  } else {
    gGame->lastMs = 0.0;  // the time away is not game time
  }
  return EM_FALSE;
}

// ?events=MATCHES: the page plays MATCHES seeded matches with the autopilot as whirl_soak --events
// does (the same steps of 1/60 s, nothing drawn, progress in memory) and hands their event log to
// the page (window.whirl.events), which tests/web compares with the native one byte for byte.
struct EventsRun {
  std::unique_ptr<game::GameSession> session;
  int matches = 0;
  int played = 0;
};

void HandOutEvents(EventsRun& run, bool done) {
  std::string text;
  for (const auto& line : run.session->engine().events().lines()) (text += line) += '\n';
  run.session->engine().events().ClearCapture();
  EventLinesJs(text.c_str(), done ? 1 : 0);
}

// One match a browser frame: a match takes the page a second or two.
void StepEventsRun(void* arg) {
  auto& run = *static_cast<EventsRun*>(arg);
  bool failed = run.played > 0 && !run.session->NextMatch();
  if (!failed) {
    HandOutEvents(run, false);
    failed = !run.session->PlayMatch();
  }
  ++run.played;
  const bool done = failed || run.played >= run.matches;
  HandOutEvents(run, done);
  if (failed) FatalJs(("events: match " + std::to_string(run.played) + " ended without an outcome").c_str());
  if (done) emscripten_cancel_main_loop();
}

int RunEventsLoop(game::SessionOptions session, int matches) {
  session.autopilot = true;
  session.captureEvents = true;
  session.loadingTime = 1;
  session.preferencesPath.clear();
  session.eventsPath.clear();
  auto* run = new EventsRun();  // lives as long as the page
  run->matches = matches;
  run->session = std::make_unique<game::GameSession>(std::move(session));
  run->session->Boot();
  if (!run->session->RunUntilArena()) {
    FatalJs("events: the arena never opened");
    return 1;
  }
  emscripten_set_main_loop_arg(StepEventsRun, run, 0, EM_FALSE);
  return 0;
}

}  // namespace

int RunGameLoop(game::SessionOptions session, render::WindowOptions window) {
  if (const int matches = PageInt("events", 0); matches > 0) return RunEventsLoop(std::move(session), matches);
  if (PageOption("autopilot") == "1") session.autopilot = true;
  session.arena.countdownSeconds = PageInt("countdown", session.arena.countdownSeconds);
  const int loadingTime = session.loadingTime;
  // Each flush of the progress file is copied to lasting storage straight away, the file alone:
  // it must hold the whole save, with nothing left in SQLite's write-ahead log.
  engine::Preferences::SetCompactAfterFlush(true);
  engine::Preferences::SetAfterFlush([](const std::filesystem::path&) { SyncJs(); });
  // The page lays the canvas out; SDL follows its size.
  window.resizable = true;

  // Every match is kept (the last one only) for the page to save, share or watch again.
  session.record = true;
  // ?capture=1: the game's event log is kept in memory too, for whirl_event_lines (the page's test).
  if (PageOption("capture") == "1") session.captureEvents = true;
  gGame = new BrowserGame();
  gGame->session = std::make_unique<game::GameSession>(std::move(session));
  std::string error;
  gGame->window = app::WindowedGame::Create(gGame->session->engine(), window, {}, &error);
  if (!gGame->window) {
    FatalJs(("cannot open the game: " + error).c_str());
    return 1;
  }
  gGame->window->SetTap(gGame->session->tap());
  StartReplays();
  gGame->session->Boot();
  // The page showed its own loading bar while the game downloaded and started: the game's bar,
  // up from the next frame, takes only what is left of its time (none after a first visit's
  // download).
  if (engine::Scene* scene = ActiveScene()) {
    if (auto* loading = scene->FindObjectOfType<game::Loading>()) {
      loading->loadingTime = std::max(0.0f, static_cast<float>(loadingTime - PageSecondsJs()));
    }
  }
  emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, OnVisibility);
  emscripten_set_main_loop_arg(Step, nullptr, 0, EM_FALSE);
  return 0;
}

}  // namespace app

// The page's text box, typed into: the text goes to the game's field as if typed there, and
// leaving the box (or the Enter key) ends the edit, which stores the name.
extern "C" {
EMSCRIPTEN_KEEPALIVE void whirl_name_typed(const char* text) {
  using namespace app;
  engine::Scene* scene = ActiveScene();
  if (!scene || !gGame->nameField) return;
  engine::Ref<engine::InputField> ref(gGame->nameField);
  const std::string value(text);
  scene->InvokeRealtime(0.0f, [ref, value] { if (ref) ref->SetText(value); }, gGame->nameField->lifeToken());
}

// The page's whirl.pace(hz): every frame then moves the game on by 1/hz of a second (0: the clock).
EMSCRIPTEN_KEEPALIVE void whirl_pace(int hz) {
  using namespace app;
  if (gGame) gGame->paceSeconds = hz > 0 ? 1.0f / static_cast<float>(hz) : 0.0f;
}

EMSCRIPTEN_KEEPALIVE void whirl_name_done() {
  using namespace app;
  engine::Scene* scene = ActiveScene();
  if (!scene || !gGame->nameField) return;
  engine::Ref<engine::InputField> ref(gGame->nameField);
  scene->InvokeRealtime(0.0f, [ref] { if (ref) ref->EndEdit(); }, gGame->nameField->lifeToken());
}
}

// The page's replay controls (web/page.js): the last match's replay as base64 (empty when none
// was kept) and its seed, for the file saved or shared; a file or link opened (the game's own
// refusal comes back, or "" when it plays); and leaving the replay that plays.
extern "C" {
EMSCRIPTEN_KEEPALIVE const char* whirl_replay_take() {
  static std::string text;
  text = app::gGame ? app::ToBase64(app::gGame->session->LastReplayBytes()) : std::string();
  return text.c_str();
}

EMSCRIPTEN_KEEPALIVE double whirl_replay_seed() {
  if (!app::gGame) return 0.0;
  const std::string bytes = app::gGame->session->LastReplayBytes();
  const game::ReplayReadResult read = app::gGame->session->ReadReplay(bytes);
  return read.ok() ? static_cast<double>(read.replay->seed) : 0.0;
}

EMSCRIPTEN_KEEPALIVE const char* whirl_replay_open(const char* base64) {
  static std::string refusal;
  if (!app::gGame) return "the game has not started";
  const std::optional<std::string> bytes = app::FromBase64(base64 ? base64 : "");
  refusal = bytes ? app::gGame->watch->Play(*bytes) : "not a replay file: its text is not base64";
  return refusal.c_str();
}

EMSCRIPTEN_KEEPALIVE void whirl_replay_leave() {
  if (app::gGame) app::gGame->watch->Stop();
}

// With ?capture=1, the player's game's event log so far (the test compares a replay with it).
EMSCRIPTEN_KEEPALIVE const char* whirl_event_lines() {
  static std::string text;
  text.clear();
  if (app::gGame) {
    for (const auto& line : app::gGame->session->engine().events().lines()) (text += line) += '\n';
  }
  return text.c_str();
}
}
