#pragma once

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

/// One mob group: a guarded area and its members.
struct MobSpec {
  std::string look = "slime";        ///< Visual variant name.
  std::string attackType = "melee";  ///< "melee" or "projectile"
  int level = 1;
  int health = 60;
  int damage = 8;
  int expReward = 60;
  float speed = 3.5f;
  float detectionRange = 7.0f;
  float attackRange = 1.8f;
  float chaseRange = 14.0f;
  float healRate = 10.0f;
  bool patrol = true;
  glm::vec3 position{0.0f};
};
struct MobGroupSpec {
  std::string name = "Mobs";
  glm::vec3 center{0.0f};
  float radius = 6.0f;
  std::vector<MobSpec> mobs;
};

/// One breakable prop.
struct PropSpec {
  std::string kind = "crate";  ///< "crate", "barrel", "vase", "crystal"
  glm::vec3 position{0.0f};
  float yaw = 0.0f;
  int health = 20;
  int expReward = 20;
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
  std::vector<glm::vec3> spawnPoints;

  // Fighters.
  CharacterSpec hero;
  std::vector<CharacterSpec> rivals;
  std::vector<MobGroupSpec> mobGroups;
  std::vector<PropSpec> props;
};

}  // namespace game
