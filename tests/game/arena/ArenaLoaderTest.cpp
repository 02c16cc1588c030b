/*
 * Feeds arena descriptions to ArenaLoader, as text through Parse and as files through LoadFile,
 * and judges the outcome by result.ok(), the loaded data and the error string. Most tests are
 * tables of small JSON documents, each with one deliberate flaw and a piece of the message it must
 * cause, so wording, JSON path and limits are pinned together. The first tables cover shape and
 * ranges, later ones whether an arena can be played, and the last tests cover the file system and
 * stored fuzz inputs. Two small builders, Repeat and List, make the very long inputs.
 */
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "game/arena/ArenaLoader.h"
#include "game/support/GameTestSupport.h"

// Declared by hand because no header offers it. The C linkage has to match the definition linked
// into this test program, or the link fails. The corpus test at the end calls it directly, one
// call per stored input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace game {
namespace {

namespace fs = std::filesystem;

// Loads the real arena file with its default path, so an edit to that file that breaks a rule
// shows up here with the loader's own message.
TEST(ArenaLoader, ShippedArenaIsValid) {
  auto result = ArenaLoader::LoadFile(ArenaLoader::DefaultArenaPath());
  // Has to stop the test on failure, since the next line dereferences the data.
  ASSERT_TRUE(result.ok()) << result.error;
  const ArenaData& a = *result.data;
  EXPECT_EQ(a.rivals.size(), 6u);
  // One spawn point per rival plus one for the hero: six rivals need at least seven.
  EXPECT_GE(a.spawnPoints.size(), a.rivals.size() + 1);
  EXPECT_FALSE(a.water.empty());
  for (const CharacterSpec& c : a.rivals) EXPECT_GT(c.maxScale, 2.0f);  // growth must show
}

// Pins the message for each kind of malformed document. A row has one flaw, and its text is
// searched for anywhere in the error, so a row may leave out the file name or the tail of the
// message.
TEST(ArenaLoader, BrokenFilesNameFilePathExpectationAndFinding) {
  struct Case {
    const char* name;
    const char* json;
    const char* message;  // the whole message must contain this
  };
  // Empty "ground" and "hero" objects are enough to pass the required-key checks, which is why
  // most rows carry both: the only thing left to complain about is the flaw under test. Paths
  // start at $ for the whole document and count list entries from zero, so the first rival is
  // $.rivals[0].
  const Case cases[] = {
      {"not json", R"({"ground": )", "arena.json: not valid JSON"},
      {"not an object", R"([1, 2])", "arena.json: at $: expected an object, found an array [1,2]"},
      {"missing ground", R"({"hero": {}})", "at $.ground: expected an object, found nothing"},
      {"missing hero", R"({"ground": {}})", "at $.hero: expected an object, found nothing"},
      {"wrong type", R"({"ground": {}, "hero": {"moveSpeed": "fast"}})",
       "at $.hero.moveSpeed: expected a number, found the text \"fast\""},
      {"out of range", R"({"ground": {}, "hero": {"maxScale": -1}})", "at $.hero.maxScale: expected a number from 0.1 to 20"},
      {"typo", R"({"ground": {}, "hero": {}, "rivals": [{"moveSped": 4}]})",
       "at $.rivals[0]: unknown key \"moveSped\" (a typo?)"},
      {"top-level typo", R"({"ground": {}, "hero": {}, "rival": []})", "at $: unknown key \"rival\""},
      {"bad point", R"({"ground": {}, "hero": {}, "spawnPoints": [[1, 2]]})",
       "at $.spawnPoints[0]: expected [x, y, z] numbers from -500 to 500, found an array [1,2]"},
      {"water size", R"({"ground": {}, "hero": {}, "water": [{"position": [0,0,0], "size": [0, 3]}]})",
       "at $.water[0].size: expected [x, y] numbers above 0 and at most 1000, found an array [0,3]"},
      {"obstacle kind", R"({"ground": {}, "hero": {}, "obstacles": [{"kind": "lava", "position": [0,0,0]}]})",
       "at $.obstacles[0].kind: expected one of \"rock\", \"crate_stack\", \"tree\", \"wall\", found the text \"lava\""},
      {"colour", R"({"ground": {"color": "#12345"}, "hero": {}})", "at $.ground.color: expected a colour"},
      {"table", R"({"ground": {}, "hero": {}, "match": {"xpRequirements": []}})",
       "at $.match.xpRequirements: expected a non-empty list of at most 50 whole numbers, found an array []"},
      {"format", R"({"format": 2, "ground": {}, "hero": {}})", "at $.format: expected a whole number from 1 to 1"},
  };
  for (const Case& c : cases) {
    auto result = ArenaLoader::Parse(c.json, "arena.json");
    // Expectations rather than assertions, so one bad row does not hide the results of the rows
    // after it.
    EXPECT_FALSE(result.ok()) << c.name;
    EXPECT_NE(result.error.find(c.message), std::string::npos) << c.name << ": " << result.error;
  }
}

// Joins `times` copies of `unit`, and gives an empty string for zero. The count must not be
// negative: the cast would turn it into an enormous size and reserve would throw.
std::string Repeat(const std::string& unit, int times) {
  std::string out;
  out.reserve(unit.size() * static_cast<std::size_t>(times));
  for (int i = 0; i < times; ++i) out += unit;
  return out;
}

// Every entry in a list of `count` copies of `element`.
std::string List(const std::string& element, int count) {
  // A count of zero yields "[]", and List("1", 3) yields "[1,1,1]". Calls can be nested, as in the
  // row that builds three groups of 40 mobs each.
  std::string out = "[";
  // The comma goes before each element except the first, so no trailing comma is left to make the
  // JSON invalid for the wrong reason.
  for (int i = 0; i < count; ++i) out += (i ? "," : "") + element;
  return out + "]";
}

// The smallest accepted content, without its outer braces so that a row can append more keys
// before closing the object. It is 24 bytes long, 26 with braces, and the NUL row relies on that:
// its stray byte sits at offset 26. Changing the spacing here changes that expected message.
const std::string kMinimal = R"("ground": {}, "hero": {})";

// Covers oversized, duplicated and out-of-range input. Besides naming the spot, the error has to
// quote what was found while staying short.
TEST(ArenaLoader, HostileTextIsRefusedWithTheValueFound) {
  struct Case {
    const char* name;
    std::string json;
    std::string message;
  };
  // Depth counts from the outside and byte offsets from zero, so in the nested-list row the 17th
  // bracket, at byte 16, is the first one too deep. The next row has one object plus 15 lists,
  // exactly 16 levels, and so gets as far as the type check of "name". The number
  // 18446744073709551615 is the largest unsigned 64-bit value, which would become -1 if it were
  // squeezed into a signed one. Three groups of 40 mobs each respect the limit of 50, but the
  // running total passes 100 at the third, hence mobGroups[2].
  const Case cases[] = {
      // Shape of the text.
      {"100,000 nested lists", Repeat("[", 100000) + Repeat("]", 100000), "arena.json: lists and objects nested more than 16 deep at byte 16"},
      {"nesting in a value read", "{" + kMinimal + R"(, "name": )" + Repeat("[", 15) + Repeat("]", 15) + "}",
       "at $.name: expected a text, found a list of 1 entries"},
      {"bytes after a NUL", "{" + kMinimal + "}" + std::string(1, '\0') + "garbage", "not valid JSON: a NUL byte at byte 26"},
      {"a second document", "{" + kMinimal + "} {}", "not valid JSON near byte"},
      {"duplicate key", R"({"ground": {}, "hero": {"moveSpeed": 1, "moveSpeed": 2}})",
       "at $.hero: the key \"moveSpeed\" appears twice"},
      {"duplicate key inside a list", "{" + kMinimal + R"(, "props": [{"position": [0,0,0]}, {"position": [0,0,0], "position": [1,0,0]}]})",
       "at $.props[1]: the key \"position\" appears twice"},
      {"duplicate top-level key", R"({"ground": {}, "hero": {}, "ground": {}})", "at $: the key \"ground\" appears twice"},
      // Numbers with no upper bound before.
      {"damage past 32 bits", "{" + kMinimal + R"(, "match": {"damages": [10, 3000000000]}})",
       "at $.match.damages[1]: expected a whole number from 0 to 100000, found 3000000000"},
      {"damage past 64 bits signed", "{" + kMinimal + R"(, "match": {"damages": [18446744073709551615]}})",
       "at $.match.damages[0]: expected a whole number from 0 to 100000, found 18446744073709551615"},
      {"health past 64 bits signed", "{" + kMinimal + R"(, "props": [{"position": [0,0,0], "health": 18446744073709551615}]})",
       "at $.props[0].health: expected a whole number from 1 to 100000, found 18446744073709551615"},
      {"position 1e30", "{" + kMinimal + R"(, "props": [{"position": [1e30, 0, 0]}]})",
       "at $.props[0].position: expected [x, y, z] numbers from -500 to 500, found an array [1e+30,0,0]"},
      {"position 1e300", "{" + kMinimal + R"(, "spawnPoints": [[0, 1e300, 0]]})",
       "at $.spawnPoints[0]: expected [x, y, z] numbers from -500 to 500, found an array [0,1e+300,0]"},
      {"camera far out", "{" + kMinimal + R"(, "camera": {"nearOffset": [0, 1000, 0]}})",
       "at $.camera.nearOffset: expected [x, y, z] numbers from -100 to 100"},
      {"colour with signs", R"({"ground": {"color": "#-1-1-1"}, "hero": {}})",
       "at $.ground.color: expected a colour \"#rrggbb\" or [r, g, b] from 0 to 1, found the text \"#-1-1-1\""},
      {"colour with spaces", R"({"ground": {"color": "# 1 2 3"}, "hero": {}})", "found the text \"# 1 2 3\""},
      {"hour-long timer", "{" + kMinimal + R"(, "match": {"countdownSeconds": 3600}})",
       "at $.match.countdownSeconds: expected a whole number from 1 to 600, found 3600"},
      {"ground too small a size", R"({"ground": {"size": [2, 60]}, "hero": {}})",
       "at $.ground.size: expected a size from 4 to 1000 on each side, found an array [2,60]"},
      {"obstacle of no size", "{" + kMinimal + R"(, "obstacles": [{"position": [0,0,0], "size": [0, 1, 1]}]})",
       "at $.obstacles[0].size: expected [x, y, z] numbers above 0 and at most 200, found an array [0,1,1]"},
      {"obstacle too big", "{" + kMinimal + R"(, "obstacles": [{"position": [0,0,0], "size": [1, 1, 300]}]})",
       "at $.obstacles[0].size: expected [x, y, z] numbers above 0 and at most 200, found an array [1,1,300]"},
      {"long name", "{" + kMinimal + R"(, "name": ")" + std::string(100, 'n') + R"("})",
       "at $.name: expected a text of at most 64 bytes, found the text \"nnnn"},
      {"last requirement zero", "{" + kMinimal + R"(, "match": {"xpRequirements": [0, 0]}})",
       "at $.match.xpRequirements: expected a list whose last entry is above 0, found an array [0,0]"},
      // Counts the game cannot run at speed.
      {"500 rivals", "{" + kMinimal + R"(, "rivals": )" + List("{}", 500) + "}",
       "at $.rivals: expected a list of at most 15 entries, found a list of 500 entries"},
      {"10,000 mobs in a group", "{" + kMinimal + R"(, "mobGroups": [{"center": [0,0,0], "mobs": )" + List("{}", 10000) + "}]}",
       "at $.mobGroups[0].mobs: expected a list of at most 50 entries, found a list of 10000 entries"},
      {"too many mobs in all", "{" + kMinimal + R"(, "mobGroups": )" + List(R"({"center": [0,0,0], "mobs": )" + List("{}", 40) + "}", 3) + "}",
       "at $.mobGroups[2].mobs: expected at most 100 mobs in all groups together, found a list of 40 entries"},
      {"100,000 props", "{" + kMinimal + R"(, "props": )" + List(R"({"position": [0,0,0]})", 100000) + "}",
       "at $.props: expected a list of at most 200 entries, found a list of 100000 entries"},
      {"too many spawn points", "{" + kMinimal + R"(, "spawnPoints": )" + List("[0,0,0]", 65) + "}",
       "at $.spawnPoints: expected a list of at most 64 entries, found a list of 65 entries"},
      {"too many levels", "{" + kMinimal + R"(, "match": {"damages": )" + List("1", 51) + "}}",
       "at $.match.damages: expected a non-empty list of at most 50 whole numbers, found a list of 51 entries"},
  };
  for (const Case& c : cases) {
    auto result = ArenaLoader::Parse(c.json, "arena.json");
    EXPECT_FALSE(result.ok()) << c.name;
    EXPECT_NE(result.error.find(c.message), std::string::npos) << c.name << ": " << result.error;
    // Keeps the loader from echoing its input: a list of 100,000 props must be described by its
    // length, not printed.
    EXPECT_LT(result.error.size(), 400u) << c.name << ": the message must stay short";
  }
}

// These documents have the right types and ranges; what is wrong is how their parts combine, such
// as a spawn point lying in water. The message must give the place, the rule and the coordinates
// that broke it.
TEST(ArenaLoader, ArenasThatCannotBePlayedNameTheSpotAndTheReason) {
  struct Case {
    const char* name;
    std::string json;
    std::string message;
  };
  // Positions are centres and sizes are full widths, so this strip runs from x -30 to -22 and from
  // z -30 to 30. That is the west edge of a ground left at its default, whose limits the messages
  // give as 30 on both axes.
  const std::string water = R"("water": [{"position": [-26, 0, 0], "size": [8, 60]}])";
  // Mob offsets add to the group's centre: 25 plus 10 is 35, beyond the edge at 30. For the area
  // rows, a 6 by 6 ground has 36 m² for one hero and six rivals, seven fighters that need 63. In
  // the last row a 10 by 8 pond leaves 20 of 100 m² dry, so water is taken off before the ground
  // is compared with its content.
  const Case cases[] = {
      {"spawn point in water", R"({"ground": {}, "hero": {}, )" + water + R"(, "spawnPoints": [[0,0,0], [-25, 0, 3]]})",
       "arena.json: at $.spawnPoints[1]: expected a spawn point out of the water, found [-25, 0, 3] inside $.water[0] (x -30 to -22, z -30 to 30)"},
      {"spawn point off the ground", R"({"ground": {"size": [20, 30]}, "hero": {}, "spawnPoints": [[11, 0, 0]]})",
       "at $.spawnPoints[0]: expected a spawn point on the ground (x and z within 10 and 15), found [11, 0, 0]"},
      {"mob in water", R"({"ground": {}, "hero": {}, )" + water + R"(, "mobGroups": [{"center": [-26, 0, 0], "mobs": [{}]}]})",
       "at $.mobGroups[0].mobs[0]: expected a mob out of the water"},
      {"mob offset off the ground", R"({"ground": {}, "hero": {}, "mobGroups": [{"center": [25, 0, 0], "mobs": [{}, {"offset": [10, 0, 0]}]}]})",
       "at $.mobGroups[0].mobs[1].offset: expected a mob on the ground (x and z within 30 and 30), found [35, 0, 0]"},
      {"prop off the ground", R"({"ground": {}, "hero": {}, "props": [{"position": [0, 0, -31]}]})",
       "at $.props[0].position: expected a prop on the ground"},
      {"obstacle off the ground", R"({"ground": {}, "hero": {}, "obstacles": [{"position": [400, 0, 0]}]})",
       "at $.obstacles[0].position: expected an obstacle on the ground"},
      {"ground too small for its fighters", R"({"ground": {"size": [6, 6]}, "hero": {}, "rivals": [{}, {}, {}, {}, {}, {}]})",
       "at $.ground.size: the ground is too small for its content: 36 m² of dry ground for 7 fighters, 0 mobs and 0 props, which need at least 63 m²"},
      {"ground mostly water", R"({"ground": {"size": [10, 10]}, "hero": {}, "rivals": [{}, {}, {}], "water": [{"position": [0, 0, 1], "size": [10, 8]}], "spawnPoints": [[0, 0, -4.5]]})",
       "the ground is too small for its content: 20 m² of dry ground for 4 fighters"},
  };
  for (const Case& c : cases) {
    auto result = ArenaLoader::Parse(c.json, "arena.json");
    EXPECT_FALSE(result.ok()) << c.name;
    EXPECT_NE(result.error.find(c.message), std::string::npos) << c.name << ": " << result.error;
  }
}

// Checks the distance a spawn point keeps from water and from stronger mobs, with accepted rows
// right next to refused ones. The point under test is placed second in the list, which is why the
// full messages name $.spawnPoints[1].
TEST(ArenaLoader, SpawnPointsGiveANewcomerAFairStart) {
  // Water from x -30 to -22; a level 2 mob at (10, 0, 0) that patrols 3 m and notices within
  // 5 m: it reaches 8 m from its spot, so a spawn point keeps 10 m. A level 1 mob may stand near.
  struct Case {
    const char* name;
    std::string more;     ///< mob groups, after the water
    std::string spawn;    ///< the second spawn point (the first stands in the clear)
    std::string message;  ///< empty: accepted
  };
  // The explicit zero offset pins the mob to the group's centre. Without an offset a mob is put on
  // the circle around the centre, and the distances worked out in the rows would no longer hold.
  const std::string level2 = R"({"name": "Den", "center": [10, 0, 0], "mobs": [{"level": 2, "offset": [0, 0, 0]}]})";
  // The limits are inclusive: 5 m from the water (x -17 against the edge at -22) and 10 m from the
  // mob both pass. Distance to water is measured to the nearest point of the rectangle, so [5, 0,
  // 17] is 3 m away on each axis from the corner (2, 20), 4.2 m in all. [1, 0, 1] is 9.1 m from
  // the mob, outside its 8 m but inside the extra 2. In the leash row the return range of 4
  // replaces the detection range of 9, so 6 m is enough and 6.5 passes.
  const Case cases[] = {
      {"by the water", "", "[-19, 0, 0]",
       "arena.json: at $.spawnPoints[1]: expected a spawn point at least 5 m from the water, found [-19, 0, 0] 3.0 m "
       "from $.water[0] (x -30 to -22, z -30 to 30)"},
      {"off a corner of the water, too near", R"(, {"position": [0, 0, 25], "size": [4, 10]})", "[5, 0, 17]",
       "found [5, 0, 17] 4.2 m from $.water[1] (x -2 to 2, z 20 to 30)"},
      {"a few strides from the water", "", "[-17, 0, 0]", ""},
      {"where a level 2 mob notices", ", \"mobGroups\": [" + level2 + "]", "[4, 0, 0]",
       "arena.json: at $.spawnPoints[1]: expected a spawn point out of reach of mobs above level 1 (at least 2 m "
       "beyond where they notice a fighter), found [4, 0, 0] 6.0 m from $.mobGroups[0].mobs[0] (\"Den\", level 2, "
       "notices a fighter within 8.0 m of [10, 0, 0])"},
      {"in the margin beyond it", ", \"mobGroups\": [" + level2 + "]", "[1, 0, 1]", "9.1 m from $.mobGroups[0].mobs[0]"},
      {"clear of it", ", \"mobGroups\": [" + level2 + "]", "[0, 0, 0]", ""},
      {"a short leash caps the reach", R"(, "mobGroups": [{"center": [10, 0, 0], "mobs": [{"level": 3, "offset": [0, 0, 0], "patrolRange": 0, "detectionRange": 9, "returnRange": 4}]}])",
       "[3.5, 0, 0]", ""},
      {"beside a level 1 mob", R"(, "mobGroups": [{"center": [6, 0, 0], "mobs": [{"level": 1}]}])", "[5, 0, 0]", ""},
      {"a pack of level 1 with one level 2 on its circle",
       R"(, "mobGroups": [{"name": "Ring", "center": [10, 0, 0], "radius": 2, "mobs": [{}, {"level": 2}]}])", "[3, 0, 0]",
       "$.mobGroups[0].mobs[1] (\"Ring\", level 2, notices a fighter within 8.0 m of [10, 0, -2])"},
  };
  for (const Case& c : cases) {
    // Tags failures inside this pass with the row's name, so the expectations below need not
    // repeat it.
    SCOPED_TRACE(c.name);
    std::string more = c.more;
    // The list is left open, without its closing bracket, so that a second rectangle can still be
    // appended to it.
    std::string water = R"("water": [{"position": [-26, 0, 0], "size": [8, 60]})";
    // Searching backwards from position 0 can only match at the very start, which makes this a
    // prefix test. A row starting with a bare object is another water area, while one starting
    // with a key such as "mobGroups" belongs at the top level.
    if (!more.empty() && more.rfind(", {", 0) == 0) {
      water += more;  // a second water area
      // Emptied so that the same text is not added a second time outside the water list.
      more.clear();
    }
    // Puts the pieces in order: water list, closing bracket, other keys, then the spawn points.
    // The first spawn point, 20 m to the south, is far from the water and mobs in the rows, so a
    // refusal concerns the second one.
    const std::string json = R"({"ground": {}, "hero": {}, )" + water + "]" + more + R"(, "spawnPoints": [[0, 0, -20], )" +
                             c.spawn + "]}";
    const auto result = ArenaLoader::Parse(json, "arena.json");
    if (c.message.empty()) {
      EXPECT_TRUE(result.ok()) << result.error;
    } else {
      EXPECT_FALSE(result.ok());
      EXPECT_NE(result.error.find(c.message), std::string::npos) << result.error;
    }
  }
}

// Judged on the navigation mesh the match is played on: each fighter on a spot of its own, every
// spawn point and mob home on walkable ground outside the obstacles, all on one piece of ground.
TEST(ArenaLoader, ArenasWhereNobodyCouldFightAreRefusedOnTheWalkableGround) {
  struct Case {
    const char* name;
    std::string json;
    std::string message;  // "" for an arena that loads
  };
  // One hero and two rivals make three fighters, so rows using this list three spawn points unless
  // the number itself is under test.
  const std::string three = R"("hero": {}, "rivals": [{}, {}])";
  // The turned rock is 4 by 1, and at yaw 90 its long side lies along z, so z 1.5 is inside
  // although it would be outside unturned. The narrow gap runs from x -0.3 to 0.3. A strip of
  // water at x 19 to 21 spans the full depth and cuts off the east side, which is refused only
  // when a mob lives there. One fighter may go without a spawn point and start at the origin, so
  // four fighters need three points, and a point 0.5 m from the origin is too close to that start.
  const Case cases[] = {
      {"one rock over everything", R"({"ground": {}, )" + three + R"(, "spawnPoints": [[0,0,0], [8,0,8], [-8,0,-8]],
         "obstacles": [{"position": [0, 0, 0], "size": [200, 5, 200]}]})",
       "arena.json: at $.spawnPoints[0]: expected a spawn point outside the obstacles, found [0, 0, 0] inside "
       "$.obstacles[0] (a rock of [200, 5, 200] at [0, 0, 0])"},
      {"a lone hero starting inside a rock", R"({"ground": {}, "hero": {}, "obstacles": [{"position": [0, 0, 0], "size": [4, 2, 4]}]})",
       "at $.spawnPoints: expected [0, 0, 0], where a fighter left without a spawn point starts, outside the obstacles"},
      {"a spawn point inside a turned rock", R"({"ground": {}, )" + three + R"(, "spawnPoints": [[0,0,0], [8,0,8], [10,0,1.5]],
         "obstacles": [{"position": [10, 0, 0], "size": [4, 2, 1], "yaw": 90}]})",
       "at $.spawnPoints[2]: expected a spawn point outside the obstacles, found [10, 0, 1.5] inside $.obstacles[0] (a rock of [4, 2, 1] at [10, 0, 0])"},
      {"a spawn point in a gap too narrow to walk", R"({"ground": {}, )" + three + R"(, "spawnPoints": [[0,0,-8], [8,0,8], [0,0,5]],
         "obstacles": [{"position": [-1.3, 0, 5], "size": [2, 2, 2]}, {"position": [1.3, 0, 5], "size": [2, 2, 2]}]})",
       "at $.spawnPoints[2]: expected a spawn point on walkable ground (within 0.75 m of where fighters can walk), found [0, 0, 5]"},
      {"a mob's home on an island cut off by water", R"({"ground": {}, "hero": {}, "spawnPoints": [[0,0,0]],
         "water": [{"position": [20, 0, 0], "size": [2, 60]}], "mobGroups": [{"center": [26, 0, 0], "mobs": [{}]}]})",
       "at $.mobGroups[0].mobs[0]: expected a mob's home on ground that can be walked to from $.spawnPoints[0] [0, 0, 0], "
       "found [26, 0, 3] on a piece of ground cut off from it"},
      {"every spawn point the same", R"({"ground": {}, )" + three + R"(, "spawnPoints": [[5,0,5], [5,0,5], [5,0,5]]})",
       "at $.spawnPoints[1]: expected spawn points at least 1 m apart (each fighter takes one of its own), found [5, 0, 5], "
       "0 m from $.spawnPoints[0] [5, 0, 5]"},
      {"two fighters left without a spawn point", R"({"ground": {}, "hero": {}, "rivals": [{}, {}, {}], "spawnPoints": [[5,0,5]]})",
       "at $.spawnPoints: expected at least 3 spawn points for 4 fighters (each takes one of its own; those left without one "
       "start together at [0, 0, 0]), found 1"},
      {"the fighter left over lands on a spawn point", R"({"ground": {}, "hero": {}, "rivals": [{}], "spawnPoints": [[0.5,0,0]]})",
       "at $.spawnPoints[0]: expected spawn points at least 1 m from [0, 0, 0], where the fighter left without one starts"},
      // Playable ones.
      {"the fighter left over starts apart", R"({"ground": {}, "hero": {}, "rivals": [{}], "spawnPoints": [[5,0,5]]})", ""},
      {"a spawn point right beside a rock", R"({"ground": {}, )" + three + R"(, "spawnPoints": [[0,0,0], [8,0,8], [10,0,1.3]],
         "obstacles": [{"position": [10, 0, 0], "size": [4, 2, 2]}]})", ""},
      {"an island with nobody on it", R"({"ground": {}, "hero": {}, "spawnPoints": [[0,0,0]],
         "water": [{"position": [20, 0, 0], "size": [2, 60]}]})", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = ArenaLoader::Parse(c.json, "arena.json");
    if (c.message.empty()) {
      EXPECT_TRUE(result.ok()) << result.error;
      // Playable rows end here, since the lines below expect a refusal.
      continue;
    }
    EXPECT_FALSE(result.ok());
    EXPECT_NE(result.error.find(c.message), std::string::npos) << result.error;
  }
  auto shipped = ArenaLoader::LoadFile(ArenaLoader::DefaultArenaPath());
  EXPECT_TRUE(shipped.ok()) << shipped.error;
}

// The page reads its own arena without the playability check: the file is still read and
// validated in full, and an arena the check refuses loads the same data as one it passes.
TEST(ArenaLoader, LeavingOutThePlayabilityCheckKeepsEveryOtherCheck) {
  // A 200 by 200 rock covers the whole default ground and with it all three spawn points, yet the
  // document is well formed and each value is within its limits.
  const std::string rocky = R"({"ground": {}, "hero": {}, "rivals": [{}, {}], "spawnPoints": [[0,0,0], [8,0,8], [-8,0,-8]],
    "obstacles": [{"position": [0, 0, 0], "size": [200, 5, 200]}]})";
  // Shows that the default call refuses this arena; without that, its success in the next call
  // would prove nothing about the flag.
  EXPECT_FALSE(ArenaLoader::Parse(rocky, "arena.json").ok());
  auto unjudged = ArenaLoader::Parse(rocky, "arena.json", ArenaLoader::Checks::NoPlayability);
  ASSERT_TRUE(unjudged.ok()) << unjudged.error;
  // The counts show that the data was filled in, not merely that no error was set.
  EXPECT_EQ(unjudged.data->spawnPoints.size(), 3u);
  EXPECT_EQ(unjudged.data->obstacles.size(), 1u);

  // One flaw for each stage that must still run: unknown keys, numeric limits and JSON syntax. The
  // expected texts are short fragments, because exact wording is pinned by the earlier tables.
  const struct {
    const char* name;
    std::string json;
    const char* message;
  } refused[] = {
      {"an unknown key", R"({"ground": {}, "hero": {}, "grund": 1})", "grund"},
      {"a rival above the limits", R"({"ground": {}, "hero": {}, "rivals": [{"maxScale": 1e9}]})", "$.rivals[0].maxScale"},
      {"not JSON", "{", "arena.json"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    auto result = ArenaLoader::Parse(c.json, "arena.json", ArenaLoader::Checks::NoPlayability);
    ASSERT_FALSE(result.ok());
    EXPECT_NE(result.error.find(c.message), std::string::npos) << result.error;
  }

  // Receives the file's contents through LoadFile's optional second argument. The other load
  // passes nullptr there to reach the third argument.
  std::string bytes;
  auto all = ArenaLoader::LoadFile(ArenaLoader::DefaultArenaPath(), &bytes);
  auto page = ArenaLoader::LoadFile(ArenaLoader::DefaultArenaPath(), nullptr, ArenaLoader::Checks::NoPlayability);
  // Both results are dereferenced below, so both loads must have succeeded.
  ASSERT_TRUE(all.ok() && page.ok());
  EXPECT_EQ(page.data->spawnPoints, all.data->spawnPoints);
  EXPECT_EQ(page.data->rivals.size(), all.data->rivals.size());
  EXPECT_FALSE(bytes.empty());
}

// Lists as long as the format allows load; one entry more is refused (HostileText above).
TEST(ArenaLoader, ListsAtTheirLimitLoad) {
  struct Case {
    const char* name;
    std::string json;
  };
  // Fifty mobs is the most one group may hold. The circle of radius 4 around x -10 stays clear of
  // the origin, where a hero without spawn points starts, and of the second group's circle around
  // x 10.
  const std::string group = R"({"center": [-10, 0, 0], "radius": 4, "mobs": )" + List("{}", 50) + "}";
  // The second row holds two full groups, 50 plus 50, so it meets the limit per group and the
  // limit of 100 overall at once.
  const Case cases[] = {
      {"50 mobs in a group", "{" + kMinimal + R"(, "mobGroups": [)" + group + "]}"},
      {"100 mobs in all", "{" + kMinimal + R"(, "mobGroups": [)" + group + R"(, {"center": [10, 0, 0], "radius": 4, "mobs": )" +
                              List("{}", 50) + "}]}"},
  };
  for (const Case& c : cases) {
    auto result = ArenaLoader::Parse(c.json, "arena.json");
    EXPECT_TRUE(result.ok()) << c.name << ": " << result.error;
  }
}

// The loader has to look at a path's type and size before it reads. The rows include paths where a
// plain read would block or never come to an end.
TEST(ArenaLoader, OnlyRegularFilesOfSaneSizeAreRead) {
  test::TempDir dir;
  fs::create_directory(dir.File("folder.json"));
  // Opening a FIFO for reading waits until some process opens it for writing, so the type check
  // must come before the open. The assertion matters because without the FIFO its row would fail
  // with a misleading "missing file" message.
  ASSERT_EQ(mkfifo(dir.File("fifo.json").c_str(), 0600), 0);  // nobody writes: reading it would hang
  // Created empty first, because resize_file only works on a file that exists.
  std::ofstream(dir.File("huge.json")).close();
  // 5 * 1024 * 1024 is the 5242880 quoted in the message, against a limit of 4194304, which is 4
  // MiB.
  fs::resize_file(dir.File("huge.json"), 5 * 1024 * 1024);
  struct Case {
    fs::path path;
    std::string message;
  };
  const Case cases[] = {
      {dir.File("folder.json"), "folder.json: cannot be read: it is a folder, not a regular file"},
      {dir.File("fifo.json"), "fifo.json: cannot be read: it is a FIFO, not a regular file"},
      {"/dev/zero", "/dev/zero: cannot be read: it is a character device, not a regular file"},
      {dir.File("huge.json"), "huge.json: is 5242880 bytes, more than the 4194304 bytes allowed"},
      {dir.File("missing.json"), "missing.json: cannot be read (No such file or directory)"},
  };
  for (const Case& c : cases) {
    auto result = ArenaLoader::LoadFile(c.path);
    EXPECT_FALSE(result.ok()) << c.path;
    EXPECT_NE(result.error.find(c.message), std::string::npos) << c.path << ": " << result.error;
  }
  // Refusing a path must leave it untouched: the folder is still there after the attempt.
  EXPECT_TRUE(fs::is_directory(dir.File("folder.json")));
}

// Here the parent directory is absent too. An exception escaping LoadFile would fail the test, so
// coming back with an error is part of what is checked.
TEST(ArenaLoader, MissingFileIsReportedNotThrown) {
  auto result = ArenaLoader::LoadFile("/nonexistent/arena.json");
  EXPECT_FALSE(result.ok());
  EXPECT_NE(result.error.find("/nonexistent/arena.json: cannot be read"), std::string::npos);
}

// Replays the stored fuzz inputs as an ordinary test, so an input that once mattered is tried
// again without running a fuzzer.
TEST(ArenaFuzzCorpus, EveryKeptInputIsHandled) {
  int inputs = 0;
  // The directory comes from a macro that the build must define. The iterator throws if the folder
  // does not exist, which fails the test rather than skipping it.
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(WHIRL_FUZZ_CORPUS_DIR) / "arena")) {
    // Binary mode keeps the bytes exactly as stored, with no newline conversion on platforms that
    // do it.
    std::ifstream in(entry.path(), std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Zero is the normal return value of a libFuzzer target, so the real check is that the call
    // comes back without a crash. The path is printed to identify the input.
    EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0)
        << entry.path();
    ++inputs;
  }
  // An empty folder would otherwise pass without testing anything.
  EXPECT_GT(inputs, 0);
}

}  // namespace
}  // namespace game
