#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "game/arena/ArenaData.h"

namespace engine {
class JsonReader;
class Scene;
struct NavMeshBuildInput;
}  // namespace engine

namespace game {

/// The arena's rim: every stretch of the ground's edge is either water (fighters drown in it) or a
/// barrier (a low stone wall with a taller solid box behind it), so nothing walks or is knocked off
/// the ground. Behind water stretches an unseen wall stops whatever floats past the water (a dead
/// body, a mob) and open sea runs out to the horizon.
class ArenaEdges {
 public:
  /// The sides in file order.
  static constexpr std::array<std::string_view, 4> kSides{"north", "east", "south", "west"};
  /// How thick and tall the solid part of a barrier is, metres: bodies have no continuous
  /// collision, so it is thick enough that a push of up to about 100 units a second cannot get
  /// past its middle in one 0.02 s physics step.
  static constexpr float kBarrierThickness = 4.0f;
  static constexpr float kBarrierHeight = 4.0f;

  /// Reads the top-level `edges` object into `arena.edges` once the ground and water are read,
  /// checking that each side is covered end to end without gaps and that each water stretch has
  /// water reaching the rim all along it. Problems go to `root` (file, JSON path, reason).
  static void Read(engine::JsonReader& root, ArenaData& arena);
  /// The rim as authored, or a barrier along every side when the arena names none.
  [[nodiscard]] static std::vector<EdgeSpec> Resolve(const ArenaData& arena);
  /// The first stretch of `edge` (from, to along its side) where no water reaches the rim;
  /// nothing when the water covers it all.
  [[nodiscard]] static std::optional<glm::vec2> WaterGap(const ArenaData& arena, const EdgeSpec& edge);
  /// The solid box behind `edge`, centre and full size in world space: its inner face on the
  /// ground's edge, its ends past the corners so neighbouring sides close.
  static void BarrierBox(const ArenaData& arena, const EdgeSpec& edge, glm::vec3& center, glm::vec3& size);
  /// Open sea beyond a water stretch, out to the horizon (xz corners, and which way is out).
  struct SeaArea {
    glm::vec2 min{0.0f}, max{0.0f};
    glm::vec3 outward{0.0f};
  };
  /// Where open sea lies beyond the rim (the meadow grows nothing there).
  [[nodiscard]] static std::vector<SeaArea> SeaAreas(const ArenaData& arena);
  /// Builds the rim into `scene`: the colliders (Environment layer) and the walls and sea you see.
  static void Build(engine::Scene& scene, const ArenaData& arena);
  /// Adds the rim's solid boxes to what the navigation mesh leaves out.
  static void AddToNav(const ArenaData& arena, engine::NavMeshBuildInput& nav);
};

}  // namespace game
