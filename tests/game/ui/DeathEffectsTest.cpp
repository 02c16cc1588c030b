/*
 * Kills a rival in a small arena and checks what becomes of its visible body. A drowning starts
 * one splash and lowers the body object while the character's own transform stays put; a killing
 * blow hides the body's renderers and puts two cut meshes in their place. The tests start a match,
 * cause the death by a direct call, advance time with Simulate and then read transforms, meshes
 * and particle effects from the scene. Reference values such as positions and colour are taken
 * before the death, because the body changes or vanishes with it.
 */
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Layers.h"
#include "engine/core/Scene.h"
#include "engine/graphics/Mesh.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/physics/Rigidbody.h"
#include "engine/graphics/ParticleEffect.h"
#include "engine/physics/BoxCollider.h"
#include "game/characters/Character.h"
#include "game/ui/DeathEffects.h"
#include "game/support/ArenaFixture.h"
#include "game/support/GameTestSupport.h"

namespace game {
using test::ArenaFixture;
namespace {

// The arena must hold a box collider on the Water layer, since the result is dereferenced. With
// several of them, the last one found is returned.
engine::BoxCollider& Pond(ArenaFixture& arena) {
  engine::BoxCollider* pond = nullptr;
  for (auto* box : arena.scene().FindObjectsOfType<engine::BoxCollider>())
    if (box->gameObject().layer() == engine::Layers::NameToLayer("Water")) pond = box;
  EXPECT_NE(pond, nullptr);
  return *pond;
}

// Needs a DeathEffects in the scene, because front() is taken without a check. Empty splash slots
// are skipped rather than counted.
int SplashesPlaying(ArenaFixture& arena) {
  int playing = 0;
  for (const auto& fx : arena.scene().FindObjectsOfType<DeathEffects>().front()->splashes)
    if (fx && fx->isPlaying()) ++playing;
  return playing;
}

TEST(DeathEffects, ADrowningSplashesAndTheBodySinksOverASecond) {
  ArenaFixture arena(test::SmallArena(2));
  arena.StartMatch();
  Character& rival = *arena.rivals()[0];
  ArenaFixture::Place(*arena.rivals()[1], {9.0f, 0.0f, 9.0f});  // the match goes on after the drowning
  ASSERT_EQ(SplashesPlaying(arena), 0);
  engine::GameObject& body = rival.animator->gameObject();
  const glm::vec3 root = rival.transform().position();
  const float before = body.transform().position().y;

  // Calling the trigger handler directly kills the rival where it stands, so the root position and
  // body height read above remain the right ones to compare with.
  rival.OnTriggerEnter(Pond(arena));
  ASSERT_TRUE(rival.IsDead());
  EXPECT_EQ(SplashesPlaying(arena), 1);

  float last = before;
  // Four steps of 0.25 s make up the one second of sinking. Comparing with the previous height
  // instead of the first one also catches a body that stops early or bobs back up.
  for (int quarter = 1; quarter <= 4; ++quarter) {
    arena.Simulate(0.25);
    const float y = body.transform().position().y;
    EXPECT_LT(y, last) << "still sinking after " << quarter << " quarter(s) of a second";
    last = y;
  }
  EXPECT_GT(before - last, DeathEffects::kSinkDepth - 0.05f) << "under the surface after a second";
  std::vector<engine::MeshRenderer*> parts;
  body.GetComponentsInChildren(parts);
  for (const engine::MeshRenderer* part : parts) {
    const glm::mat4& m = part->transform().localToWorldMatrix();
    // Vertices are taken to world space one by one, since a limb can stick out above the body's
    // origin. The height the rival stood at serves as the water line.
    for (const glm::vec3& p : part->mesh->positions)
      ASSERT_LT((m * glm::vec4(p, 1.0f)).y, root.y) << part->gameObject().name() << " still shows above the water";
  }
  // Another half second shows that the sinking has ended: the height may differ from the last one
  // by no more than 0.0001.
  arena.Simulate(0.5);
  EXPECT_NEAR(body.transform().position().y, last, 1e-4f) << "it settles";
  EXPECT_EQ(rival.transform().position(), root) << "only the look sinks, the rules' body stays";
  EXPECT_TRUE(body.activeSelf()) << "a drowned body stays whole";
}

TEST(DeathEffects, ASwordDeathMakesNoSplash) {
  ArenaFixture arena(test::SmallArena(2));
  arena.StartMatch();
  Character& rival = *arena.rivals()[0];
  rival.TakeDamage(100000, &arena.hero());
  // Half a second is simulated first, so that a splash started some frames after the blow would be
  // counted too.
  arena.Simulate(0.5);
  EXPECT_EQ(SplashesPlaying(arena), 0);
}

}  // namespace
}  // namespace game

namespace game {
namespace {

// Borrowed pointers to renderers that the scene owns. Either stays null until its piece has been
// found.
struct Pieces {
  engine::MeshRenderer* lower = nullptr;
  engine::MeshRenderer* upper = nullptr;
};

// The pieces are recognised by object name, so renaming them in the game code means changing it
// here as well. A missing piece is left null instead of failing, which lets a caller poll until
// both are there.
Pieces FindPieces(engine::Scene& scene) {
  Pieces p;
  for (auto* r : scene.FindObjectsOfType<engine::MeshRenderer>()) {
    if (r->gameObject().name() == "LowerPiece") p.lower = r;
    if (r->gameObject().name() == "UpperPiece") p.upper = r;
  }
  return p;
}

// A renderer counts when it is enabled and its object is active in the hierarchy, so a body hidden
// in either way gives 0.
int BodyRenderersDrawn(const engine::GameObject& look) {
  std::vector<engine::MeshRenderer*> renderers;
  look.GetComponentsInChildren(renderers, true);
  int drawn = 0;
  for (auto* r : renderers)
    if (r->enabled() && r->gameObject().activeInHierarchy()) ++drawn;
  return drawn;
}

TEST(DeathEffects, ASwordDeathIsCutAtTheWaistIntoATumblingTopAndCrumplingLegs) {
  ArenaFixture arena(test::SmallArena(2));
  arena.StartMatch();
  Character& rival = *arena.rivals()[0];
  ArenaFixture::Place(*arena.rivals()[1], {9.0f, 0.0f, 9.0f});
  const engine::GameObject& look = rival.animator->gameObject();
  // Read while the body is still whole; the cut face is compared with this colour further down.
  const glm::vec4 own = DeathEffects::BodyColor(look);
  ASSERT_GT(BodyRenderersDrawn(look), 0);
  const glm::vec3 root = rival.transform().position();
  // Unit vector from the hero to the rival, taken before the blow. It is the direction the upper
  // piece is expected to fly in.
  const glm::vec3 away = glm::normalize(root - arena.hero().transform().position());

  rival.TakeDamage(100000, &arena.hero());
  ASSERT_TRUE(rival.IsDead());
  EXPECT_EQ(BodyRenderersDrawn(look), 0) << "the body is gone at the blow, not frozen while the cut runs";

  Pieces pieces;
  // The condition stores what it finds in pieces, so both pointers are set once this passes. The
  // cut has 0.5 s to deliver them.
  ASSERT_TRUE(arena.RunUntil(
      [&] {
        pieces = FindPieces(arena.scene());
        return pieces.lower && pieces.upper;
      },
      0.5));
  EXPECT_EQ(BodyRenderersDrawn(look), 0) << "the pieces replace the body";
  const glm::vec3 upperStart = pieces.upper->transform().position();
  // Its head-to-waist line, from two vertices as cut, seen in the world.
  std::size_t head = 0, cut = 0;
  const auto& asCut = pieces.upper->mesh->positions;
  // Finds the highest and the lowest vertex of the upper piece. Indices are kept rather than
  // points, because spine() has to look up the same two vertices again after the piece has moved
  // or its mesh has been redrawn.
  for (std::size_t i = 0; i < asCut.size(); ++i) {
    if (asCut[i].y > asCut[head].y) head = i;
    if (asCut[i].y < asCut[cut].y) cut = i;
  }
  // Recomputes the unit vector from the cut to the head in world space at each call, from the
  // current transform and mesh. It relies on a redrawn mesh keeping its vertex order, or head and
  // cut would point at other vertices.
  const auto spine = [&] {
    const glm::mat4 m = pieces.upper->transform().localToWorldMatrix();
    const auto& p = pieces.upper->mesh->positions;
    return glm::normalize(glm::vec3(m * glm::vec4(p[head], 1.0f)) - glm::vec3(m * glm::vec4(p[cut], 1.0f)));
  };
  const glm::vec3 spineStart = spine();
  const float lowerHeight = pieces.lower->transform().lossyScale().y;

  // Each piece lies on its side of the waist, and the cut faces wear the fighter's colour.
  const float waist = 0.45f;  // in the look's own units
  // The start values lie far outside the mesh, so the first vertex replaces them. The highest
  // point of the legs and the lowest of the top must then both come within 0.01 of the waist.
  float lowerTop = -1e9f, upperBottom = 1e9f;
  for (const glm::vec3& v : pieces.lower->mesh->positions) lowerTop = std::max(lowerTop, v.y);
  for (const glm::vec3& v : pieces.upper->mesh->positions) upperBottom = std::min(upperBottom, v.y);
  EXPECT_NEAR(lowerTop, waist, 0.01f);
  EXPECT_NEAR(upperBottom, waist, 0.01f);
  int capped = 0;
  // Counts vertices that lie on the cut plane and also have the body's colour. Three is the least
  // that a single triangle needs to close the cut.
  for (std::size_t i = 0; i < pieces.upper->mesh->positions.size(); ++i)
    if (std::abs(pieces.upper->mesh->positions[i].y - waist) < 1e-3f && glm::length(pieces.upper->mesh->colors[i] - own) < 1e-3f)
      ++capped;
  EXPECT_GE(capped, 3) << "the cut face is capped in the fighter's own colour";

  arena.Simulate(0.5);
  const glm::vec3 moved = pieces.upper->transform().position() - upperStart;
  // The vertical part is set to zero and the rest projected onto the blow's direction, so neither
  // falling nor drifting sideways counts as flying away.
  EXPECT_GT(glm::dot(glm::vec3(moved.x, 0.0f, moved.z), away), 0.3f) << "the top flies the way it was struck";
  // Rounding can push the dot product of two unit vectors slightly past 1, where acos gives NaN,
  // hence the clamp.
  const float turned = glm::degrees(std::acos(std::clamp(glm::dot(spineStart, spine()), -1.0f, 1.0f)));
  EXPECT_GT(turned, 30.0f) << "and tumbles";
  EXPECT_LT(pieces.lower->transform().lossyScale().y, lowerHeight * 0.5f) << "the legs crumple";

  // Down and held still (on the grass the capsule under it rolls on), its drawing is kept
  // rather than remade every frame; rolled, it is drawn anew and keeps lying as it lay.
  arena.Simulate(0.6);
  ASSERT_TRUE(pieces.upper->gameObject().activeInHierarchy());
  auto* held = pieces.upper->gameObject().GetComponent<engine::Rigidbody>();
  ASSERT_TRUE(held);
  held->SetKinematic(true);
  arena.Simulate(5.0 / 60.0);  // the last of its turn onto its back
  // The mesh version tells whether the piece was redrawn: it must be the same after ten more
  // frames and differ once the piece has been turned.
  const std::uint64_t lying = pieces.upper->meshVersion;
  arena.Simulate(10.0 / 60.0);
  EXPECT_EQ(pieces.upper->meshVersion, lying) << "a top lying still keeps its drawing";
  const glm::vec3 lyingSpine = spine();
  engine::Transform& top = pieces.upper->transform();
  // Multiplying from the left turns the piece by 20 degrees about the world's z axis, not its own.
  top.SetRotation(glm::angleAxis(glm::radians(20.0f), glm::vec3(0.0f, 0.0f, 1.0f)) * top.rotation());
  arena.Simulate(1.0 / 60.0);
  EXPECT_NE(pieces.upper->meshVersion, lying) << "rolled, it is drawn anew";
  // The dot product must exceed cos(5°), about 0.996. The transform was just turned by 20 degrees,
  // so this holds because the redrawn mesh makes up for the roll.
  EXPECT_GT(glm::dot(spine(), lyingSpine), std::cos(glm::radians(5.0f))) << "and still lies as it lay";
}

}  // namespace
}  // namespace game
