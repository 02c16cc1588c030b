#pragma once

// What a stretch of a real match asks of physics and navigation, frame by frame: which bodies,
// triggers and static colliders exist (their shapes, layers and poses), the velocities bodies
// are given, and where every agent is sent. FrameFloor replays it into bare Bullet and a bare
// Detour crowd; nothing of the game runs then.

#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/nav/NavCrowd.h"
#include "engine/physics/Layers.h"

namespace engine {
class NavMesh;
class Scene;
}  // namespace engine

namespace bench {

struct Pose {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  bool operator==(const Pose&) const = default;
};

/// One collision shape: a box (half extents) or a capsule (radius, half the straight part),
/// at `pose` in its body's frame (identity for a standalone object).
struct RecordedShape {
  bool capsule = false;
  glm::vec3 dims{0.0f};
  Pose pose;
  bool operator==(const RecordedShape&) const = default;
};

/// One Bullet object of the floor: a body (its solid colliders as one shape), or a standalone
/// trigger or static collider. A new shape or kind makes a new object.
struct RecordedObject {
  enum class Kind : std::uint8_t { Static, Rider, Kinematic, Dynamic };
  Kind kind = Kind::Static;  ///< Rider: a trigger or loose collider carried by a body.
  bool trigger = false;
  engine::LayerMask bits = 0;
  engine::LayerMask meets = 0;
  int owner = -1;  ///< Which body it belongs to (pairs within one never meet); -1 for static.
  std::vector<RecordedShape> shapes;
};

/// What changes in one frame, in the order the floor applies it.
struct RecordedFrame {
  struct Place {
    int object = 0;
    int agent = -1;  ///< Pose relative to this agent's recorded position (the floor's agent carries it).
    Pose pose;
  };
  struct Push {
    int object = 0;
    glm::vec3 velocity{0.0f};
  };
  struct AgentJoin {
    int agent = 0;
    glm::vec3 position{0.0f};
    engine::NavAgentParams params;
  };
  struct AgentTarget {
    enum class Op : std::uint8_t { Destination, Reset, Stop, Resume, Warp, Speed };
    int agent = 0;
    Op op = Op::Destination;
    glm::vec3 point{0.0f};
    float speed = 0.0f;
  };

  float deltaTime = 0.0f;  ///< Scaled frame time the crowd moves by.
  float fixedStep = 0.02f;
  int steps = 0;           ///< Physics steps in this frame.
  std::vector<int> leave;  ///< Objects out of the world.
  std::vector<Place> enter;
  std::vector<Place> moves;   ///< Kinematic objects, triggers, statics and teleported bodies.
  std::vector<Push> pushes;   ///< Velocities of bodies no agent drives.
  std::vector<Place> carried; ///< Dynamic bodies an agent drives: placed on it, moving at its velocity.
  std::vector<int> agentLeave;
  std::vector<AgentJoin> agentJoin;
  std::vector<AgentTarget> targets;
};

/// A recorded stretch of play: the objects met along the way and each frame's changes.
struct MatchRecording {
  std::vector<RecordedObject> objects;
  int agentSlots = 0;
  std::vector<RecordedFrame> frames;
  const engine::NavMesh* mesh = nullptr;  ///< The mesh the agents walk (owned by the recorded scene).
};

/// Records a scene frame by frame; call Capture after each frame of the game.
class MatchRecorder {
 public:
  explicit MatchRecorder(engine::Scene& scene);
  ~MatchRecorder();
  MatchRecorder(const MatchRecorder&) = delete;
  MatchRecorder& operator=(const MatchRecorder&) = delete;

  /// Adds one frame: what changed in the scene since the last Capture (everything, the first time).
  void Capture();
  [[nodiscard]] const MatchRecording& recording() const { return _recording; }
  MatchRecording Take() { return std::move(_recording); }

 private:
  struct State;
  engine::Scene& _scene;
  MatchRecording _recording;
  std::unique_ptr<State> _state;
};

/// Plays `frames` frames of a seeded match on `copies` times the shipped arena after `warmFrames`
/// untimed ones, recording the played ones. The recording points at the match's mesh, so the
/// match is returned with it and must outlive every floor built from it.
class RunningMatch;
struct RecordedMatch {
  std::unique_ptr<RunningMatch> match;
  MatchRecording recording;
};
RecordedMatch RecordMatch(int copies, int warmFrames, int frames, std::uint64_t seed = 1);

}  // namespace bench
