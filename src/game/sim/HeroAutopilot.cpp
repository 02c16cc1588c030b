/*
 * Steers the hero frame by frame by writing a direction into the on-screen joystick. Each Gameplay
 * update picks a direction (flee, chase or wander), then bends it around water and the ground's
 * edge, so hazards have the last word even over fleeing. Chasing goes through the navigation mesh,
 * with the next corner cached between frames to spare a path query per frame. Configure must
 * supply the arena's water and ground size before the hazard tests mean anything for that arena.
 */
#include "game/sim/HeroAutopilot.h"

#include <cmath>
#include <limits>

#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/core/Time.h"
#include "engine/ui/Joystick.h"
#include "game/characters/Character.h"
#include "game/core/GameManager.h"
#include "game/core/SceneErrors.h"
#include "game/mobs/Mob.h"
#include "game/props/SliceableObject.h"
#include "game/ui/UIManager.h"

namespace game {
namespace {

glm::vec3 Flat(glm::vec3 v) { return {v.x, 0.0f, v.z}; }

// Turns the ground-plane direction about the vertical axis and drops its height; a positive
// quarter turn takes +z to +x.
glm::vec3 Rotate(glm::vec3 v, float radians) {
  const float c = std::cos(radians), s = std::sin(radians);
  return {v.x * c + v.z * s, 0.0f, -v.x * s + v.z * c};
}

}  // namespace

void HeroAutopilot::Configure(const ArenaData& arena) {
  _water.Build(arena.water, kMaxMargin);
  _groundHalf = arena.groundSize * 0.5f;
}

bool HeroAutopilot::IsUnsafe(glm::vec3 p, float margin) const {
  // The ground is centred on the origin, and _groundHalf.y bounds z. With a half size of 30 and a
  // margin of 1, x = 29.5 is already unsafe.
  if (std::abs(p.x) > _groundHalf.x - margin || std::abs(p.z) > _groundHalf.y - margin) return true;
  return _water.Contains(p, margin);
}

glm::vec3 HeroAutopilot::AvoidHazards(const glm::vec3& position, glm::vec3 dir) const {
  if (glm::length(dir) < 1e-4f) return dir;
  // Look ahead; turn in growing steps either way until the path is safe.
  for (int step = 0; step < 12; ++step) {
    // The angles run 0, -0.5, +0.5, -1.0, +1.0 and so on to -3.0 radians, so the smallest detour
    // that is clear 2.5 units ahead wins.
    const float angle = (step % 2 == 0 ? 1.0f : -1.0f) * static_cast<float>((step + 1) / 2) * 0.5f;
    glm::vec3 candidate = Rotate(dir, angle);
    if (!IsUnsafe(position + candidate * 2.5f, 1.0f)) return candidate;
  }
  return glm::normalize(Flat(-position));  // back to the middle
}

glm::vec3 HeroAutopilot::ChooseDirection(Character& hero) {
  GameManager& gm = *hero.match();
  const glm::vec3 self = hero.transform().position();
  const int myLevel = hero.LevelData().Level();
  const int myHealth = hero.GetHealthData().CurrentHealth;

  // Run from anything that could finish us or clearly outclasses us.
  glm::vec3 flee(0.0f);
  for (auto& ref : gm.characters) {
    Character* other = ref.Get();
    if (!other || other == &hero || other->IsDead()) continue;
    const glm::vec3 d = Flat(self - other->transform().position());
    const float dist = glm::length(d);
    const bool dangerous = other->LevelData().Level() > myLevel + 1 || other->Damage() >= myHealth;
    // Adds a unit vector away from the threat divided by its distance: one at 2 units pulls with
    // 0.5, one at 8 with 0.125. Opposite threats can cancel out, and then the target search below
    // runs.
    if (dangerous && dist < 9.0f && dist > 1e-3f) flee += d / (dist * dist);
  }
  if (glm::length(flee) > 1e-4f) return glm::normalize(flee);

  // Otherwise go for the nearest thing worth hitting.
  glm::vec3 best(0.0f);
  float bestScore = std::numeric_limits<float>::infinity();
  auto consider = [&](glm::vec3 p, float weight) {
    if (IsUnsafe(p, 0.8f)) return;
    // A lower weight makes a target look nearer: a character at 10 scores 8, which beats a mob at
    // 9 (9) and a prop at 7 (8.4).
    const float score = glm::length(Flat(p - self)) * weight;
    if (score < bestScore) {
      bestScore = score;
      best = p;
    }
  };
  for (auto& ref : gm.characters) {
    Character* other = ref.Get();
    if (!other || other == &hero || other->IsDead()) continue;
    if (other->LevelData().Level() <= myLevel) consider(other->transform().position(), 0.8f);
  }
  for (auto& ref : gm.mobs) {
    Mob* mob = ref.Get();
    if (mob && !mob->IsDead() && mob->LevelData().Level() <= myLevel + 1) consider(mob->transform().position(), 1.0f);
  }
  for (auto& ref : gm.sliceableObjects) {
    SliceableObject* prop = ref.Get();
    if (prop && prop->isActiveAndEnabled() && !prop->IsSliced()) consider(prop->transform().position(), 1.2f);
  }
  if (std::isfinite(bestScore)) {
    const glm::vec3 d = Flat(best - self);
    if (glm::length(d) > 0.3f) return PathTowards(self, best);
  }
  // Nothing in reach: wander.
  _retargetTimer -= time().deltaTime();
  if (_retargetTimer <= 0.0f) {
    _wanderAngle = random().Range(0.0f, 6.2831853f);
    _retargetTimer = random().Range(1.0f, 3.0f);
  }
  return {std::sin(_wanderAngle), 0.0f, std::cos(_wanderAngle)};
}

glm::vec3 HeroAutopilot::PathTowards(const glm::vec3& from, const glm::vec3& goal) {
  const glm::vec3 straight = glm::normalize(Flat(goal - from));
  auto* nav = scene().FindSystem<engine::NavigationSystem>();
  if (!nav || !nav->mesh().IsBaked()) return straight;
  _replanTimer -= time().deltaTime();
  // Plans anew every quarter second, or sooner when the goal has moved over 1.5 units since the
  // last plan or the cached corner is nearly reached.
  if (_replanTimer <= 0.0f || glm::distance(goal, _plannedGoal) > 1.5f ||
      (_hasCorner && glm::length(Flat(_nextCorner - from)) < 0.4f)) {
    _replanTimer = 0.25f;
    _plannedGoal = goal;
    _hasCorner = false;
    engine::NavPath path = nav->mesh().CalculatePath(from, goal, 3.0f);
    // Skips corner 0 and any corner within 0.4 units, which would give a jittery heading or be
    // counted as reached on the next call.
    for (std::size_t i = 1; i < path.corners.size(); ++i) {
      if (glm::length(Flat(path.corners[i] - from)) > 0.4f) {
        _nextCorner = path.corners[i];
        _hasCorner = true;
        break;
      }
    }
  }
  if (!_hasCorner) return straight;
  const glm::vec3 d = Flat(_nextCorner - from);
  return glm::length(d) > 1e-3f ? glm::normalize(d) : straight;
}

void HeroAutopilot::Update() {
  auto* hero = GetComponent<Character>();
  engine::Joystick* stick = UIManager::Instance().joystick.Get();
  if (!hero || !stick) {
    ReportSceneError(*this, "HeroAutopilot", "is not on the hero, or the HUD has no joystick: nobody steers");
    return;
  }
  if (hero->IsDead() || hero->match()->currentGameState != GameManager::GameState::Gameplay) {
    // Lets go of the stick, so the last direction does not linger after death or outside play.
    stick->Release();
    return;
  }
  const glm::vec3 dir = AvoidHazards(hero->transform().position(), ChooseDirection(*hero));
  stick->SetInput({dir.x, dir.z});
}

}  // namespace game
