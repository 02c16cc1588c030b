#include "game/arena/ArenaLoader.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "engine/data/JsonReader.h"
#include "game/arena/ArenaEdges.h"
#include "game/arena/Looks.h"

namespace game {
namespace {

constexpr float kMaxCoord = 500.0f;

// Refuses a point farther out than any arena reaches, showing the point read.
void CheckInside(engine::JsonReader& r, std::string_view key, const glm::vec3& p, std::string_view what) {
  if (std::abs(p.x) <= kMaxCoord && std::abs(p.z) <= kMaxCoord) return;
  const nlohmann::json found = {p.x, p.y, p.z};
  r.Fail(key, what, &found);
}

CharacterSpec ReadCharacter(engine::JsonReader r) {
  CharacterSpec c;
  c.moveSpeed = r.Float("moveSpeed", c.moveSpeed, 0.0f, 50.0f);
  c.startRotationSpeed = r.Float("startRotationSpeed", c.startRotationSpeed, 0.0f, 5000.0f);
  c.endRotationSpeed = r.Float("endRotationSpeed", c.endRotationSpeed, 0.0f, 5000.0f);
  c.maxScale = r.Float("maxScale", c.maxScale, 0.1f, 20.0f);
  r.Finish();
  return c;
}

// One mob's stats over `base` (a group's defaults); `allowOffset` only for the mobs themselves.
MobSpec ReadMob(engine::JsonReader r, const MobSpec& base, bool allowOffset) {
  MobSpec m = base;
  m.attackType = r.Choice("attackType", m.attackType, {"melee", "projectile"});
  m.level = r.Int("level", m.level, 1, 50);
  m.health = r.Int("health", m.health, 1, 100000);
  m.damage = r.Int("damage", m.damage, 0, 100000);
  m.xpReward = r.Int("xpReward", m.xpReward, 0, 100000);
  m.speed = r.Float("speed", m.speed, 0.0f, 50.0f);
  m.patrolRange = r.Float("patrolRange", m.patrolRange, 0.0f, 200.0f);
  m.detectionRange = r.Float("detectionRange", m.detectionRange, 0.0f, 200.0f);
  m.returnRange = r.Float("returnRange", m.returnRange, 0.0f, 500.0f);
  m.attackRange = r.Float("attackRange", m.attackRange, 0.0f, 100.0f);
  m.healRate = r.Float("healRate", m.healRate, 0.0f, 10000.0f);
  if (allowOffset && r.Has("offset")) {
    m.offset = r.Vec3("offset", glm::vec3(0.0f));
    CheckInside(r, "offset", *m.offset, "an offset inside the arena");
  }
  r.Finish();
  return m;
}

}  // namespace

std::filesystem::path ArenaLoader::DefaultArenaPath() {
  return std::filesystem::path(WHIRL_ASSET_DIR) / "arenas" / "meadow.json";
}

ArenaLoadResult ArenaLoader::LoadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {std::nullopt, fmt::format("{}: cannot be read (missing or not a file)", path.string())};
  std::ostringstream text;
  text << in.rdbuf();
  return Parse(text.str(), path.string());
}

ArenaLoadResult ArenaLoader::Parse(const std::string& text, const std::string& fileLabel) {
  nlohmann::json root = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (root.is_discarded()) {
    // Parse again with exceptions only to learn where it broke.
    try {
      [[maybe_unused]] auto reparsed = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
      return {std::nullopt, fmt::format("{}: not valid JSON near byte {}: {}", fileLabel, e.byte, e.what())};
    } catch (const nlohmann::json::exception& e) {
      // Numbers too large for a double end up here rather than as a parse error.
      return {std::nullopt, fmt::format("{}: not valid JSON: {}", fileLabel, e.what())};
    }
    return {std::nullopt, fmt::format("{}: not valid JSON", fileLabel)};
  }
  return FromJson(root, fileLabel);
}

ArenaLoadResult ArenaLoader::FromJson(const nlohmann::json& root, const std::string& fileLabel) {
  engine::JsonReader r(fileLabel, root);
  ArenaData a;
  a.file = fileLabel;
  if (r.ok()) {
    const int format = r.Int("format", 1, 1, 1);
    (void)format;
    a.name = r.String("name", a.name);

    engine::JsonReader match = r.Object("match");
    a.countdownSeconds = match.Int("countdownSeconds", a.countdownSeconds, 1, 3600);
    a.coinWinAmount = match.Int("coinWinAmount", a.coinWinAmount, 0, 1000000);
    a.coinLoseAmount = match.Int("coinLoseAmount", a.coinLoseAmount, 0, 1000000);
    a.coinCharUnlockAmount = match.Int("coinCharUnlockAmount", a.coinCharUnlockAmount, 0, 1000000);
    a.killExp = match.Int("killExp", a.killExp, 0, 1000000);
    a.characterNames = match.String("characterNames", a.characterNames);
    a.damages = match.IntList("damages", a.damages, 0);
    a.xpRequirements = match.IntList("xpRequirements", a.xpRequirements, 0);
    if (a.xpRequirements.back() <= 0) match.Fail("xpRequirements", "a list whose last entry is above 0", nullptr);
    a.givinForce = match.Float("givinForce", a.givinForce, 0.0f, 1000.0f);
    a.takenForce = match.Float("takenForce", a.takenForce, 0.0f, 1000.0f);
    a.slowMotionScale = match.Float("slowMotionScale", a.slowMotionScale, 0.01f, 1.0f);
    a.slowMotionDuration = match.Float("slowMotionDuration", a.slowMotionDuration, 0.0f, 10.0f);
    match.Finish();

    engine::JsonReader camera = r.Object("camera");
    a.nearOffset = camera.Vec3("nearOffset", a.nearOffset);
    a.farOffset = camera.Vec3("farOffset", a.farOffset);
    a.deathOffset = camera.Vec3("deathOffset", a.deathOffset);
    camera.Finish();

    engine::JsonReader ground = r.Object("ground", true);
    a.groundSize = ground.Vec2("size", a.groundSize);
    if (a.groundSize.x < 4.0f || a.groundSize.y < 4.0f || a.groundSize.x > 1000.0f || a.groundSize.y > 1000.0f)
      ground.Fail("size", "a size from 4 to 1000 on each side", nullptr);
    a.groundColor = ground.Color("color", a.groundColor);
    ground.Finish();

    for (engine::JsonReader o : r.Objects("obstacles")) {
      ObstacleSpec s;
      s.kind = o.Choice("kind", s.kind, {"rock", "crate_stack", "tree", "wall"});
      s.position = o.RequireVec3("position");
      s.size = o.Vec3("size", s.size);
      if (s.size.x <= 0.0f || s.size.y <= 0.0f || s.size.z <= 0.0f) o.Fail("size", "three sizes above 0", nullptr);
      s.yaw = o.Float("yaw", s.yaw, -360.0f, 360.0f);
      s.color = o.Color("color", s.color);
      o.Finish();
      a.obstacles.push_back(s);
    }
    for (engine::JsonReader w : r.Objects("water")) {
      WaterSpec s;
      s.position = w.RequireVec3("position");
      s.size = w.Vec2("size", s.size);
      if (s.size.x <= 0.0f || s.size.y <= 0.0f) w.Fail("size", "two sizes above 0", nullptr);
      w.Finish();
      a.water.push_back(s);
    }
    ArenaEdges::Read(r, a);
    std::vector<nlohmann::json> points = r.Array("spawnPoints");
    for (std::size_t i = 0; i < points.size(); ++i) {
      glm::vec3 p = r.ToVec3(points[i], fmt::format("$.spawnPoints[{}]", i));
      if (std::abs(p.x) > kMaxCoord || std::abs(p.z) > kMaxCoord)
        r.Fail(fmt::format("spawnPoints[{}]", i), "a point inside the arena", &points[i]);
      a.spawnPoints.push_back(p);
    }

    a.hero = ReadCharacter(r.Object("hero", true));
    for (engine::JsonReader c : r.Objects("rivals")) a.rivals.push_back(ReadCharacter(c));

    for (engine::JsonReader g : r.Objects("mobGroups")) {
      MobGroupSpec group;
      group.name = g.String("name", group.name);
      group.center = g.RequireVec3("center");
      CheckInside(g, "center", group.center, "a point inside the arena");
      group.radius = g.Float("radius", group.radius, 0.0f, 200.0f);
      const MobSpec base = ReadMob(g.Object("defaults"), MobSpec{}, false);
      for (engine::JsonReader m : g.Objects("mobs", true, 1)) group.mobs.push_back(ReadMob(m, base, true));
      g.Finish();
      a.mobGroups.push_back(std::move(group));
    }
    for (engine::JsonReader p : r.Objects("props")) {
      PropSpec s;
      s.kind = p.Choice("kind", s.kind, {"crate", "barrel", "vase", "crystal"});
      s.variant = p.Int("variant", s.variant, 0, std::max(0, PropVariantCount(s.kind) - 1));
      s.position = p.RequireVec3("position");
      CheckInside(p, "position", s.position, "a point inside the arena");
      s.yaw = p.Float("yaw", s.yaw, -360.0f, 360.0f);
      s.health = p.Int("health", s.health, 1, 100000);
      s.xpReward = p.Int("xpReward", s.xpReward, 0, 100000);
      p.Finish();
      a.props.push_back(s);
    }
    r.Finish();
  }
  if (!r.ok()) return {std::nullopt, r.error()};
  return {std::move(a), {}};
}

}  // namespace game
