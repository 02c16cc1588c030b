/*
 * Switches the window between the player's game and a replay session, one step per Update. With no
 * replay on, Update keeps a subscription to the outcome panel, whose press only sets a flag that
 * Update then turns into Play. With one on, it waits for the end or a request to leave, and Stop
 * hands the window back.
 */
#include "app/WatchAgain.h"

#include "app/WindowedGame.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "game/sim/ReplayPlayer.h"
#include "game/ui/OutcomePanel.h"

namespace app {

WatchAgain::WatchAgain(game::GameSession& live, WindowedGame& window) : _live(live), _window(window) {}

WatchAgain::~WatchAgain() {
  // Runs before the members are destroyed, so the window lets go of the replay's engine while it
  // still exists.
  if (_replay) _window.Drive(_live.engine(), _live.tap());
}

void WatchAgain::Listen() {
  engine::Engine& engine = _live.engine();
  if (engine.loadCount() == _heardLoad) return;
  engine::Scene* scene = engine.activeScene();
  auto* panel = scene ? scene->FindObjectOfType<game::OutcomePanel>() : nullptr;
  if (!panel) return;
  // Marked only once a panel is found, so a load without one is searched again each frame, and a
  // found panel is subscribed to once.
  _heardLoad = engine.loadCount();
  panel->OnWatchAgain.Subscribe([this] { _asked = true; }, _token);
}

void WatchAgain::Update() {
  if (_retired) {
    _retired.reset();
    _live.engine().MakeCurrent();  // the retired engine's farewell left none current
  }
  if (!_replay) {
    Listen();
    if (!_asked) return;
    _asked = false;
    const std::string bytes = _live.LastReplayBytes();
    _refusal = bytes.empty() ? "this match was not kept" : Play(bytes);
    if (!_refusal.empty()) engine::Log::Warning("watch again: " + _refusal);
    return;
  }
  // A window closed during the replay closes the game.
  if (_replay->engine().quitRequested()) {
    Stop();
    _live.engine().Quit();
    return;
  }
  const game::ReplayPlayer* player = _replay->player();
  if (_window.leaveAsked() || !player || player->finished()) Stop();
}

std::string WatchAgain::Play(std::string_view bytes) {
  game::SessionOptions base = _live.options();
  // The replay's own log stays in memory (the page hands it out): the player's event file goes on
  // with the player's game.
  base.eventsPath.clear();
  base.captureEvents = true;
  base.onReplayKept = nullptr;
  std::string error;
  std::unique_ptr<game::GameSession> session = game::GameSession::ForReplay(bytes, std::move(base), &error);
  // A refusal returns before anything is switched, so a replay already playing goes on.
  if (!session) return error;
  if (_replay) Stop();
  _replay = std::move(session);
  _window.Drive(_replay->engine(), _replay->tap());
  return {};
}

void WatchAgain::Stop() {
  if (!_replay) return;
  _window.Drive(_live.engine(), _live.tap());
  _retired = std::move(_replay);
  ++_ended;
  // By now playing() is false, but the session lives on in _retired for the callback to read.
  if (onEnded) onEnded(*_retired);
}

}  // namespace app
