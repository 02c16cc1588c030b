#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "game/arena/ArenaLoader.h"
#include "game/support/GameTestSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace game {
namespace {

TEST(ArenaLoader, ShippedArenaIsValid) {
  auto result = ArenaLoader::LoadFile(ArenaLoader::DefaultArenaPath());
  ASSERT_TRUE(result.ok()) << result.error;
  const ArenaData& a = *result.data;
  EXPECT_EQ(a.rivals.size(), 6u);
  EXPECT_GE(a.spawnPoints.size(), a.rivals.size() + 1);
  EXPECT_FALSE(a.water.empty());
  for (const CharacterSpec& c : a.rivals) EXPECT_GT(c.maxScale, 2.0f);  // growth must show
}

TEST(ArenaLoader, BrokenFilesNameFilePathExpectationAndFinding) {
  struct Case {
    const char* name;
    const char* json;
    const char* message;  // the whole message must contain this
  };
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
       "at $.spawnPoints[0]: expected [x, y, z] numbers, found an array [1,2]"},
      {"water size", R"({"ground": {}, "hero": {}, "water": [{"position": [0,0,0], "size": [0, 3]}]})",
       "at $.water[0].size: expected two sizes above 0"},
      {"obstacle kind", R"({"ground": {}, "hero": {}, "obstacles": [{"kind": "lava", "position": [0,0,0]}]})",
       "at $.obstacles[0].kind: expected one of \"rock\", \"crate_stack\", \"tree\", \"wall\", found the text \"lava\""},
      {"colour", R"({"ground": {"color": "#12345"}, "hero": {}})", "at $.ground.color: expected a colour"},
      {"table", R"({"ground": {}, "hero": {}, "match": {"xpRequirements": []}})",
       "at $.match.xpRequirements: expected a non-empty list of whole numbers"},
      {"format", R"({"format": 2, "ground": {}, "hero": {}})", "at $.format: expected a whole number from 1 to 1"},
  };
  for (const Case& c : cases) {
    auto result = ArenaLoader::Parse(c.json, "arena.json");
    EXPECT_FALSE(result.ok()) << c.name;
    EXPECT_NE(result.error.find(c.message), std::string::npos) << c.name << ": " << result.error;
  }
}

TEST(ArenaLoader, MissingFileIsReportedNotThrown) {
  auto result = ArenaLoader::LoadFile("/nonexistent/arena.json");
  EXPECT_FALSE(result.ok());
  EXPECT_NE(result.error.find("/nonexistent/arena.json: cannot be read"), std::string::npos);
}

TEST(ArenaFuzzCorpus, EveryKeptInputIsHandled) {
  int inputs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(WHIRL_FUZZ_CORPUS_DIR) / "arena")) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0)
        << entry.path();
    ++inputs;
  }
  EXPECT_GT(inputs, 0);
}

}  // namespace
}  // namespace game
