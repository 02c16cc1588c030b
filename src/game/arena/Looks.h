#pragma once

#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/graphics/Mesh.h"
#include "game/arena/ArenaData.h"

namespace engine {
class GameObject;
class Scene;
class Transform;
}  // namespace engine

/// The game's procedural low-poly art: fighters, swords, mobs, props and arena scenery, all
/// built in code from MeshFactory parts. Meshes are made once per process and shared by every
/// instance; builders only create objects and renderers (colliders and rules are the game's).
/// Sizes are in units at scale 1; the world is left-handed (+x right, +y up, +z forward).
namespace game {

/// Number of fighter looks (one per character card).
inline constexpr int kHeroLookCount = 8;
/// Number of sword levels, wood (0) to legendary (8).
inline constexpr int kSwordLevels = 9;
/// Number of mob looks.
inline constexpr int kMobLookCount = 8;

/// Card name of fighter look `index` ("Blaze", "Tide", ...); indices wrap into 0..7.
const char* HeroLookName(int index);
/// The look's signature colour (linear RGBA), e.g. for its card and name tag; indices wrap.
glm::vec4 HeroLookColor(int index);
/// Builds fighter look `index` (wrapped into 0..7) under `parent`: an object "Look<index>" at the
/// parent's origin holding an Animator (shared humanoid controller, idle by default) and a
/// humanoid rig about 0.9 tall with its feet on the origin, facing +z. Coloured parts hang off
/// the bones; the torso renderer sits on the Spine bone itself, so it is the first MeshRenderer
/// found depth first under the root (the hit flash writes its "_Emission"). Swords go under the
/// rig's sword pivot (Skeleton::swordPivot) through BuildSwordVisuals.
engine::GameObject& BuildHeroLook(engine::Scene& scene, engine::Transform& parent, int index);

/// Name of the blend shape (index 0) that lengthens a sword's blade.
inline constexpr const char* kSwordLengthShape = "Length";
/// Builds one child of `swordsParent` per sword level, in level order ("Sword0".."Sword8"), each a
/// single SkinnedMeshRenderer: grip at the origin, blade along +x with its flat facing ±y.
/// Blend shape 0 ("Length") stretches only the blade along +x: weight 0 gives a sword about 0.55
/// long, 100 one about 2.2 times that (with the default `sword`). Only level 0 is left active;
/// the game picks the level by activating one child. On a humanoid's sword pivot (blade along
/// its +y) parent the swords through an object turned +90° about z.
///
/// The blade follows `sword`: its length from guard to tip scales with `reach` (a reach 10 %
/// above the default draws a blade 10 % longer), and the Length shape's growth with how much
/// `grownReach` exceeds `reach`; guard, grip and pommel keep their size.
void BuildSwordVisuals(engine::Scene& scene, engine::Transform& swordsParent, const SwordSpec& sword = {});
/// The shared mesh of sword `level` (clamped to 0..8) for `sword`.
std::shared_ptr<const engine::Mesh> SwordMesh(int level, const SwordSpec& sword = {});
/// A thin blade-shaped double-sided strip from the guard to the tip along +x, white with alpha
/// rising towards the tip, with the same "Length" blend shape, for the sweep's trail.
std::shared_ptr<const engine::Mesh> SwordTrailMesh(const SwordSpec& sword = {});

/// Name of mob look `index` ("Slime", "Beetle", ...); indices wrap into 0..7.
const char* MobLookName(int index);
/// Index of the mob look called `name`, ignoring case ("slime" -> 0, as arena files spell it);
/// -1 for a name no look has.
int MobLookIndex(std::string_view name);
/// Builds mob look `index` (wrapped into 0..7) under `parent`: an object "Mob<index>" holding an
/// Animator (shared creature controller) and a creature rig 0.6..1.2 tall standing on the origin,
/// facing +z. The body renderer sits on the Body bone itself, the first MeshRenderer found depth
/// first under the root.
engine::GameObject& BuildMobLook(engine::Scene& scene, engine::Transform& parent, int index);

/// Number of variants of a prop kind ("crate", "barrel", "vase", "crystal"); 0 for other kinds.
int PropVariantCount(const std::string& kind);
/// Builds a breakable prop of `kind` under `parent` standing on its origin, 0.8..1.2 tall:
/// an object "<kind><variant>" with one renderer (several for crystals). `variant` wraps into the
/// kind's variants; an unknown kind is logged and built as a crate.
engine::GameObject& BuildPropVisual(engine::Scene& scene, engine::Transform& parent, const std::string& kind,
                                    int variant);

/// The arena floor centred on the world origin: grass tiles of about 2.5 units with a gentle
/// two-tone checker around `color` (linear RGBA), a sandy border about 1.5 wide just outside
/// `size` (x, z) and a darker meadow beyond it reaching far enough that no camera shows the sky
/// under the horizon. Casts no shadows. No tufts or bushes grow inside the `bare` rectangles
/// (x0, z0, x1, z1), where open sea covers the meadow.
engine::GameObject& BuildGround(engine::Scene& scene, glm::vec2 size, glm::vec4 color,
                                const std::vector<glm::vec4>& bare = {});
/// Open sea over the rectangle `min`..`max` (x, z) just above the meadow, deepening away from
/// the shore it starts at (`outward` points away from the arena), with white wave crests.
engine::GameObject& BuildSea(engine::Scene& scene, glm::vec2 min, glm::vec2 max, glm::vec3 outward);
/// A pond centred on `position` with extents `size` (x, z): a deep-blue bed just above the ground,
/// a rippled translucent surface at about y + 0.04, a foam rim around it and a pale sand beach
/// about 1.1 to 1.4 wide round that, laid only on the ground (|x| and |z| within `groundHalf`).
engine::GameObject& BuildWater(engine::Scene& scene, glm::vec3 position, glm::vec2 size,
                               glm::vec2 groundHalf = glm::vec2(1e6f));
/// An obstacle of `kind` ("rock", "tree", "wall", "crate_stack") filling the box `size` (x width,
/// y height, z depth) that stands on `position`, turned `yawDegrees` about +y. `color` tints its
/// main material (stone, leaves, bricks, wood). Trees at least 1.6 times as tall as wide are
/// pines, others leafy. Unknown kinds are logged and built as rocks.
engine::GameObject& BuildObstacle(engine::Scene& scene, const std::string& kind, glm::vec3 position, glm::vec3 size,
                                  float yawDegrees, glm::vec4 color);
/// A flat translucent ring of `radius` (in the parent's units) lying just above the ground under
/// `parent`, with a faint fill inside; `color`'s alpha scales its opacity.
engine::GameObject& BuildAreaMarker(engine::Scene& scene, engine::Transform& parent, float radius, glm::vec4 color);
/// A round spawn pad on the ground at `position` (about 1.6 across): a glowing translucent ring
/// with four arrows pointing in, tinted `color`.
engine::GameObject& BuildSpawnMarker(engine::Scene& scene, glm::vec3 position, glm::vec4 color);

}  // namespace game
