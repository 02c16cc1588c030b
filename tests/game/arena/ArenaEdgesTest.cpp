/*
 * Checks the rim of the arena, from the authored list of barrier and water stretches to the solid
 * edge that holds fighters in. The first tests parse small arenas and inspect the resolved
 * stretches or the error text. The later ones build a scene and probe it: rays towards the shipped
 * arena's rim, the hero steered into barriers, and fighters knocked at them. In the physical tests
 * the order is to start the match, place the fighter, apply the stick or push, simulate, and then
 * read the position.
 */
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Layers.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Joystick.h"
#include "game/arena/ArenaEdges.h"
#include "game/arena/ArenaLoader.h"
#include "game/core/GameManager.h"
#include "game/support/ArenaFixture.h"
#include "game/ui/UIManager.h"

namespace game {
namespace {

using test::ArenaFixture;

// A 20 x 20 ground with a pond along the west side (it reaches the south rim from x = -10 to -6)
// and one on the south rim from x = 1 to 7; `edges` is spliced in.
std::string EdgedArena(const std::string& edges) {
  // The argument must be a complete JSON object, as it is pasted in unchanged. The second pond
  // covers x = 1 to 7 and z = -10 to -8, so south is the side at z = -10.
  return R"({"ground": {"size": [20, 20]}, "hero": {},
             "water": [{"position": [-8, 0, 0], "size": [4, 20]}, {"position": [4, 0, -9], "size": [6, 2]}],
             "edges": )" +
         edges + "}";
}

// A stretch without "from" starts where the one before it ended, or at the side's start; one
// without "to" runs to the side's end. South therefore resolves to -10 to 1, 1 to 7 and 7 to 10.
TEST(ArenaEdges, StretchesFollowOneAnotherAlongEachSide) {
  auto result = ArenaLoader::Parse(EdgedArena(R"({
      "north": [{"kind": "barrier"}], "east": [{"kind": "barrier"}],
      "south": [{"kind": "barrier", "to": 1}, {"kind": "water", "to": 7}, {"kind": "barrier"}],
      "west": [{"kind": "water"}]})"),
                                   "edged.json");
  ASSERT_TRUE(result.ok()) << result.error;
  const auto& edges = result.data->edges;
  // One north, one east, three south and one west, in that order, so indices 2 to 4 are the south
  // side and 5 is the west.
  ASSERT_EQ(edges.size(), 6u);
  EXPECT_EQ(edges[2].side, "south");
  EXPECT_FLOAT_EQ(edges[2].from, -10.0f);
  EXPECT_FLOAT_EQ(edges[2].to, 1.0f);
  EXPECT_EQ(edges[3].kind, "water");
  EXPECT_FLOAT_EQ(edges[3].from, 1.0f);
  EXPECT_FLOAT_EQ(edges[4].from, 7.0f);
  EXPECT_FLOAT_EQ(edges[4].to, 10.0f);
  EXPECT_EQ(edges[5].side, "west");
  EXPECT_FLOAT_EQ(edges[5].to, 10.0f);

  // An arena that names no edges is walled all round.
  ArenaData plain = test::SmallArena();
  // With no edges authored, Resolve supplies one barrier for each of the four sides.
  const auto rim = ArenaEdges::Resolve(plain);
  ASSERT_EQ(rim.size(), 4u);
  for (const EdgeSpec& e : rim) EXPECT_EQ(e.kind, "barrier") << e.side;
}

// Each bad rim must be refused with a message containing the given text. Cases whose edges are
// null have theirs put together in the loop.
TEST(ArenaEdges, BadRimsNameFilePathAndReason) {
  struct Case {
    const char* name;
    const char* edges;
    const char* message;
  };
  // A fragment without braces that ends in a comma, so another key has to follow it.
  const char* walls = R"("north": [{"kind": "barrier"}], "east": [{"kind": "barrier"}], )";
  // For "dry water" the ponds touch the south rim at x = -10 to -6 and 1 to 7. Both -6 to 1 and 7
  // to 10 are dry, and the message names the first gap. For "water falls short" the east rim is at
  // x = 10, while the nearest pond ends at x = 7.
  const Case cases[] = {
      {"side missing", R"({"north": [{"kind": "barrier"}]})", "edged.json: at $.edges.east: expected a list, found nothing"},
      {"unknown side", R"({"north": [{"kind": "barrier"}], "east": [{"kind": "barrier"}], "south": [{"kind": "barrier"}],
                           "west": [{"kind": "water"}], "up": []})",
       "at $.edges: unknown key \"up\""},
      {"no kind", R"({"north": [{}]})", "at $.edges.north[0].kind: expected \"barrier\" or \"water\", found nothing"},
      {"bad kind", R"({"north": [{"kind": "lava"}]})", "at $.edges.north[0].kind: expected one of \"barrier\", \"water\""},
      {"gap", R"({"north": [{"kind": "barrier", "to": 2}, {"kind": "barrier", "from": 3}]})",
       "at $.edges.north[1].from: expected x = 2, where the stretch before it ends (no gaps, no overlaps), found 3"},
      {"late start", R"({"north": [{"kind": "barrier", "from": -9}]})",
       "at $.edges.north[0].from: expected the side's start, x = -10, found -9"},
      {"backwards", R"({"north": [{"kind": "barrier", "to": -12}]})", "at $.edges.north[0].to: expected an end past from"},
      {"short side", R"({"north": [{"kind": "barrier", "to": 4}]})",
       "at $.edges.north: expected stretches reaching the side's end, x = 10 (the last ends too soon), found 4"},
      {"dry water", nullptr,
       "at $.edges.south[0].kind: expected water reaching the south rim all along x = -10 to 10 (or a \"barrier\"), "
       "found the text \"no water from x = -6 to 1\""},
      {"water falls short", nullptr, "at $.edges.east[0].kind: expected water reaching the east rim"},
  };
  for (const Case& c : cases) {
    // A std::string must not be built from a null pointer, so null becomes empty text until one of
    // the branches below fills it.
    std::string edges = c.edges ? c.edges : "";
    if (std::string(c.name) == "dry water")
      edges = std::string("{") + walls + R"("south": [{"kind": "water"}], "west": [{"kind": "water"}]})";
    if (std::string(c.name) == "water falls short")
      edges = R"({"north": [{"kind": "barrier"}], "east": [{"kind": "water"}], "south": [{"kind": "barrier"}],
                  "west": [{"kind": "water"}]})";
    auto result = ArenaLoader::Parse(EdgedArena(edges), "edged.json");
    EXPECT_FALSE(result.ok()) << c.name;
    EXPECT_NE(result.error.find(c.message), std::string::npos) << c.name << ": " << result.error;
  }
}

TEST(ArenaEdges, ShippedArenaIsClosedAllRound) {
  auto result = ArenaLoader::LoadFile(ArenaLoader::DefaultArenaPath());
  ASSERT_TRUE(result.ok()) << result.error;
  const ArenaData& a = *result.data;
  ASSERT_FALSE(a.edges.empty()) << "the shipped arena should say which sides are water";
  // One water stretch on any side is enough; which side has it is left to the arena's author.
  bool water = false;
  for (const EdgeSpec& e : a.edges) water = water || e.kind == "water";
  EXPECT_TRUE(water);

  // From the middle, a ray out towards any point of the rim meets something solid just past it,
  // whether a wall stands there or water lies in front.
  ArenaFixture arena(a);
  auto& physics = arena.scene().GetSystem<engine::PhysicsWorld>();
  // Limits the rays to the Environment layer, so a fighter or mob in the way cannot pass for a
  // wall.
  const auto mask = engine::Layers::GetMask({"Environment"});
  const glm::vec2 half = a.groundSize * 0.5f;
  // 64 directions 5.625 degrees apart, shifted by half a step so that none runs exactly along an
  // axis or at 45 degrees.
  for (int k = 0; k < 64; ++k) {
    const float angle = 6.2831853f * (static_cast<float>(k) + 0.5f) / 64.0f;
    const glm::vec3 dir(std::cos(angle), 0.0f, std::sin(angle));
    // How far along `dir` the rim lies.
    const float rim = std::min(half.x / std::max(std::abs(dir.x), 1e-4f), half.y / std::max(std::abs(dir.z), 1e-4f));
    // Starts half a unit inside the rim and one unit up, so a hit at distance 0.5 is on the rim
    // itself. The limit of 1.0 below allows the solid surface to lie at most half a unit beyond
    // it, measured along the ray.
    const glm::vec3 start = dir * (rim - 0.5f) + glm::vec3(0.0f, 1.0f, 0.0f);
    engine::RaycastHit hit;
    // The ray is longer than the accepted distance, so a wall set too far back fails with its
    // distance and not as an open rim.
    ASSERT_TRUE(physics.Raycast(start, dir, 3.0f, mask, hit, false)) << "open rim towards " << angle << " rad";
    EXPECT_LT(hit.distance, 1.0f) << "towards " << angle << " rad";
  }
}

TEST(ArenaEdges, HeroDrivenAtABarrierStopsThere) {
  ArenaFixture arena;  // 30 x 30, walled all round
  arena.StartMatch();
  Character& hero = arena.hero();
  struct Case {
    glm::vec2 stick;
    glm::vec3 start;
  };
  // Three sides are met head-on from 5 units away, and one corner diagonally from 6 units away on
  // both axes. Three seconds at 6 units a second is 18 units, so without a barrier the hero would
  // end far outside.
  for (const Case& c : {Case{{1.0f, 0.0f}, {10.0f, 0.0f, 0.0f}}, Case{{0.0f, 1.0f}, {0.0f, 0.0f, 10.0f}},
                        Case{{0.0f, -1.0f}, {3.0f, 0.0f, -10.0f}}, Case{{0.7f, 0.7f}, {9.0f, 0.0f, 9.0f}}}) {
    // The arena is shared by all cases, so the hero is put at the new start before the stick
    // changes and time runs on.
    ArenaFixture::Place(hero, c.start);
    arena.Steer(c.stick);
    arena.Simulate(3.0);  // at 6 units a second, long past the edge
    const glm::vec3 p = hero.transform().position();
    SCOPED_TRACE(testing::Message() << "stick " << c.stick.x << "," << c.stick.y << " ended at " << p.x << "," << p.y
                                    << "," << p.z);
    // 15 is half of the 30-unit ground.
    EXPECT_LE(std::abs(p.x), 15.0f);
    EXPECT_LE(std::abs(p.z), 15.0f);
    // The larger coordinate must come within 1.5 units of the rim. Without this, a hero who never
    // moved from the start at 10 would pass the other checks.
    EXPECT_GT(std::max(std::abs(p.x), std::abs(p.z)), 13.5f) << "stopped short of the edge";
    EXPECT_NEAR(p.y, 0.0f, 0.05f) << "the hero fell";
    EXPECT_FALSE(hero.IsDead());
  }
  arena.Steer({0.0f, 0.0f});
}

TEST(ArenaEdges, FightersKnockedHardAtABarrierStayInTheArena) {
  struct Case {
    bool hero;
    float force;
  };
  // Hero and rival are each pushed at two strengths; the stronger push tests that speed does not
  // carry a body through the barrier between steps.
  for (const Case& c : {Case{true, 30.0f}, Case{false, 30.0f}, Case{true, 90.0f}, Case{false, 90.0f}}) {
    SCOPED_TRACE(testing::Message() << (c.hero ? "hero" : "rival") << " pushed at " << c.force);
    // A new arena for each push, so a knocked or stranded fighter does not affect the next case.
    ArenaFixture arena;
    arena.StartMatch();
    // Set before ForceToDirection is called, so that this push uses the case's force.
    GameManager::Instance().givinForce = c.force;
    Character& who = c.hero ? arena.hero() : *arena.rivals()[0];
    // Two units from the east rim at x = 15, so the push along +x meets the barrier almost at
    // once.
    ArenaFixture::Place(who, {13.0f, 0.0f, 4.0f});
    arena.Simulate(0.1);
    // The small z part makes the fighter strike the barrier at a slant, not squarely.
    who.ForceToDirection({1.0f, 0.0f, 0.2f}, false);
    arena.Simulate(1.0);
    const glm::vec3 p = who.transform().position();
    EXPECT_LE(p.x, 15.0f) << "ended at x " << p.x;
    EXPECT_NEAR(p.y, 0.0f, 0.05f);
    EXPECT_FALSE(who.IsDead());
    EXPECT_FALSE(who.stranded());
    // Checked for the rival alone: its navigation agent must be enabled again within the simulated
    // second, or it could no longer walk.
    if (!c.hero) {
      EXPECT_TRUE(who.agent()->enabled()) << "back on its feet on the navigation mesh";
    }
  }
}

}  // namespace
}  // namespace game
