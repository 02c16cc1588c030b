/*
 * Turns arena JSON into a checked ArenaData. LoadFile reads the bytes and hands them to Parse,
 * which applies the size and nesting limits and passes the document to FromJson. FromJson reads
 * section by section over the defaults of ArenaData, so a key the file leaves out keeps its
 * default, while problems gather in the root reader. Only data read without a problem goes on to
 * ArenaValidator and then, if asked for, to ArenaPlayability. Each of the three stages returns
 * either the arena or a message saying what is wrong. Inside FromJson the order matters, because
 * the rim is checked against ground and water already read.
 */
#include "game/arena/ArenaLoader.h"

#include <algorithm>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/data/JsonDocument.h"
#include "engine/data/JsonReader.h"
#include "engine/data/RegularFile.h"
#include "game/arena/ArenaEdges.h"
#include "game/arena/ArenaPlayability.h"
#include "game/arena/ArenaValidator.h"
#include "game/arena/Looks.h"

namespace game {
namespace {

// Limits an arena file must keep (docs/arena-format.md lists every one). Values a player would
// never author but that keep every later computation finite and a match quick to run.
constexpr std::size_t kMaxFileBytes = 4 * 1024 * 1024;  // the shipped arena is about 16 KB
constexpr int kMaxDepth = 16;                            // the format itself nests 5 deep
constexpr float kMaxCoord = 500.0f;                      // any position, on each axis
constexpr float kMaxCameraOffset = 100.0f;
constexpr float kMaxObstacleSize = 200.0f;
constexpr float kMaxWaterSize = 1000.0f;
constexpr int kMaxHealth = 100000;
constexpr int kMaxMatchSeconds = 600;  // a headless run gives up on a match after 900 s
constexpr std::size_t kMaxLevels = 50;
constexpr std::size_t kMaxRivals = 15;
constexpr std::size_t kMaxMobGroups = 20;
constexpr std::size_t kMaxMobsPerGroup = 50;
// Needed beside the two limits above, which alone would let 20 groups of 50 mobs make 1000.
constexpr std::size_t kMaxMobs = 100;
constexpr std::size_t kMaxProps = 200;
constexpr std::size_t kMaxObstacles = 200;
constexpr std::size_t kMaxWater = 32;
constexpr std::size_t kMaxSpawnPoints = 64;
constexpr std::size_t kMaxNameBytes = 64;
constexpr std::size_t kMaxNameListBytes = 2048;
constexpr float kMaxRespawnSeconds = 600.0f;  // the longest match
constexpr float kMinSwordReach = 0.1f;
constexpr float kMaxSwordReach = 10.0f;

// Refuses a point farther out than any arena reaches, showing the point read.
void CheckInside(engine::JsonReader& r, std::string_view key, const glm::vec3& p, std::string_view what) {
  // Only x and z are compared, so height is left to the caller's own read. Exactly 500 still
  // passes. The test asks for what is inside, so a NaN fails both comparisons and is refused too.
  if (std::abs(p.x) <= kMaxCoord && std::abs(p.z) <= kMaxCoord) return;
  const nlohmann::json found = {p.x, p.y, p.z};
  r.Fail(key, what, &found);
}

// Serves the hero and each rival. Each read passes the member's current value as its fallback, so
// the defaults live in CharacterSpec alone and changing one there changes it here.
CharacterSpec ReadCharacter(engine::JsonReader r) {
  CharacterSpec c;
  c.moveSpeed = r.Float("moveSpeed", c.moveSpeed, 0.0f, 50.0f);
  c.startRotationSpeed = r.Float("startRotationSpeed", c.startRotationSpeed, 0.0f, 5000.0f);
  c.endRotationSpeed = r.Float("endRotationSpeed", c.endRotationSpeed, 0.0f, 5000.0f);
  c.maxScale = r.Float("maxScale", c.maxScale, 0.1f, 20.0f);
  c.health = r.Int("health", c.health, 1, kMaxHealth);
  c.healDelay = r.Float("healDelay", c.healDelay, 0.0f, kMaxRespawnSeconds);
  c.healRate = r.Int("healRate", c.healRate, 0, kMaxHealth);
  r.Finish();
  return c;
}

// One mob's stats over `base` (a group's defaults); `allowOffset` only for the mobs themselves.
MobSpec ReadMob(engine::JsonReader r, const MobSpec& base, bool allowOffset) {
  // Starting from a copy makes the layering work: a mob's own key wins, then the group's defaults,
  // then MobSpec. With defaults of health 80, a mob that gives only level 3 gets level 3 and
  // health 80; without defaults its health would be 50.
  MobSpec m = base;
  m.attackType = r.Choice("attackType", m.attackType, {"melee", "projectile"});
  m.level = r.Int("level", m.level, 1, 50);
  m.health = r.Int("health", m.health, 1, kMaxHealth);
  m.damage = r.Int("damage", m.damage, 0, kMaxHealth);
  m.xpReward = r.Int("xpReward", m.xpReward, 0, 100000);
  m.speed = r.Float("speed", m.speed, 0.0f, 50.0f);
  m.patrolRange = r.Float("patrolRange", m.patrolRange, 0.0f, 200.0f);
  m.detectionRange = r.Float("detectionRange", m.detectionRange, 0.0f, 200.0f);
  m.returnRange = r.Float("returnRange", m.returnRange, 0.0f, 500.0f);
  m.attackRange = r.Float("attackRange", m.attackRange, 0.0f, 100.0f);
  m.healRate = r.Float("healRate", m.healRate, 0.0f, 10000.0f);
  m.respawnSeconds = r.Float("respawnSeconds", m.respawnSeconds, 0.0f, kMaxRespawnSeconds);
  // An absent offset must stay unset rather than become zero. MobPosition places a mob without one
  // on the group's circle, while a zero offset would put it right on the centre.
  if (allowOffset && r.Has("offset")) {
    m.offset = r.Vec3("offset", glm::vec3(0.0f), 2.0f * kMaxCoord);
    CheckInside(r, "offset", *m.offset, "an offset inside the arena");
  }
  r.Finish();
  return m;
}

}  // namespace

std::filesystem::path ArenaLoader::DefaultArenaPath() {
  return std::filesystem::path(WHIRL_ASSET_DIR) / "arenas" / "meadow.json";
}

// When `bytes` is given it receives the text as read, even if the arena is then refused, so a
// caller can still look at it. If reading the file fails, `bytes` is left untouched.
ArenaLoadResult ArenaLoader::LoadFile(const std::filesystem::path& path, std::string* bytes, Checks checks) {
  std::string text;
  if (std::string error = engine::ReadRegularFile(path, kMaxFileBytes, text); !error.empty()) {
    return {std::nullopt, std::move(error)};
  }
  ArenaLoadResult result = Parse(text, path.string(), checks);
  // Moved only after Parse is done, since Parse works on `text` by reference.
  if (bytes) *bytes = std::move(text);
  return result;
}

ArenaLoadResult ArenaLoader::Parse(const std::string& text, const std::string& fileLabel, Checks checks) {
  // Repeats the limit LoadFile applies while reading, so text handed straight to Parse meets it
  // too, before any parsing work is spent on it.
  if (text.size() > kMaxFileBytes) {
    return {std::nullopt, fmt::format("{}: is {} bytes, more than the {} bytes allowed", fileLabel, text.size(),
                                      kMaxFileBytes)};
  }
  engine::JsonDocument document = engine::ParseJsonDocument(text, fileLabel, kMaxDepth);
  if (!document.ok()) return {std::nullopt, std::move(document.error)};
  return FromJson(document.value, fileLabel, checks);
}

ArenaLoadResult ArenaLoader::FromJson(const nlohmann::json& root, const std::string& fileLabel, Checks checks) {
  engine::JsonReader r(fileLabel, root);
  ArenaData a;
  a.file = fileLabel;
  // Nothing in this block returns early: after a problem the later sections are still read, and
  // the single r.ok() test behind the block decides. Code added here must therefore cope with
  // values from a section that failed.
  if (r.ok()) {
    // The read is itself the check: the allowed range is 1 to 1 and a file without the key counts
    // as 1, so the value has no further use.
    const int format = r.Int("format", 1, 1, 1);
    (void)format;
    a.name = r.String("name", a.name, kMaxNameBytes);

    engine::JsonReader match = r.Object("match");
    a.countdownSeconds = match.Int("countdownSeconds", a.countdownSeconds, 1, kMaxMatchSeconds);
    a.coinWinAmount = match.Int("coinWinAmount", a.coinWinAmount, 0, 1000000);
    a.coinLoseAmount = match.Int("coinLoseAmount", a.coinLoseAmount, 0, 1000000);
    a.coinCharUnlockAmount = match.Int("coinCharUnlockAmount", a.coinCharUnlockAmount, 0, 1000000);
    a.killExp = match.Int("killExp", a.killExp, 0, 1000000);
    a.characterNames = match.String("characterNames", a.characterNames, kMaxNameListBytes);
    a.damages = match.IntList("damages", a.damages, 0, kMaxHealth, kMaxLevels);
    a.xpRequirements = match.IntList("xpRequirements", a.xpRequirements, 0, 10000000, kMaxLevels);
    // The last requirement is the experience at which the sword is fully grown. At 0 a fighter
    // would have reached it before earning anything.
    if (a.xpRequirements.back() <= 0)
      match.Fail("xpRequirements", "a list whose last entry is above 0", match.Peek("xpRequirements"));
    a.givinForce = match.Float("givinForce", a.givinForce, 0.0f, 1000.0f);
    a.takenForce = match.Float("takenForce", a.takenForce, 0.0f, 1000.0f);
    a.slowMotionScale = match.Float("slowMotionScale", a.slowMotionScale, 0.01f, 1.0f);
    a.slowMotionDuration = match.Float("slowMotionDuration", a.slowMotionDuration, 0.0f, 10.0f);
    match.Finish();

    engine::JsonReader camera = r.Object("camera");
    a.nearOffset = camera.Vec3("nearOffset", a.nearOffset, kMaxCameraOffset);
    a.farOffset = camera.Vec3("farOffset", a.farOffset, kMaxCameraOffset);
    a.deathOffset = camera.Vec3("deathOffset", a.deathOffset, kMaxCameraOffset);
    camera.Finish();

    engine::JsonReader ground = r.Object("ground", true);
    a.groundSize = ground.Vec2("size", a.groundSize);
    // The size is read without bounds of its own, so this holds both axes to 4 to 1000, ends
    // included.
    if (a.groundSize.x < 4.0f || a.groundSize.y < 4.0f || a.groundSize.x > 1000.0f || a.groundSize.y > 1000.0f)
      ground.Fail("size", "a size from 4 to 1000 on each side", ground.Peek("size"));
    a.groundColor = ground.Color("color", a.groundColor);
    ground.Finish();

    for (engine::JsonReader o : r.Objects("obstacles", false, 0, kMaxObstacles)) {
      ObstacleSpec s;
      s.kind = o.Choice("kind", s.kind, {"rock", "crate_stack", "tree", "wall"});
      s.position = o.RequireVec3("position", kMaxCoord);
      s.size = o.Vec3("size", s.size, engine::JsonReader::Bounds::Above(0.0f, kMaxObstacleSize));
      s.yaw = o.Float("yaw", s.yaw, -360.0f, 360.0f);
      s.color = o.Color("color", s.color);
      o.Finish();
      a.obstacles.push_back(s);
    }
    for (engine::JsonReader w : r.Objects("water", false, 0, kMaxWater)) {
      WaterSpec s;
      s.position = w.RequireVec3("position", kMaxCoord);
      s.size = w.Vec2("size", s.size, engine::JsonReader::Bounds::Above(0.0f, kMaxWaterSize));
      w.Finish();
      a.water.push_back(s);
    }
    // Must follow ground and water. Each side's ends come from the ground size, so a 60 wide
    // ground has a north side from -30 to 30, and water stretches are compared with the ponds.
    // Read earlier, it would measure the default ground and find no pond under any water stretch.
    ArenaEdges::Read(r, a);
    std::vector<const nlohmann::json*> points = r.Array("spawnPoints", kMaxSpawnPoints);
    for (std::size_t i = 0; i < points.size(); ++i) {
      // Spawn points are bare vectors, not objects with a reader of their own, so the JSON path
      // for messages is put together here, such as $.spawnPoints[2] for the third.
      a.spawnPoints.push_back(r.ToVec3(*points[i], fmt::format("$.spawnPoints[{}]", i), kMaxCoord));
    }

    engine::JsonReader sword = r.Object("sword");
    a.sword.reach = sword.Float("reach", a.sword.reach, kMinSwordReach, kMaxSwordReach);
    a.sword.grownReach = sword.Float("grownReach", a.sword.grownReach, kMinSwordReach, kMaxSwordReach);
    // Compared only if both values read well, so one bad number does not bring a second complaint.
    // Equal reaches pass. Raising reach to 2 while leaving grownReach out is refused, because its
    // default of 1.35 is then the smaller.
    if (sword.ok() && a.sword.grownReach < a.sword.reach)
      sword.Fail("grownReach", fmt::format("a reach of at least $.sword.reach ({})", a.sword.reach), sword.Peek("grownReach"));
    sword.Finish();

    a.hero = ReadCharacter(r.Object("hero", true));
    for (engine::JsonReader c : r.Objects("rivals", false, 0, kMaxRivals)) a.rivals.push_back(ReadCharacter(c));

    std::size_t mobs = 0;
    for (engine::JsonReader g : r.Objects("mobGroups", false, 0, kMaxMobGroups)) {
      MobGroupSpec group;
      group.name = g.String("name", group.name, kMaxNameBytes);
      group.center = g.RequireVec3("center", kMaxCoord);
      CheckInside(g, "center", group.center, "a point inside the arena");
      group.radius = g.Float("radius", group.radius, 0.0f, 200.0f);
      // Read before the mobs, which are layered over it. Passing false keeps an offset out of the
      // defaults, so no mob can inherit one.
      const MobSpec base = ReadMob(g.Object("defaults"), MobSpec{}, false);
      for (engine::JsonReader m : g.Objects("mobs", true, 1, kMaxMobsPerGroup)) group.mobs.push_back(ReadMob(m, base, true));
      mobs += group.mobs.size();
      // `mobs` runs across groups, so the group that crosses the limit is the one named: sizes 50,
      // 40 and 20 give 50, 90 and 110, and the third is reported.
      if (mobs > kMaxMobs) {
        g.Fail("mobs", fmt::format("at most {} mobs in all groups together", kMaxMobs), g.Peek("mobs"));
      }
      g.Finish();
      a.mobGroups.push_back(std::move(group));
    }
    for (engine::JsonReader p : r.Objects("props", false, 0, kMaxProps)) {
      PropSpec s;
      s.kind = p.Choice("kind", s.kind, {"crate", "barrel", "vase", "crystal"});
      // The kind has to be read first, as it sets the highest variant: a kind with 3 looks allows
      // 0 to 2. The max keeps the range at 0 to 0 if a kind reports no looks, where it would
      // otherwise end at -1.
      s.variant = p.Int("variant", s.variant, 0, std::max(0, PropVariantCount(s.kind) - 1));
      s.position = p.RequireVec3("position", kMaxCoord);
      CheckInside(p, "position", s.position, "a point inside the arena");
      s.yaw = p.Float("yaw", s.yaw, -360.0f, 360.0f);
      s.health = p.Int("health", s.health, 1, kMaxHealth);
      s.xpReward = p.Int("xpReward", s.xpReward, 0, 100000);
      s.respawnSeconds = p.Float("respawnSeconds", s.respawnSeconds, 0.0f, kMaxRespawnSeconds);
      p.Finish();
      a.props.push_back(s);
    }
    r.Finish();
  }
  if (!r.ok()) return {std::nullopt, r.error()};
  // Runs only on values that already passed their own limits, so it can judge the arena as a
  // whole.
  if (std::string problem = ArenaValidator::Check(a); !problem.empty()) return {std::nullopt, std::move(problem)};
  // Comes last, on an arena the validator has accepted; any other `checks` value skips it.
  if (checks == Checks::All) {
    if (std::string problem = ArenaPlayability::Check(a); !problem.empty()) return {std::nullopt, std::move(problem)};
  }
  return {std::move(a), {}};
}

}  // namespace game
