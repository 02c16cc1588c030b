/*
 * Turns an ArenaData into a scene: collision layers, managers and HUD, cameras, ground, water,
 * obstacles, fighters, mobs, props and finally the baked navigation. Build drives the whole
 * sequence and copies authored numbers into components; BuildCharacter assembles a fighter, hero
 * or rival, and calls BuildSword for its weapon. Components are linked by Ref as their targets
 * come into being, so GameManager, made early, learns of the hero only later. Layers are looked up
 * by name, which is why they are named before the first object is made.
 */
#include "game/arena/ArenaBuilder.h"

#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/graphics/AudioSource.h"
#include "engine/graphics/Camera.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/graphics/ParticleEffect.h"
#include "engine/graphics/TrailRenderer.h"
#include "engine/graphics/VirtualCamera.h"
#include "engine/graphics/WaypointIndicator.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Layers.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/slicing/SliceableCharacter.h"
#include "game/arena/ArenaEdges.h"
#include "game/arena/ArenaNav.h"
#include "game/arena/Looks.h"
#include "game/arena/MobFactory.h"
#include "game/arena/PropFactory.h"
#include "game/characters/Character.h"
#include "game/characters/Sword.h"
#include "game/characters/ThreatTrigger.h"
#include "game/core/GameManager.h"
#include "game/services/FacebookAnalytics.h"
#include "game/services/GAInit.h"
#include "game/services/HapticManager.h"
#include "game/ui/CameraEffects.h"
#include "game/ui/HudFactory.h"
#include "game/ui/MenuCamera.h"
#include "game/ui/OutcomePanel.h"
#include "game/ui/DeathEffects.h"
#include "game/ui/FirstMatchHint.h"
#include "game/ui/PauseMenuFactory.h"
#include "game/ui/UIManager.h"
#include "game/ui/WaterWarning.h"

namespace game {
namespace {

using engine::GameObject;
using engine::Layers;
using engine::Scene;
using engine::Transform;

// The name must already be registered, so NameLayers has to run before anything here puts an
// object on one of the game's own layers.
int Layer(const char* name) { return Layers::NameToLayer(name); }

// Adds a new source on each call, so one object can carry several: a rival's root ends up with
// four and the hero's with five.
engine::AudioSource& AddAudio(GameObject& go, const char* clip, bool loop = false, float volume = 1.0f) {
  auto& a = go.AddComponent<engine::AudioSource>();
  a.clip = clip;
  a.loop = loop;
  a.volume = volume;
  return a;
}

// The hit volume at the default reach; an authored reach lengthens it from the same root.
constexpr glm::vec3 kHitCenter{0.42f, 0.0f, 0.0f};
constexpr glm::vec3 kHitSize{0.7f, 0.2f, 0.3f};
// Both volumes start almost at the same root: 0.42 - 0.35 = 0.07 for the default one and 0.75 -
// 0.675 = 0.075 for this one.
constexpr glm::vec3 kGrownHitCenter{0.75f, 0.0f, 0.0f};
constexpr glm::vec3 kGrownHitSize{1.35f, 0.26f, 0.4f};
// Tip of the trail for a hit volume of the default length, 0.7; BuildSword scales it with the
// authored reach.
constexpr float kTrailTipX = 0.6f;

// A box along +x of length `reach` starting where `center`/`size` starts.
void SetAlongBlade(engine::BoxCollider& box, glm::vec3 center, glm::vec3 size, float reach) {
  // Moving the centre by half the added length keeps the near end fixed. For the default volume
  // and a reach of 1.1, the centre goes from 0.42 to 0.62 and the box runs from 0.07 to 1.17
  // instead of 0.07 to 0.77. A shorter reach pulls the centre back the same way.
  center.x += 0.5f * (reach - size.x);
  size.x = reach;
  box.SetCenter(center);
  box.SetSize(size);
}

// Builds the weapon as a child of the fighter, so it moves and scales with its owner. The Sword
// component sits on the Sword object and is given references to the colliders, blades and trail
// parts made here; the blades and both trail objects hang under the Sword object and follow it.
void BuildSword(Scene& scene, Character& owner, const SwordSpec& authored) {
  GameObject& swordObject = scene.CreateGameObject("Sword", &owner.transform());
  swordObject.SetLayer(Layer("Sword"));
  swordObject.transform().SetLocalPosition({0.25f, 0.5f, 0.0f});
  // Kinematic: the sword is placed by code and is not pushed by forces or contacts. The hit box is
  // a trigger, so it reports overlaps without shoving the fighters it passes through.
  auto& body = swordObject.AddComponent<engine::Rigidbody>();
  body.SetKinematic(true);
  body.SetFreezeRotation(true);
  auto& hit = swordObject.AddComponent<engine::BoxCollider>();
  hit.SetTrigger(true);
  SetAlongBlade(hit, kHitCenter, kHitSize, authored.reach);
  // Only a shape: the full-grown hit volume. Disabled so it never touches anything.
  auto& grown = swordObject.AddComponent<engine::BoxCollider>();
  SetAlongBlade(grown, kGrownHitCenter, kGrownHitSize, authored.grownReach);
  grown.SetEnabled(false);
  auto& sword = swordObject.AddComponent<Sword>();
  // The two boxes are told apart only by these references, since both are BoxColliders on the same
  // object: the live one is current and the disabled one is the target.
  sword.currentCollider = engine::Ref<engine::BoxCollider>(&hit);
  sword.targetCollider = engine::Ref<engine::BoxCollider>(&grown);
  sword.startLength = 0.0f;
  sword.endLength = 100.0f;

  GameObject& blades = scene.CreateGameObject("Blades", &swordObject.transform());
  BuildSwordVisuals(scene, blades.transform(), authored);
  sword.swordsParent = engine::Ref<Transform>(&blades.transform());

  GameObject& trailMesh = scene.CreateGameObject("TrailMesh", &swordObject.transform());
  auto& trailRenderer = trailMesh.AddComponent<engine::SkinnedMeshRenderer>();
  trailRenderer.SetMesh(SwordTrailMesh(authored));
  trailRenderer.SetEnabled(false);  // the streak itself is drawn from the trail renderer
  sword.trailSword = engine::Ref<engine::SkinnedMeshRenderer>(&trailRenderer);

  GameObject& tip = scene.CreateGameObject("Trail", &swordObject.transform());
  // Scales the tip with the blade: a reach of 1.4, twice the default 0.7, puts it at 1.2 instead
  // of 0.6.
  tip.transform().SetLocalPosition({kTrailTipX * (authored.reach / kHitSize.x), 0.0f, 0.0f});
  auto& trail = tip.AddComponent<engine::TrailRenderer>();
  trail.color = {1.0f, 1.0f, 1.0f, 0.55f};
  sword.trailRenderer = engine::Ref<engine::TrailRenderer>(&trail);
  sword.trailEffect = engine::Ref<engine::TrailEffect>(&swordObject.AddComponent<engine::TrailEffect>());

  // A child of the fighter rather than of the sword, so its place does not shift when the sword
  // itself moves.
  GameObject& rest = scene.CreateGameObject("SwordRest", &owner.transform());
  sword.swordIdleTarget = engine::Ref<Transform>(&rest.transform());
}

}  // namespace

// Numbers follow the order of the list, from Damageable at 6 to Projectile at 12. Inserting or
// reordering a name shifts the layers after it.
void ArenaBuilder::NameLayers() {
  const char* ours[] = {"Damageable", "Sliced", "Environment", "Threat", "Sword", "Mob", "Projectile"};
  int layer = 6;  // the first one the engine leaves free
  for (const char* name : ours) Layers::SetLayerName(layer++, name);
}

// Works as an allow list: collisions between all the listed layers are switched off first, then
// the wanted pairs are switched on. A new layer therefore has to be added to the list below and to
// the pairs it needs.
void ArenaBuilder::ConfigureLayers() {
  NameLayers();
  const char* all[] = {"Default", "TransparentFX", "Ignore Raycast", "Water", "UI", "Damageable", "Sliced",
                       "Environment", "Threat", "Sword", "Mob", "Projectile"};
  for (const char* a : all) {
    for (const char* b : all) Layers::SetCollision(Layer(a), Layer(b), false);
  }
  auto meet = [](const char* a, std::initializer_list<const char*> others) {
    for (const char* b : others) Layers::SetCollision(Layer(a), Layer(b), true);
  };
  // Each pair is written once, under one of its two layers. Sword, Threat, Water and Projectile
  // appear only beside Damageable, so blades and water volumes meet fighters but not mobs, the
  // ground or one another. Environment is not paired with itself, and Mob meets Environment alone.
  meet("Default", {"Default", "Damageable", "Environment", "Sliced"});
  meet("Damageable", {"Damageable", "Environment", "Water", "Threat", "Sword", "Projectile"});
  meet("Environment", {"Sliced"});
  meet("Sliced", {"Sliced"});
  meet("Mob", {"Environment"});
}

// Builds one fighter, the same for hero and rivals except that a rival gets a NavMeshAgent and the
// hero a looping spin sound. The root carries the body, health settings and sounds; looks, threat
// zone, sword and healing effect are children. The layer names must be registered before this is
// called.
Character& ArenaBuilder::BuildCharacter(Scene& scene, const CharacterSpec& authored, bool isPlayer, const std::string& name,
                                        const SwordSpec& sword) {
  GameObject& root = scene.CreateGameObject(name);
  root.SetTag("Player");
  root.SetLayer(Layer("Damageable"));
  // Sizes and offsets below are local, so they come out doubled in the world.
  root.transform().SetLocalScale(glm::vec3(2.0f));
  auto& character = root.AddComponent<Character>();
  character.isPlayer = isPlayer;
  character.moveSpeed = authored.moveSpeed;
  character.startRotationSpeed = authored.startRotationSpeed;
  character.endRotationSpeed = authored.endRotationSpeed;
  character.maxScale = authored.maxScale;
  character.maxHealth = authored.health;
  character.SetHealing(authored.healDelay, authored.healRate);

  auto& body = root.AddComponent<engine::Rigidbody>();
  body.SetKinematic(true);
  body.SetFreezeRotation(true);
  auto& capsule = root.AddComponent<engine::CapsuleCollider>();
  // Doubled by the root's scale, this is a capsule of radius 0.48 and height 1.8. Its centre at
  // half its height puts its foot at the root's origin, so the root can be placed directly on the
  // ground.
  capsule.SetRadius(0.24f);
  capsule.SetHeight(0.9f);
  capsule.SetCenter({0.0f, 0.45f, 0.0f});
  if (!isPlayer) {
    auto& agent = root.AddComponent<engine::NavMeshAgent>();
    // Given in world size, close to the scaled capsule: 0.5 against 0.48 across and 1.8 in height.
    // Change them together with the capsule or the root's scale.
    agent.radius = 0.5f;
    agent.height = 1.8f;
    agent.acceleration = 20.0f;
  }

  // First child: the looks, all authored hidden; the character shows one.
  GameObject& visuals = scene.CreateGameObject("Visuals", &root.transform());
  for (int i = 0; i < kHeroLookCount; ++i) {
    GameObject& look = BuildHeroLook(scene, visuals.transform(), i);
    // Each look carries its own SliceableCharacter rather than sharing one on the root, since the
    // looks are separate objects.
    look.AddComponent<engine::SliceableCharacter>();
    look.SetActive(false);
  }

  GameObject& threat = scene.CreateGameObject("Threat", &root.transform());
  threat.SetLayer(Layer("Threat"));
  // A separate body and trigger, so the threat zone sits on its own layer and is distinct from the
  // capsule that takes hits. At radius 0.3 it reaches a little beyond the body's 0.24.
  auto& threatBody = threat.AddComponent<engine::Rigidbody>();
  threatBody.SetKinematic(true);
  auto& threatShape = threat.AddComponent<engine::CapsuleCollider>();
  threatShape.SetTrigger(true);
  threatShape.SetRadius(0.3f);
  threatShape.SetHeight(0.6f);
  // Points back to the fighter the zone belongs to, as the trigger sits on a child object.
  threat.AddComponent<ThreatTrigger>().character = engine::Ref<Character>(&character);

  BuildSword(scene, character, sword);

  GameObject& heal = scene.CreateGameObject("HealVfx", &root.transform());
  heal.transform().SetLocalPosition({0.0f, 0.4f, 0.0f});
  auto& healFx = heal.AddComponent<engine::ParticleEffect>();
  healFx.preset = engine::ParticleEffect::Preset::Heal;
  healFx.looping = true;
  healFx.color = {0.4f, 1.0f, 0.5f, 1.0f};
  character.healVfx = engine::Ref<engine::ParticleEffect>(&healFx);

  character.hitAudio = engine::Ref<engine::AudioSource>(&AddAudio(root, "hit"));
  character.deathAudio = engine::Ref<engine::AudioSource>(&AddAudio(root, "death"));
  character.gruntAudio = engine::Ref<engine::AudioSource>(&AddAudio(root, "grunt", false, 0.7f));
  character.levelUpAudio = engine::Ref<engine::AudioSource>(&AddAudio(root, "levelup"));
  if (isPlayer) character.spinAudio = engine::Ref<engine::AudioSource>(&AddAudio(root, "spin", true, 0.35f));
  auto& indicator = root.AddComponent<engine::WaypointIndicator>();
  // Starts hidden; the character holds the reference through which it can be switched on.
  indicator.SetEnabled(false);
  character.waypointIndicator = engine::Ref<engine::WaypointIndicator>(&indicator);
  return character;
}

// Fills the scene from the arena data in a fixed order. Layers come first, because objects look
// them up by name, and whatever needs the hero, such as the camera targets and the menu camera,
// comes after the fighters. Append new objects near the end, since inserting one earlier moves the
// instance numbers of those after it.
void ArenaBuilder::Build(Scene& scene, const ArenaData& arena, const HeroHook& onHero) {
  ConfigureLayers();
  scene.GetSystem<engine::PhysicsWorld>();

  // Managers first in the list (their Awake order does not matter, but it reads well).
  GameObject& managerObject = scene.CreateGameObject("GameManager");
  auto& gm = managerObject.AddComponent<GameManager>();
  gm.Damages = arena.damages;
  gm.XpRequirements = arena.xpRequirements;
  gm.givinForce = arena.givinForce;
  gm.takenForce = arena.takenForce;
  gm.killExp = arena.killExp;
  gm.slowMotionScale = arena.slowMotionScale;
  gm.slowMotionDuration = arena.slowMotionDuration;
  gm.allNamesRaw = arena.characterNames;
  gm.coinWinAmount = arena.coinWinAmount;
  gm.coinLoseAmount = arena.coinLoseAmount;
  gm.coinCharUnlockAmount = arena.coinCharUnlockAmount;

  GameObject& uiObject = scene.CreateGameObject("UIManager");
  auto& ui = uiObject.AddComponent<UIManager>();
  ui.countdownSeconds = arena.countdownSeconds;
  // The HUD gets the number of looks, not the fighters, which do not exist yet; ui.characters is
  // filled further down.
  HudFactory::Build(scene, ui, kHeroLookCount);
  scene.CreateGameObject("HapticManager").AddComponent<HapticManager>();
  scene.CreateGameObject("GAInit").AddComponent<GAInit>();
  scene.CreateGameObject("FacebookAnalytics").AddComponent<FacebookAnalytics>();

  // Cameras and the colour adjustment.
  GameObject& cameraObject = scene.CreateGameObject("Main Camera");
  // On a phone on its side the view narrows part of the way, so fighters and the words over
  // them are not drawn at less than half their upright size; the wide screen still shows more.
  cameraObject.AddComponent<engine::Camera>().landscapeNarrowing = 0.5f;
  cameraObject.AddComponent<engine::CameraBrain>().blendTime = 1.2f;
  auto makeCam = [&scene](const char* camName, glm::vec3 offset) -> engine::VirtualCamera& {
    auto& v = scene.CreateGameObject(camName).AddComponent<engine::VirtualCamera>();
    v.followOffset = offset;
    return v;
  };
  // The gameplay camera starts on the same offset as the near preset, so the view begins zoomed
  // in.
  engine::VirtualCamera& gameplay = makeCam("CM Gameplay", arena.nearOffset);
  engine::VirtualCamera& nearPreset = makeCam("CM Zoom Near", arena.nearOffset);
  engine::VirtualCamera& farPreset = makeCam("CM Zoom Far", arena.farOffset);
  nearPreset.SetEnabled(false);  // presets only lend their offsets
  farPreset.SetEnabled(false);
  engine::VirtualCamera& death = makeCam("CM Death", arena.deathOffset);
  // The whole object is switched off here, unlike the presets, which only have their component
  // disabled.
  death.gameObject().SetActive(false);
  auto& postProcess = scene.CreateGameObject("PostProcess").AddComponent<engine::PostProcessVolume>();

  // Ground, water, obstacles.
  std::vector<glm::vec4> sea;
  // Packs each rectangle's two corners into one vec4, the minimum in xy and the maximum in zw.
  for (const ArenaEdges::SeaArea& area : ArenaEdges::SeaAreas(arena)) sea.emplace_back(area.min, area.max);
  GameObject& ground = BuildGround(scene, arena.groundSize, arena.groundColor, sea);
  ground.SetLayer(Layer("Environment"));
  auto& groundShape = ground.AddComponent<engine::BoxCollider>();
  // One unit thick and centred half a unit down, so its top face lies at the ground object's own
  // height. The y of groundSize is the extent along z.
  groundShape.SetSize({arena.groundSize.x, 1.0f, arena.groundSize.y});
  groundShape.SetCenter({0.0f, -0.5f, 0.0f});
  for (const WaterSpec& w : arena.water) {
    GameObject& water = BuildWater(scene, w.position, w.size, arena.groundSize * 0.5f);
    water.SetLayer(Layer("Water"));
    auto& volume = water.AddComponent<engine::BoxCollider>();
    volume.SetTrigger(true);
    // Runs from -0.495 to 0.055 around the water object's origin: mostly below the surface, with a
    // thin layer above it, so a fighter standing at that height already overlaps it.
    volume.SetSize({w.size.x, 0.55f, w.size.y});
    volume.SetCenter({0.0f, -0.22f, 0.0f});
  }
  ArenaEdges::Build(scene, arena);  // water or a wall all round: nothing leaves the ground
  for (const ObstacleSpec& o : arena.obstacles) {
    GameObject& obstacle = BuildObstacle(scene, o.kind, o.position, o.size, o.yaw, o.color);
    obstacle.SetLayer(Layer("Environment"));
    // The blocking size comes from ArenaNav, which also builds the navigation input, rather than
    // being worked out separately here.
    const glm::vec3 size = ArenaNav::BlockingSize(o);
    GameObject& blocker = scene.CreateGameObject("Blocker", &obstacle.transform());
    blocker.SetLayer(Layer("Environment"));
    auto& box = blocker.AddComponent<engine::BoxCollider>();
    const glm::vec3 scale = obstacle.transform().lossyScale();
    // The blocker inherits the obstacle's scale, so the world size is divided by it. A height of 3
    // under a scale of 2 becomes 1.5 locally with the centre at 0.75, which spans 0 to 3 in the
    // world. The lower bound of 1e-4 avoids dividing by zero on a flat axis.
    box.SetSize(size / glm::max(scale, glm::vec3(1e-4f)));
    box.SetCenter({0.0f, size.y * 0.5f / glm::max(scale.y, 1e-4f), 0.0f});
  }

  GameObject& spawns = scene.CreateGameObject("SpawnPoints");
  spawns.SetTag("PlayerSpawnPoint");
  for (std::size_t i = 0; i < arena.spawnPoints.size(); ++i) {
    GameObject& p = scene.CreateGameObject(fmt::format("Spawn{}", i), &spawns.transform());
    // Set as a world position, after parenting, so the authored point holds wherever the parent
    // is.
    p.transform().SetPosition(arena.spawnPoints[i]);
  }

  // Fighters.
  Character& hero = BuildCharacter(scene, arena.hero, true, "Hero", arena.sword);
  // The manager and cameras were made before the hero, so their links to it are filled in here.
  gm.player = engine::Ref<Character>(&hero);
  gameplay.follow = engine::Ref<Transform>(&hero.transform());
  gameplay.lookAt = engine::Ref<Transform>(&hero.transform());
  for (std::size_t i = 0; i < arena.rivals.size(); ++i)
    BuildCharacter(scene, arena.rivals[i], false, fmt::format("Rival{}", i + 1), arena.sword);
  // One entry per look, but each refers to the same hero, because the looks are children of a
  // single Character.
  for (int i = 0; i < kHeroLookCount; ++i) ui.characters.emplace_back(&hero);
  // The hook is optional. It runs when the hero and rivals are complete, but before mobs, props,
  // camera effects and the navigation bake exist.
  if (onHero) onHero(hero);

  // Monsters and props.
  for (const MobGroupSpec& group : arena.mobGroups) MobFactory::BuildGroup(scene, group);
  // Each prop is a copy of its template, turned about the vertical axis by a yaw in degrees. The
  // number added to the name counts from 1 through the whole list, so names stay distinct even
  // when several props share a template.
  for (std::size_t i = 0; i < arena.props.size(); ++i) {
    const PropSpec& p = arena.props[i];
    GameObject& prop = scene.Instantiate(PropFactory::PropTemplate(p), p.position,
                                         glm::angleAxis(glm::radians(p.yaw), glm::vec3(0.0f, 1.0f, 0.0f)));
    prop.SetName(fmt::format("{} {}", prop.name(), i + 1));
  }

  // The camera effects join last: every object above keeps the instance number it always had.
  auto& cameraEffects = managerObject.AddComponent<CameraEffects>();
  // CameraEffects gets the live cameras and the zoom presets here; the presets are listed near
  // first, then far.
  cameraEffects.virtualCameraGameplay = engine::Ref<engine::VirtualCamera>(&gameplay);
  cameraEffects.virtualCameraDeath = engine::Ref<engine::VirtualCamera>(&death);
  cameraEffects.virtualCameraGameplayZooms = {engine::Ref<engine::VirtualCamera>(&nearPreset),
                                              engine::Ref<engine::VirtualCamera>(&farPreset)};
  cameraEffects.postProcessVolume = engine::Ref<engine::PostProcessVolume>(&postProcess);

  // Made after every fighter, mob and prop, so none of their instance numbers move.
  MenuCamera::Build(scene, hero.transform());

  // Pause and settings last: objects made before them keep their instance numbers.
  PauseMenuFactory::Build(scene);
  // The outcome screen's content and entrance join after them for the same reason.
  OutcomePanel::Build(scene, ui);
  // How deaths look joins after everything, so no instance number above it moves.
  DeathEffects::Build(scene);
  // What a newcomer is told, after everything for the same reason: the first match's hint and
  // the warning as the hero nears the water.
  FirstMatchHint::Build(scene, ui);
  // Each area is packed as minimum x, minimum z, maximum x, maximum z. Water centred at x = 10 and
  // 4 wide gives 8 and 12. The y of size is the extent along z, so it pairs with position.z.
  std::vector<glm::vec4> waterAreas;
  for (const WaterSpec& w : arena.water)
    waterAreas.emplace_back(w.position.x - w.size.x * 0.5f, w.position.z - w.size.y * 0.5f, w.position.x + w.size.x * 0.5f,
                            w.position.z + w.size.y * 0.5f);
  WaterWarning::Build(scene, ui, std::move(waterAreas));

  // The input is built from the arena data, not gathered from the scene's colliders, so an
  // obstacle added only as a scene object would not be in it.
  scene.GetSystem<engine::NavigationSystem>().Bake(ArenaNav::BuildInput(arena));
}

}  // namespace game
