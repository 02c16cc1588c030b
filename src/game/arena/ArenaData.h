#pragma once

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace game {

/// Authored values of one fighter (hero or rival).
struct CharacterSpec {
  float moveSpeed = 5.0f;
  float startRotationSpeed = 360.0f;  ///< Spin in degrees per second with no experience.
  float endRotationSpeed = 720.0f;
  float maxScale = 3.0f;
  int health = 100;         ///< Maximum and starting health.
  float healDelay = 3.0f;   ///< Seconds without a hit before health starts coming back.
  int healRate = 2;         ///< Health per 0.1 s while it comes back.
};

/// A solid block the fighters walk around.
struct ObstacleSpec {
  std::string kind = "rock";  ///< "rock", "crate_stack", "tree", "wall"
  glm::vec3 position{0.0f};
  glm::vec3 size{2.0f, 2.0f, 2.0f};
  float yaw = 0.0f;  ///< Degrees.
  glm::vec4 color{0.55f, 0.55f, 0.6f, 1.0f};
};

/// A rectangle of water (its surface at y = 0); fighters drown in it.
struct WaterSpec {
  glm::vec3 position{0.0f};
  glm::vec2 size{10.0f, 10.0f};
};

/// One stretch of the arena's rim and what keeps fighters in there.
struct EdgeSpec {
  std::string side;              ///< "north" (+z), "east" (+x), "south" (-z) or "west" (-x).
  std::string kind = "barrier";  ///< "barrier" (a wall nothing passes) or "water" (fighters drown).
  float from = 0.0f;             ///< Start along the side, metres: x on north and south, z on east and west.
  float to = 0.0f;               ///< End along the side, above `from`.
};

/// One mob's authored stats. A group's `defaults` fill what its mobs leave out.
struct MobSpec {
  std::string attackType = "melee";  ///< "melee" or "projectile"
  int level = 1;
  int health = 50;
  int damage = 5;                 ///< Per attack; an attack takes about a second.
  float speed = 3.0f;             ///< Units per second; 0 stands still and cannot be pushed.
  int xpReward = 50;              ///< Paid to the character that kills it.
  float patrolRange = 3.0f;       ///< Wander radius around the spawn point; 0 stands guard.
  float detectionRange = 5.0f;    ///< Notices characters this close.
  float returnRange = 10.0f;      ///< Leash from where a chase began.
  float attackRange = 2.0f;       ///< Attacks from this close.
  float healRate = 15.0f;         ///< Health per 0.1 s while walking home.
  float respawnSeconds = 15.0f;   ///< Game time from its death until it stands at home again.
  /// Offset from the group's centre; absent: spread evenly on the group's circle.
  std::optional<glm::vec3> offset;
};
/// One mob group: mobs around a centre that share one look.
struct MobGroupSpec {
  std::string name = "Mobs";
  glm::vec3 center{0.0f};
  float radius = 3.0f;  ///< Circle the mobs without an offset stand on.
  std::vector<MobSpec> mobs;

  /// Where mob `index` stands: the centre plus its offset, or its place on the circle (the
  /// mobs spaced evenly, the first straight along +z).
  [[nodiscard]] glm::vec3 MobPosition(std::size_t index) const {
    const MobSpec& m = mobs.at(index);
    if (m.offset) return center + *m.offset;
    const float angle = 6.28318531f * static_cast<float>(index) / static_cast<float>(mobs.size());
    return center + glm::vec3(std::sin(angle), 0.0f, std::cos(angle)) * radius;
  }
};

/// One breakable prop.
struct PropSpec {
  std::string kind = "crate";  ///< "crate", "barrel", "vase", "crystal"
  int variant = 0;             ///< Which look of its kind (0 to 2).
  glm::vec3 position{0.0f};
  float yaw = 0.0f;
  int health = 20;
  int xpReward = 20;
  float respawnSeconds = 5.0f;  ///< Game time from a break until it is whole again.
};

/// Every fighter's sword: how far its hit volume reaches along the blade, in the sword's own
/// metres (the fighter's body scale multiplies them), before and after growing. The drawn
/// blade follows: its length from guard to tip keeps to `reach`, its growth to `grownReach`.
struct SwordSpec {
  float reach = 0.7f;        ///< With no experience.
  float grownReach = 1.35f;  ///< Once the total experience reaches the last requirement.
};

/// Everything an arena file authors. Defaults are the shipping values where the file is silent.
struct ArenaData {
  std::string file;  ///< Where it was read from (for messages).
  std::string name = "Arena";

  // Match and economy.
  int countdownSeconds = 90;
  int coinWinAmount = 100;
  int coinLoseAmount = 25;
  int coinCharUnlockAmount = 200;
  int killExp = 150;
  std::string characterNames = "Alex,Jamie,Morgan,Taylor,Jordan,Riley,Parker,Casey,Drew,Kai";
  std::vector<int> damages{10, 20, 30, 40, 50, 60, 70, 80, 90};
  std::vector<int> xpRequirements{0, 100, 250, 500, 800, 1200, 1700, 2300, 3000};
  float givinForce = 30.0f;
  float takenForce = 12.0f;
  float slowMotionScale = 0.5f;
  float slowMotionDuration = 0.5f;

  // Camera presets: follow offsets from the hero, near (no experience) and far (full growth).
  glm::vec3 nearOffset{0.0f, 13.0f, -9.0f};
  glm::vec3 farOffset{0.0f, 24.0f, -17.0f};
  glm::vec3 deathOffset{0.0f, 7.0f, -7.0f};

  // World.
  glm::vec2 groundSize{60.0f, 60.0f};
  glm::vec4 groundColor{0.47f, 0.78f, 0.36f, 1.0f};
  std::vector<ObstacleSpec> obstacles;
  std::vector<WaterSpec> water;
  /// The rim, side by side and in order along each side; empty means a barrier all round.
  std::vector<EdgeSpec> edges;
  std::vector<glm::vec3> spawnPoints;

  // Fighters.
  CharacterSpec hero;
  std::vector<CharacterSpec> rivals;
  SwordSpec sword;
  std::vector<MobGroupSpec> mobGroups;
  std::vector<PropSpec> props;
};

}  // namespace game
