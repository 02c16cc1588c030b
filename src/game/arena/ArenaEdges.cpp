#include "game/arena/ArenaEdges.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/data/JsonReader.h"
#include "engine/nav/NavMeshBuildInput.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Layers.h"
#include "game/arena/Looks.h"

namespace game {
namespace {

// Points closer than this count as the same place (authored values are rounded by hand).
constexpr float kTolerance = 0.01f;
// How far water may stop short of the rim and still count as reaching it.
constexpr float kShoreSlack = 0.05f;
// How far open sea runs out from a water stretch.
constexpr float kSeaReach = 160.0f;
// The low wall you see on a barrier: its depth and height.
constexpr float kWallDepth = 0.9f;
constexpr float kWallHeight = 1.1f;
const glm::vec4 kWallStone{0.62f, 0.6f, 0.56f, 1.0f};

bool RunsAlongX(std::string_view side) { return side == "north" || side == "south"; }

// Half the side's length: the sides run from -half to +half.
float HalfLength(const ArenaData& a, std::string_view side) {
  return RunsAlongX(side) ? a.groundSize.x * 0.5f : a.groundSize.y * 0.5f;
}

// How far the side lies from the centre, and which way is out.
float RimDistance(const ArenaData& a, std::string_view side) {
  return RunsAlongX(side) ? a.groundSize.y * 0.5f : a.groundSize.x * 0.5f;
}
glm::vec3 Outward(std::string_view side) {
  if (side == "north") return {0.0f, 0.0f, 1.0f};
  if (side == "south") return {0.0f, 0.0f, -1.0f};
  if (side == "east") return {1.0f, 0.0f, 0.0f};
  return {-1.0f, 0.0f, 0.0f};
}
glm::vec3 Along(std::string_view side) { return RunsAlongX(side) ? glm::vec3(1, 0, 0) : glm::vec3(0, 0, 1); }
const char* AxisName(std::string_view side) { return RunsAlongX(side) ? "x" : "z"; }

// Where the rim point `t` along `side` lies in the world.
glm::vec3 RimPoint(const ArenaData& a, std::string_view side, float t) {
  return Outward(side) * RimDistance(a, side) + Along(side) * t;
}

bool Near(float a, float b) { return std::abs(a - b) <= kTolerance; }

// The kind of the stretch touching the corner where `side` meets its neighbour at the `t` end.
const EdgeSpec* CornerNeighbour(const std::vector<EdgeSpec>& rim, const ArenaData& a, const EdgeSpec& e, bool atEnd) {
  const glm::vec3 corner = RimPoint(a, e.side, atEnd ? e.to : e.from);
  for (const EdgeSpec& other : rim) {
    if (other.side == e.side) continue;
    for (const float t : {other.from, other.to}) {
      if (glm::length(RimPoint(a, other.side, t) - corner) <= kTolerance * 2.0f) return &other;
    }
  }
  return nullptr;
}

}  // namespace

void ArenaEdges::Read(engine::JsonReader& root, ArenaData& arena) {
  if (!root.Has("edges")) return;
  engine::JsonReader edges = root.Object("edges");
  for (const std::string_view side : kSides) {
    const float half = HalfLength(arena, side);
    const char* axis = AxisName(side);
    float at = -half;  // where the next stretch must start
    bool sideOk = true;
    std::vector<engine::JsonReader> stretches = edges.Objects(side, true, 1);
    for (engine::JsonReader& s : stretches) {
      EdgeSpec e;
      e.side = std::string(side);
      if (!s.Has("kind")) s.Fail("kind", "\"barrier\" or \"water\"", nullptr);
      e.kind = s.Choice("kind", e.kind, {"barrier", "water"});
      e.from = s.Float("from", at);
      e.to = s.Float("to", half);
      if (!Near(e.from, at)) {
        const nlohmann::json found = e.from;
        const std::string expected =
            at == -half ? fmt::format("the side's start, {} = {}", axis, at)
                        : fmt::format("{} = {}, where the stretch before it ends (no gaps, no overlaps)", axis, at);
        s.Fail("from", expected, &found);
        sideOk = false;
      } else if (e.to <= e.from + kTolerance || e.to > half + kTolerance) {
        const nlohmann::json found = e.to;
        s.Fail("to", fmt::format("an end past from ({} = {}) and at most the side's end, {}", axis, e.from, half), &found);
        sideOk = false;
      } else if (e.kind == "water") {
        if (const auto gap = WaterGap(arena, e)) {
          const nlohmann::json found = fmt::format("no water from {} = {} to {}", axis, gap->x, gap->y);
          s.Fail("kind",
                 fmt::format("water reaching the {} rim all along {} = {} to {} (or a \"barrier\")", side, axis,
                             e.from, e.to),
                 &found);
          sideOk = false;
        }
      }
      s.Finish();
      at = e.to;
      arena.edges.push_back(e);
    }
    if (sideOk && !stretches.empty() && !Near(at, half)) {
      const nlohmann::json found = at;
      edges.Fail(side, fmt::format("stretches reaching the side's end, {} = {} (the last ends too soon)", axis, half),
                 &found);
    }
  }
  edges.Finish();
}

std::vector<EdgeSpec> ArenaEdges::Resolve(const ArenaData& arena) {
  if (!arena.edges.empty()) return arena.edges;
  std::vector<EdgeSpec> rim;
  for (const std::string_view side : kSides) {
    const float half = HalfLength(arena, side);
    rim.push_back(EdgeSpec{std::string(side), "barrier", -half, half});
  }
  return rim;
}

std::optional<glm::vec2> ArenaEdges::WaterGap(const ArenaData& arena, const EdgeSpec& edge) {
  const float rim = RimDistance(arena, edge.side);
  const glm::vec3 out = Outward(edge.side), along = Along(edge.side);
  // Each pond reaching the rim covers a span along the side.
  std::vector<glm::vec2> spans;
  for (const WaterSpec& w : arena.water) {
    const glm::vec3 half(w.size.x * 0.5f, 0.0f, w.size.y * 0.5f);
    const float centreOut = glm::dot(w.position, out), halfOut = std::abs(glm::dot(half, out));
    const float centreAlong = glm::dot(w.position, along), halfAlong = std::abs(glm::dot(half, along));
    if (centreOut + halfOut < rim - kShoreSlack || centreOut - halfOut >= rim) continue;
    spans.emplace_back(centreAlong - halfAlong, centreAlong + halfAlong);
  }
  std::sort(spans.begin(), spans.end(), [](glm::vec2 a, glm::vec2 b) { return a.x < b.x; });
  float covered = edge.from;
  for (const glm::vec2 s : spans) {
    if (s.x > covered + kTolerance && covered < edge.to - kTolerance) return glm::vec2(covered, std::min(s.x, edge.to));
    covered = std::max(covered, s.y);
  }
  if (covered < edge.to - kTolerance) return glm::vec2(covered, edge.to);
  return std::nullopt;
}

void ArenaEdges::BarrierBox(const ArenaData& arena, const EdgeSpec& edge, glm::vec3& center, glm::vec3& size) {
  const float length = edge.to - edge.from + 2.0f * kBarrierThickness;
  center = RimPoint(arena, edge.side, (edge.from + edge.to) * 0.5f) + Outward(edge.side) * (kBarrierThickness * 0.5f);
  center.y = kBarrierHeight * 0.5f - 0.5f;  // a little below the ground, so nothing slips under
  size = RunsAlongX(edge.side) ? glm::vec3(length, kBarrierHeight, kBarrierThickness)
                               : glm::vec3(kBarrierThickness, kBarrierHeight, length);
}

std::vector<ArenaEdges::SeaArea> ArenaEdges::SeaAreas(const ArenaData& arena) {
  const std::vector<EdgeSpec> rim = Resolve(arena);
  std::vector<SeaArea> areas;
  for (const EdgeSpec& e : rim) {
    if (e.kind != "water") continue;
    // At a corner it meets the sea of a watery neighbour, so no meadow shows in between.
    const EdgeSpec* before = Near(e.from, -HalfLength(arena, e.side)) ? CornerNeighbour(rim, arena, e, false) : nullptr;
    const EdgeSpec* after = Near(e.to, HalfLength(arena, e.side)) ? CornerNeighbour(rim, arena, e, true) : nullptr;
    const float from = e.from - (before && before->kind == "water" ? kSeaReach : 0.0f);
    const float to = e.to + (after && after->kind == "water" ? kSeaReach : 0.0f);
    const glm::vec3 a = RimPoint(arena, e.side, from), b = RimPoint(arena, e.side, to) + Outward(e.side) * kSeaReach;
    areas.push_back({{std::min(a.x, b.x), std::min(a.z, b.z)}, {std::max(a.x, b.x), std::max(a.z, b.z)}, Outward(e.side)});
  }
  return areas;
}

void ArenaEdges::AddToNav(const ArenaData& arena, engine::NavMeshBuildInput& nav) {
  for (const EdgeSpec& e : Resolve(arena)) {
    glm::vec3 center, size;
    BarrierBox(arena, e, center, size);
    nav.AddObstacle(center, size * 0.5f);
  }
}

void ArenaEdges::Build(engine::Scene& scene, const ArenaData& arena) {
  const std::vector<EdgeSpec> rim = Resolve(arena);
  const int environment = engine::Layers::NameToLayer("Environment");
  engine::GameObject& parent = scene.CreateGameObject("Rim");
  for (const EdgeSpec& e : rim) {
    glm::vec3 center, size;
    BarrierBox(arena, e, center, size);
    // The solid part: a static box, whether a wall shows or water lies in front of it.
    engine::GameObject& solid = scene.CreateGameObject(e.kind == "barrier" ? "Barrier" : "Backstop", &parent.transform());
    solid.SetLayer(environment);
    solid.transform().SetPosition(center);
    solid.AddComponent<engine::BoxCollider>().SetSize(size);

    if (e.kind == "barrier") {
      const bool fromCorner = Near(e.from, -HalfLength(arena, e.side));
      const bool toCorner = Near(e.to, HalfLength(arena, e.side));
      // North and south walls run over the corners; east and west ones stop at them.
      const float extend = RunsAlongX(e.side) ? kWallDepth : 0.0f;
      const float from = e.from - (fromCorner ? extend : 0.0f), to = e.to + (toCorner ? extend : 0.0f);
      const glm::vec3 at = RimPoint(arena, e.side, (from + to) * 0.5f) + Outward(e.side) * (kWallDepth * 0.5f);
      const float yaw = RunsAlongX(e.side) ? 0.0f : 90.0f;
      engine::GameObject& wall =
          BuildObstacle(scene, "wall", at, {to - from, kWallHeight, kWallDepth}, yaw, kWallStone);
      wall.SetName("RimWall");
      wall.transform().SetParent(&parent.transform());
    }
  }
  for (const SeaArea& area : SeaAreas(arena)) {
    engine::GameObject& sea = BuildSea(scene, area.min, area.max, area.outward);
    sea.transform().SetParent(&parent.transform());
  }
}

}  // namespace game
