#pragma once

#include <cstdint>

namespace engine {

/// Frame clock of the running scene. Game code never reads the wall clock: the loop hands each
/// frame its duration, clamped so a stall never explodes physics.
///
/// A paused clock (the pause menu, the app in the background) stands still for the game: no
/// scaled or unscaled time passes, no frame is counted, so nothing timed on it moves and a
/// resumed match goes on exactly where it stopped. Only the real clock (realtime) keeps going,
/// for the menus shown meanwhile. The time scale is left alone, so a slow-motion dip resumes as
/// it was.
class Time {
 public:
  /// Scaled duration of the current frame, or the fixed step while fixed steps run.
  [[nodiscard]] float deltaTime() const { return _inFixedStep ? _fixedDeltaTime : _deltaTime; }
  /// Duration of the current frame ignoring the time scale (still clamped); 0 while paused.
  [[nodiscard]] float unscaledDeltaTime() const { return _unscaledDeltaTime; }
  /// Duration of the current frame on the real clock (clamped), paused or not: what menus shown
  /// over a paused game animate by.
  [[nodiscard]] float realDeltaTime() const { return _realDeltaTime; }
  [[nodiscard]] float timeScale() const { return _timeScale; }
  /// Sets the global time scale; negative values are treated as 0.
  void SetTimeScale(float scale) { _timeScale = scale > 0.0f ? scale : 0.0f; }
  [[nodiscard]] float fixedDeltaTime() const { return _fixedDeltaTime; }
  /// Sets the physics step in seconds; values below 0.0001 s are raised to it.
  void SetFixedDeltaTime(float step) { _fixedDeltaTime = step > 0.0001f ? step : 0.0001f; }
  /// Longest frame the clock accepts, in seconds (1/3 s).
  [[nodiscard]] float maximumDeltaTime() const { return _maximumDeltaTime; }
  void SetMaximumDeltaTime(float seconds) { _maximumDeltaTime = seconds; }

  /// Game (scaled) seconds since the scene loaded.
  [[nodiscard]] double time() const { return _time; }
  /// Unscaled seconds the game ran since the scene loaded (paused spans left out).
  [[nodiscard]] double unscaledTime() const { return _unscaledTime; }
  /// Real seconds since the scene loaded, paused spans included; equals unscaledTime until the
  /// first pause.
  [[nodiscard]] double realtime() const { return _realtime; }
  /// Frames since the scene loaded, not counting paused ones; the first frame is 1.
  [[nodiscard]] std::int64_t frameCount() const { return _frameCount; }
  [[nodiscard]] bool inFixedTimeStep() const { return _inFixedStep; }

  /// Stops (true) or restarts (false) game time from the next frame on. The time scale, the
  /// fixed step and everything measured so far stay as they are.
  void SetPaused(bool paused) { _paused = paused; }
  [[nodiscard]] bool paused() const { return _paused; }

  /// Start of a frame: clamps `realDelta` and advances the clocks (only the real one while paused).
  void BeginFrame(float realDelta);
  void SetInFixedStep(bool v) { _inFixedStep = v; }
  /// Back to a fresh clock (scene load): time scale 1, fixed step 0.02 s, not paused.
  void Reset();

 private:
  float _deltaTime = 0.0f;
  float _unscaledDeltaTime = 0.0f;
  float _realDeltaTime = 0.0f;
  float _timeScale = 1.0f;
  float _fixedDeltaTime = 0.02f;
  float _maximumDeltaTime = 1.0f / 3.0f;
  double _time = 0.0;
  double _unscaledTime = 0.0;
  double _realtime = 0.0;
  std::int64_t _frameCount = 0;
  bool _inFixedStep = false;
  bool _paused = false;
};

}  // namespace engine
