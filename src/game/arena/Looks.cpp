/*
 * Assembles the visible objects of the game from generated boxes and planes. Characters get a look
 * object with an Animator, a controller and a skeleton built beneath it, plus a box as the body;
 * blades, props, ground, water and obstacles are plain objects with a renderer. The builders
 * return the object they create, except for the sword, whose blades are left inactive under the
 * given transform.
 */
#include "game/arena/Looks.h"
#include "engine/anim/Animator.h"
#include "engine/anim/HumanoidMotions.h"
#include "engine/anim/CreatureMotions.h"
#include "engine/anim/Skeleton.h"
#include "engine/core/GameObject.h"
#include "engine/graphics/MeshFactory.h"
#include "engine/graphics/MeshRenderer.h"
namespace game {
using namespace engine;
static GameObject& Part(Scene& s, Transform& p, std::shared_ptr<const Mesh> m) {
  auto& g = s.CreateGameObject("Part", &p); g.AddComponent<MeshRenderer>().SetMesh(m); return g; }
GameObject& BuildHeroLook(Scene& s, Transform& parent, int index) {
  auto& look = s.CreateGameObject("Look" + std::to_string(index), &parent);
  auto& anim = look.AddComponent<Animator>();
  anim.SetController(MakeHumanoidController());
  HumanoidProportions p; p.height = 0.9f; p.legLength = 0.43f; p.hipWidth = 0.1f; p.shoulderWidth = 0.2f; p.armLength = 0.3f; p.headSize=0.12f; p.neckLength=0.04f; p.ankleHeight=0.04f;
  Skeleton sk = BuildHumanoid(s, look.transform(), p);
  // The torso hangs from the spine bone and so moves with it. This has to come before the skeleton
  // is moved into the animator, since sk must not be read after that.
  Part(s, *sk.GetBone(HumanBone::Spine), std::make_shared<Mesh>(MeshFactory::Box({0.3f,0.35f,0.2f})));
  anim.SetSkeleton(std::move(sk));
  return look;
}
void BuildSwordVisuals(Scene& s, Transform& sp) {
  for (int i = 0; i < kSwordLevels; ++i) {
    auto& g = s.CreateGameObject("Blade" + std::to_string(i), &sp);
    Mesh m = MeshFactory::Box({0.55f, 0.04f, 0.1f});
    // Shifts the box along x so that, if centred, it runs from the grip at 0 to the tip at 0.55
    // and can grow in one direction.
    for (auto& v : m.positions) v.x += 0.275f;
    Mesh::BlendShape b{"Length", {}};
    // Needs one delta per vertex, in vertex order, and tests the shifted x. Full weight carries
    // the tip from 0.55 to 1.21 while the grip end stays put.
    for (auto& v : m.positions) b.deltaPositions.push_back(v.x > 0.3f ? glm::vec3(0.66f,0,0) : glm::vec3(0));
    m.blendShapes.push_back(b);
    g.AddComponent<SkinnedMeshRenderer>().SetMesh(std::make_shared<Mesh>(m));
    // Every blade starts hidden, so a caller has to activate the one to show.
    g.SetActive(false);
  }
}
std::shared_ptr<const Mesh> SwordTrailMesh() { return std::make_shared<Mesh>(MeshFactory::Box({0.5f,0.01f,0.05f})); }
GameObject& BuildMobLook(Scene& s, Transform& parent, int index) {
  auto& look = s.CreateGameObject("Mob" + std::to_string(index), &parent);
  auto& anim = look.AddComponent<Animator>(); anim.SetController(MakeCreatureController());
  Skeleton sk = BuildCreature(s, look.transform(), CreatureProportions{}); anim.SetSkeleton(std::move(sk));
  // Attached to the look's own transform rather than to a bone, so bone motion alone does not move
  // this box.
  Part(s, look.transform(), std::make_shared<Mesh>(MeshFactory::Box({0.5f,0.5f,0.7f})));
  return look;
}
GameObject& BuildPropVisual(Scene& s, Transform& parent, const std::string& kind, int) {
  auto& g = s.CreateGameObject(kind, &parent); g.AddComponent<MeshRenderer>().SetMesh(std::make_shared<Mesh>(MeshFactory::Box({0.8f,0.8f,0.8f}))); return g; }
GameObject& BuildGround(Scene& s, glm::vec2 size, glm::vec4 color) {
  auto& g = s.CreateGameObject("Ground"); g.AddComponent<MeshRenderer>().SetMesh(std::make_shared<Mesh>(MeshFactory::Plane(size, color))); return g; }
GameObject& BuildWater(Scene& s, glm::vec3 pos, glm::vec2 size) {
  auto& g = s.CreateGameObject("Water"); g.transform().SetPosition(pos); g.AddComponent<MeshRenderer>().SetMesh(std::make_shared<Mesh>(MeshFactory::Plane(size))); return g; }
GameObject& BuildObstacle(Scene& s, const std::string& kind, glm::vec3 pos, glm::vec3 size, float yaw, glm::vec4 color) {
  auto& g = s.CreateGameObject(kind); g.transform().SetPosition(pos); g.transform().SetEulerAngles({0,yaw,0});
  // The root stays at pos, and the child is raised by half the height so a centred box rests on
  // it: a size.y of 2 lifts it by 1. Yaw on the root turns the child too.
  auto& v = s.CreateGameObject("Visual", &g.transform()); v.transform().SetLocalPosition({0,size.y*0.5f,0});
  v.AddComponent<MeshRenderer>().SetMesh(std::make_shared<Mesh>(MeshFactory::Box(size, color))); return g; }
}
