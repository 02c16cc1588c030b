#pragma once

// The least any engine could spend on a stretch of a real match: its recording replayed into
// bare Bullet and a bare Detour crowd (through engine::NavCrowd) with the same bodies, colliders,
// agents and step rate, and nothing else: no components, events, transforms or game rules.
// Agents are sent where the game sent them, only when that changed; bodies get the velocities
// the game gave them; kinematic bodies and triggers are put where the game put them.

#include <memory>

#include "MatchRecording.h"

namespace bench {

class FrameFloor {
 public:
  /// Ready to replay `recording` (which, with the mesh it points at, must outlive the floor).
  explicit FrameFloor(const MatchRecording& recording);
  ~FrameFloor();
  FrameFloor(const FrameFloor&) = delete;
  FrameFloor& operator=(const FrameFloor&) = delete;

  /// Replays the next recorded frame: its changes, its physics steps (each followed by a pass
  /// over the contact manifolds for trigger pairs) and one crowd update. False once every
  /// frame has been played.
  bool Frame();
  /// Frames played so far.
  [[nodiscard]] int played() const;
  /// Milliseconds it took to put the first frame's bodies and agents into Bullet and Detour
  /// (the physics and navigation share of a start-up, after the bake).
  [[nodiscard]] double buildMilliseconds() const;
  [[nodiscard]] int objectCount() const;  ///< Bullet objects in the world now.
  [[nodiscard]] int agentCount() const;   ///< Agents in the crowd now.
  [[nodiscard]] int triggerPairs() const; ///< Trigger pairs touching after the last step.

 private:
  struct Impl;
  std::unique_ptr<Impl> _impl;
};

}  // namespace bench
