/*
 * Turns authored mob specs into live scene objects. A group is built by making one template per
 * spec and instantiating it under the group's root; running a mob template assembles stats,
 * navigation, collider, looks and effects on a single object tree. Ranged mobs also carry a
 * projectile template, which builds their shots later. Attacks are driven by animation: the hit
 * event of a look calls back into the mob's MobData. The animator controller and the projectile
 * mesh are function-local statics, so all mobs share them.
 */
#include "game/arena/MobFactory.h"

#include <cmath>

#include <fmt/format.h>

#include "engine/anim/Animator.h"
#include "engine/anim/CreatureMotions.h"
#include "engine/core/GameObject.h"
#include "engine/graphics/MeshFactory.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/graphics/ParticleEffect.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Layers.h"
#include "engine/physics/Rigidbody.h"
#include "game/arena/Looks.h"
#include "game/mobs/Mob.h"
#include "game/mobs/MobData.h"
#include "game/mobs/MobGroup.h"
#include "game/mobs/Projectile.h"
#include "game/mobs/ProjectileExplosion.h"

namespace game {
namespace {

using engine::GameObject;
using engine::Scene;

int Layer(const char* name) { return engine::Layers::NameToLayer(name); }

// The new child object owns the effect; the returned reference lets the caller keep a Ref to it.
engine::ParticleEffect& AddEffect(Scene& scene, engine::Transform& parent, const char* name,
                                  engine::ParticleEffect::Preset preset, glm::vec4 color, glm::vec3 at) {
  GameObject& go = scene.CreateGameObject(name, &parent);
  go.transform().SetLocalPosition(at);
  auto& fx = go.AddComponent<engine::ParticleEffect>();
  fx.preset = preset;
  fx.color = color;
  return fx;
}

}  // namespace

// Built on the first call and handed out unchanged afterwards, so a change to these settings
// affects the attack timing of every mob.
std::shared_ptr<const engine::AnimatorController> MobFactory::Controller() {
  static const std::shared_ptr<const engine::AnimatorController> controller = [] {
    engine::CreatureControllerSettings settings;
    settings.attackLength = 1.0f;
    settings.attack.windUpEnd = 0.35f;
    settings.attack.strikeEnd = 0.5f;  // the "Hit" event: the blow lands half a second in
    return std::shared_ptr<const engine::AnimatorController>(engine::MakeCreatureController(settings));
  }();
  return controller;
}

// Creates nothing by itself: each run of the returned function builds a fresh tree in the given
// scene. The spec and name are captured by value, so the template stays valid after the caller's
// spec is gone.
engine::Template MobFactory::MobTemplate(const MobSpec& authored, std::string name) {
  return [authored, name](Scene& scene) -> GameObject& {
    // Any other attackType, including a misspelled one, makes a melee mob.
    const bool ranged = authored.attackType == "projectile";
    GameObject& root = scene.CreateGameObject(name);
    // Level 5 gives 1.4 + 0.6 = 2.0. Child offsets and sizes below are in unscaled units and grow
    // with this factor.
    root.SetLayer(Layer("Damageable"));
    // Stronger mobs stand taller.
    root.transform().SetLocalScale(glm::vec3(1.4f + 0.12f * static_cast<float>(authored.level)));

    auto& mob = root.AddComponent<Mob>();
    mob.healRate = authored.healRate;
    mob.SetRespawnCooldown(authored.respawnSeconds);
    auto& data = root.AddComponent<MobData>();
    data.mob = engine::Ref<Mob>(&mob);
    data.level = authored.level;
    data.health = authored.health;
    data.damage = authored.damage;
    // The authored speed is stored here only; the agent below starts at 0.
    data.speed = authored.speed;
    data.xpReward = authored.xpReward;
    data.patrolRange = authored.patrolRange;
    data.detectionRange = authored.detectionRange;
    data.returnRange = authored.returnRange;
    data.attackRange = authored.attackRange;
    data.AttackType = ranged ? Mob::AttackType::Projectile : Mob::AttackType::Melee;

    auto& agent = root.AddComponent<engine::NavMeshAgent>();
    agent.speed = 0.0f;  // mobs stand still until the match starts
    agent.radius = 0.5f;
    agent.height = 1.6f;
    agent.acceleration = 20.0f;
    agent.updateRotation = false;
    auto& body = root.AddComponent<engine::Rigidbody>();
    body.SetKinematic(true);
    body.SetFreezeRotation(true);
    auto& capsule = root.AddComponent<engine::CapsuleCollider>();
    capsule.SetRadius(0.42f);
    capsule.SetHeight(1.2f);
    // Half the height, so the capsule's bottom rests on the root's origin, where the feet are.
    capsule.SetCenter({0.0f, 0.6f, 0.0f});
    mob.col = engine::Ref<engine::Collider>(&capsule);

    // First child: the eight looks, all hidden; the group's draw picks the one shown.
    GameObject& visuals = scene.CreateGameObject("Visuals", &root.transform());
    engine::Ref<MobData> stats(&data);
    for (int i = 0; i < kMobLookCount; ++i) {
      GameObject& look = BuildMobLook(scene, visuals.transform(), i);
      // All eight looks are wired, since any of them may be the one shown; true includes inactive
      // objects in the search.
      if (auto* anim = look.GetComponentInChildren<engine::Animator>(true)) {
        // Replaces the controller BuildMobLook gave the look, so strikes follow the timing set in
        // Controller().
        anim->SetController(Controller());
        // The strike of the "Attack" animation is where the blow lands.
        anim->AddEventListener(engine::kCreatureHitEvent, [stats] {
          if (stats) stats->AttackEvent();
        });
      }
      look.SetActive(false);
    }

    // The marker of the ground it guards, at its feet, tinted by how it fights.
    const glm::vec4 tint = ranged ? glm::vec4(0.65f, 0.35f, 0.95f, 0.8f) : glm::vec4(0.95f, 0.35f, 0.2f, 0.8f);
    // The radius is in the root's units: at level 5 it spans 0.7 × 2.0 = 1.4 world units.
    GameObject& ring = BuildAreaMarker(scene, root.transform(), 0.7f, tint);
    ring.SetActive(false);  // shown from match start
    mob.areaSprite = engine::Ref<GameObject>(&ring);
    mob.respawnVfx = engine::Ref<engine::ParticleEffect>(&AddEffect(
        scene, root.transform(), "RespawnVfx", engine::ParticleEffect::Preset::Respawn, {0.6f, 0.9f, 1.0f, 1.0f}, {0, 0.3f, 0}));

    if (ranged) {
      GameObject& muzzle = scene.CreateGameObject("Muzzle", &root.transform());
      // In front of the body, as looks face +z; at level 5 this is 1.1 up and 0.9 ahead. Melee
      // mobs get neither a muzzle nor a projectile template.
      muzzle.transform().SetLocalPosition({0.0f, 0.55f, 0.45f});
      data.projectileSpawnTransform = engine::Ref<engine::Transform>(&muzzle.transform());
      data.projectilePrefab = ProjectileTemplate();
    }
    return root;
  };
}

engine::Template MobFactory::ProjectileTemplate() {
  return [](Scene& scene) -> GameObject& {
    GameObject& root = scene.CreateGameObject("Projectile");
    root.SetLayer(Layer("Projectile"));
    auto& projectile = root.AddComponent<Projectile>();
    projectile.speed = 7.0f;
    auto& ball = root.AddComponent<engine::MeshRenderer>();
    static const std::shared_ptr<const engine::Mesh> mesh =
        std::make_shared<engine::Mesh>(engine::MeshFactory::Icosphere(0.18f, 1, {0.75f, 0.4f, 1.0f, 1.0f}));
    ball.SetMesh(mesh);  // one mesh shared by every shot
    ball.castShadows = false;
    GameObject& burst = scene.CreateGameObject("Explosion", &root.transform());
    auto& fx = burst.AddComponent<engine::ParticleEffect>();
    fx.preset = engine::ParticleEffect::Preset::Explosion;
    fx.color = {0.8f, 0.45f, 1.0f, 1.0f};
    fx.duration = 0.5f;
    burst.AddComponent<ProjectileExplosion>().lifetime = 1.0f;  // gone 1 s after the hit
    // Built along with the shot but hidden; the projectile reaches it through explosionVfx.
    burst.SetActive(false);
    projectile.explosionVfx = engine::Ref<GameObject>(&burst);
    return root;
  };
}

// Mobs become children of a root at the group's centre, named from 1 ("<group> 1"). An empty list
// still yields a root with a MobGroup.
GameObject& MobFactory::BuildGroup(Scene& scene, const MobGroupSpec& group) {
  GameObject& root = scene.CreateGameObject(group.name);
  root.transform().SetPosition(group.center);
  const int count = static_cast<int>(group.mobs.size());
  for (int i = 0; i < count; ++i) {
    const MobSpec& authored = group.mobs[static_cast<std::size_t>(i)];
    const glm::vec3 at = group.MobPosition(static_cast<std::size_t>(i));
    // The position is read as an offset from the centre, so its negation points to the middle;
    // height is dropped to keep mobs upright.
    const glm::vec3 toMiddle(-at.x, 0.0f, -at.z);
    // Yaw 0 faces +z, hence atan2(x, z): a mob at (3, 0, 0) gets atan2(-3, 0) = -90° and looks
    // along -x. A mob on the centre has no direction to turn to and keeps yaw 0.
    const float yaw = glm::length(toMiddle) > 1e-3f ? std::atan2(toMiddle.x, toMiddle.z) : 0.0f;
    scene.Instantiate(MobTemplate(authored, fmt::format("{} {}", group.name, i + 1)), at,
                      glm::angleAxis(yaw, glm::vec3(0.0f, 1.0f, 0.0f)), &root.transform());
  }
  // Added last, once its mobs are below it (it collects them when it wakes).
  root.AddComponent<MobGroup>();
  return root;
}

}  // namespace game
