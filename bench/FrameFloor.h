#pragma once

// The least a frame of an arena must cost: the same bodies in bare Bullet and the same agents in
// a bare Detour crowd (through engine::NavCrowd), with no components, events, transforms or game
// rules. Built from a live arena scene, so whatever the arena holds is counted.

#include <memory>

#include "engine/core/Scene.h"

namespace bench {

class FrameFloor {
 public:
  /// Copies every active collider, body and navigation agent of `scene` (which must outlive
  /// the floor: the crowd walks the scene's baked mesh).
  explicit FrameFloor(engine::Scene& scene);
  ~FrameFloor();
  FrameFloor(const FrameFloor&) = delete;
  FrameFloor& operator=(const FrameFloor&) = delete;

  /// One frame of `seconds`: the fixed physics steps that fall into it (0.02 s each, as the
  /// scene runs them), each followed by a pass over the contact manifolds for trigger pairs,
  /// and one crowd update. Agents first head where the game's agents were heading, after two
  /// seconds they roam to random points near them; spinning bodies turn as fighters do.
  void Frame(float seconds = 1.0f / 60.0f);

  /// Milliseconds it took to put the bodies into Bullet (the physics share of a start-up).
  [[nodiscard]] double buildMilliseconds() const;
  [[nodiscard]] int bodyCount() const;
  [[nodiscard]] int triggerCount() const;
  [[nodiscard]] int staticCount() const;
  [[nodiscard]] int agentCount() const;
  /// Trigger pairs touching after the last step.
  [[nodiscard]] int triggerPairs() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> _impl;
};

/// The floor of a running game, sampled now and then: each sample copies the bodies and agents
/// alive at that moment, lets them settle for a few frames and times a few more.
class FloorSampler {
 public:
  /// Takes one sample of `scene` as it stands.
  void Sample(engine::Scene& scene, int warmFrames = 20, int timedFrames = 40);
  /// Mean microseconds of a floor frame over every sample; 0 before the first.
  [[nodiscard]] double meanMicros() const { return _frames > 0 ? _micros / _frames : 0.0; }
  [[nodiscard]] int samples() const { return _samples; }

 private:
  double _micros = 0.0;
  int _frames = 0;
  int _samples = 0;
};

}  // namespace bench
