#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Object.h"
#include "game/sim/GameSession.h"

namespace app {

class WindowedGame;

/// WATCH AGAIN in a window or page: hears the outcome panel's press in the player's own game and
/// plays the match just ended from its replay in the same window, in a session of its own (its
/// progress in memory, so the player's stored progress is neither read back nor written). The
/// player's game stands still meanwhile, on the outcome screen it was left on; at the replay's
/// last frame, or when the player asks to leave it (WindowedGame::leaveAsked), the window runs the
/// player's game again. The page also plays opened replay files through it.
class WatchAgain {
 public:
  /// `live` and `window` must outlive it; `window` runs `live`'s engine now.
  WatchAgain(game::GameSession& live, WindowedGame& window);
  ~WatchAgain();
  WatchAgain(const WatchAgain&) = delete;
  WatchAgain& operator=(const WatchAgain&) = delete;

  /// After each window frame: starts the replay WATCH AGAIN asked for, ends the one playing at its
  /// end or when left. The window's next frame runs whichever game is on.
  void Update();
  /// Plays replay `bytes` in the window now: empty when it plays, else the game's one line why
  /// not (nothing changes then).
  std::string Play(std::string_view bytes);
  /// Back to the player's own game.
  void Stop();

  /// The replay playing, or null.
  [[nodiscard]] game::GameSession* replay() { return _replay.get(); }
  [[nodiscard]] bool playing() const { return _replay != nullptr; }
  /// Replays that ended (played out or left) since this was made.
  [[nodiscard]] int ended() const { return _ended; }
  /// Heard as a replay ends (played out or left), with its session as it stands then.
  std::function<void(game::GameSession& replay)> onEnded;
  /// Why the last WATCH AGAIN could not play (no match kept, or a refusal); empty otherwise.
  [[nodiscard]] const std::string& lastRefusal() const { return _refusal; }

 private:
  void Listen();

  game::GameSession& _live;
  WindowedGame& _window;
  std::unique_ptr<game::GameSession> _replay;
  // A replay just left stays one frame longer: the window's drawing caches still name its meshes
  // until a frame of the player's game has been drawn.
  std::unique_ptr<game::GameSession> _retired;
  engine::LifeToken _token = std::make_shared<const char>('w');
  int _heardLoad = -1;  // the player's scene load whose outcome panel is heard
  bool _asked = false;
  int _ended = 0;
  std::string _refusal;
};

}  // namespace app
