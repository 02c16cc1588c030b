#pragma once

namespace engine {
class Engine;
}

namespace game {

/// What a frame loop calls around each engine frame: the headless session's steps and the
/// window's real-time frames alike. A replay recorder listens; a replay player also hands the
/// frame its kept step and commands.
class FrameTap {
 public:
  virtual ~FrameTap() = default;
  /// Just before the engine runs a frame of `dt` seconds; a player replaces `dt` with its own.
  virtual void BeforeFrame(engine::Engine& engine, float& dt) = 0;
  /// Just after that frame (and any scene load at its end).
  virtual void AfterFrame(engine::Engine& engine) = 0;
  /// True while the tap alone steers the match: the window then keeps real input away from it.
  [[nodiscard]] virtual bool steers() const { return false; }
};

}  // namespace game
