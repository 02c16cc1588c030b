#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/graphics/Mesh.h"
#include "render/RenderFrame.h"

namespace engine {
class Scene;
class MeshRenderer;
class ParticleEffect;
}  // namespace engine

namespace render {

/// An arrow at the window's edge pointing at an object that is off screen.
struct EdgeArrow {
  glm::vec2 position{0.0f};  ///< Window points, y down.
  float angle = 0.0f;        ///< Radians, 0 = pointing right, growing clockwise on screen.
  glm::vec4 color{1.0f};
  int count = 1;             ///< Rivals it stands for: more than one when arrows that met were merged.
};

/// Turns a running scene into a RenderFrame: the main camera, every visible mesh renderer,
/// colour adjustment, particle bursts, sword trails and the off-screen waypoint arrows. Keeps
/// its own small meshes (particle shapes, and one ribbon mesh holding every trail of a colour,
/// so all sword trails are one buffer and one draw) and reuses their storage.
class SceneRenderer {
 public:
  /// Window points between the window's edge and the line the waypoint arrows sit on.
  static constexpr float kArrowMargin = 56.0f;

  /// Builds the particle shapes; needs no GL context (the Renderer uploads them when drawn).
  SceneRenderer();
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  /// Fills `frame` (its items are replaced) from `scene`; `viewport` is the window in points and
  /// only matters for the waypoint arrows. Without a Camera the view looks down at the origin.
  void Build(const engine::Scene& scene, glm::vec2 viewport, RenderFrame& frame);
  /// Waypoint arrows of the last Build, for the UI to draw.
  [[nodiscard]] const std::vector<EdgeArrow>& arrows() const { return _arrows; }
  /// True when the last Build found a Camera component.
  [[nodiscard]] bool foundCamera() const { return _foundCamera; }

  /// Meshes the scene stopped using since the last call: `forget` hears each while it is still
  /// alive (hand it to Renderer::ForgetMesh), then it is let go. Until then the mesh is kept, so
  /// a new mesh can never reuse the address of one the renderer still has a copy of.
  void ReleaseUnused(const std::function<void(const engine::Mesh*)>& forget);

  /// Particles drawn for `effect` at real time `now` (seconds, the clock ParticleEffect plays
  /// on), appended to `out` with `group` as their DrawItem::group; the same effect and time
  /// always give the same items.
  void AppendParticles(const engine::ParticleEffect& effect, double now, const CameraView& camera,
                       std::vector<DrawItem>& out, std::uint32_t group = 0) const;

 private:
  struct Trail {
    struct Point {
      glm::vec3 position;
      double time;
    };
    std::deque<Point> points;
    std::uint64_t seen = 0;
  };
  // Every trail of one colour in one mesh.
  struct Ribbon {
    glm::vec4 color{1.0f};
    engine::Mesh mesh;
  };
  struct Held {
    std::shared_ptr<const engine::Mesh> mesh;
    std::uint64_t seen = 0;
  };
  void BuildTrails(const engine::Scene& scene, const CameraView& camera, RenderFrame& frame);
  void BuildArrows(const engine::Scene& scene, const CameraView& camera, glm::vec2 viewport);

  engine::Mesh _sphere, _cube, _quad, _diamond, _ring;
  std::unordered_map<int, Trail> _trails;
  std::vector<std::unique_ptr<Ribbon>> _ribbons;  // boxed: the renderer knows a mesh by its address
  std::unordered_map<const engine::Mesh*, Held> _held;
  std::vector<engine::MeshRenderer*> _renderers;  // this frame's, storage kept
  std::vector<EdgeArrow> _arrows;
  std::uint64_t _frame = 0;
  std::uint64_t _ribbonVersion = 0;
  bool _foundCamera = false;
};

}  // namespace render
