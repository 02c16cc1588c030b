/*
 * These tests check the leaderboard as text and as layout: the order of its rows, the size written
 * beside each name, the decimal separator, and the height rows get in a list of fixed space. The
 * board tests show the HUD without starting a match, change experience or kill characters
 * directly, step a frame so the board ranks again, and read the rows back as strings. The
 * formatting and height tests call static functions and need no arena. The locale test changes a
 * setting of the whole process and has to put it back.
 */
#include <clocale>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"
#include "game/core/GameManager.h"
#include "game/ui/LeaderboardElement.h"
#include "game/ui/LeaderboardFit.h"
#include "game/ui/LeaderboardUI.h"
#include "game/ui/MenuFlow.h"
#include "game/support/ArenaFixture.h"

namespace game {
namespace {

using test::ArenaFixture;

// Shows the match HUD (and with it the leaderboard) without starting the match, so nobody
// fights or moves while the ranking is watched; the board takes its first frame next step.
LeaderboardUI& ShowBoard(ArenaFixture& arena) {
  arena.scene().FindObjectOfType<MenuFlow>()->matchHud->SetActive(true);
  arena.engine().StepFrames(1);
  return *arena.scene().FindObjectOfType<LeaderboardUI>();
}

// What the rows show, top to bottom: "<rank and name>|<size>".
std::vector<std::string> Shown(LeaderboardUI& board) {
  std::vector<std::string> out;
  // The order of the children under contentParent is taken as the order on screen, so a wrong
  // sibling order shows up as a wrong ranking.
  for (engine::Transform* t : board.contentParent->children()) {
    auto* row = t->gameObject().GetComponent<LeaderboardElement>();
    out.push_back(row->characterNameText->text + "|" + row->sizeText->text);
  }
  return out;
}

// Builds the expected rows for characters without experience, whose size is 10.0cm. Ranks count
// from 1 in the order given, so {"A", "B"} becomes " 1. A|10.0cm" and " 2. B|10.0cm".
std::vector<std::string> Ranked(std::initializer_list<std::string> names) {
  std::vector<std::string> out;
  int rank = 1;
  for (const std::string& n : names) out.push_back(" " + std::to_string(rank++) + ". " + n + "|10.0cm");
  return out;
}

// With equal experience the ranking must be stable: a sort that swaps equals would make rows
// flicker from frame to frame, which is why the same order is asserted over many frames and not
// just once.
TEST(Leaderboard, TiesKeepTheirOrderFrameAfterFrame) {
  ArenaFixture arena(test::SmallArena(3));
  Character& hero = arena.hero();
  auto rivals = arena.rivals();
  LeaderboardUI& board = ShowBoard(arena);
  const std::string h = hero.characterName, a = rivals[0]->characterName, b = rivals[1]->characterName,
                    c = rivals[2]->characterName;
  // Nobody has experience: the first frame ranks in registration order, and it stays so.
  for (int frame = 0; frame < 20; ++frame) {
    ASSERT_EQ(Shown(board), Ranked({h, a, b, c})) << "frame " << frame;
    arena.engine().StepFrames(1);
  }
  rivals[1]->LevelData().GainExperience(500);
  arena.engine().StepFrames(1);
  auto shown = Shown(board);
  ASSERT_EQ(shown.size(), 4u);
  // Only the part before the bar is compared, because the experience gained has also changed the
  // size. The hero is still ahead of the others it ties with.
  EXPECT_EQ(shown[0].substr(0, shown[0].find('|')), " 1. " + b);
  EXPECT_EQ(shown[1].substr(0, shown[1].find('|')), " 2. " + h);
  // The same experience for another: the earlier leader keeps the lead.
  rivals[2]->LevelData().GainExperience(500);
  for (int frame = 0; frame < 5; ++frame) {
    arena.engine().StepFrames(1);
    shown = Shown(board);
    EXPECT_EQ(shown[0].substr(0, shown[0].find('|')), " 1. " + b);
    EXPECT_EQ(shown[1].substr(0, shown[1].find('|')), " 2. " + c);
    EXPECT_EQ(shown[2], " 3. " + h + "|10.0cm");
    EXPECT_EQ(shown[3], " 4. " + a + "|10.0cm");
  }
  // The registry itself is kept in ranking order.
  const auto& registry = GameManager::Instance().characters;
  ASSERT_EQ(registry.size(), 4u);
  EXPECT_EQ(registry[0].Get(), rivals[1]);
  EXPECT_EQ(registry[1].Get(), rivals[2]);
  EXPECT_EQ(registry[2].Get(), &hero);
  EXPECT_EQ(registry[3].Get(), rivals[0]);
}

TEST(Leaderboard, SizeGrowsFromStartToEndSizeWithExperience) {
  struct Case {
    int gain;
    std::string size;
  };
  // Applied one after the other to the hero; 3000 is the last table entry.
  const Case cases[] = {{0, "10.0cm"}, {300, "15.0cm"}, {1200, "35.0cm"}, {1500, "60.0cm"}, {1000, "60.0cm"}};
  ArenaFixture arena(test::SmallArena(1));
  Character& hero = arena.hero();
  LeaderboardUI& board = ShowBoard(arena);
  for (const Case& c : cases) {
    if (c.gain > 0) hero.LevelData().GainExperience(c.gain);
    arena.engine().StepFrames(1);
    EXPECT_EQ(Shown(board)[0], " 1. " + hero.characterName + "|" + c.size) << "after +" << c.gain;
  }
}

TEST(Leaderboard, SizesUseTheGivenDecimalSeparator) {
  struct Case {
    float size;
    const char* point;
    std::string text;
  };
  // Values are rounded to one decimal, so 59.96 becomes 60,0 and 0.04 becomes 0,0. The last case
  // has a separator of two bytes, which must be copied whole. Its literal is split before the 0
  // because a hex escape would otherwise take that digit as part of itself.
  const Case cases[] = {{10.0f, ".", "10.0"}, {10.0f, ",", "10,0"}, {12.34f, ",", "12,3"},
                        {59.96f, ",", "60,0"}, {0.04f, ",", "0,0"},  {35.0f, "\xd9\xab", "35\xd9\xab" "0"}};
  for (const Case& c : cases) EXPECT_EQ(LeaderboardElement::FormatSize(c.size, c.point), c.text) << c.size;
}

TEST(Leaderboard, SizesFollowTheDevicesNumberFormat) {
  // Relies on the numeric locale still being "C", which is what a C++ program starts with; each
  // way out of this test restores it.
  EXPECT_EQ(LeaderboardElement::FormatSize(10.0f), "10.0") << "the C number format";
  const char* candidates[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "es_ES.UTF-8",
                              "it_IT.UTF-8", "nl_NL.UTF-8", "ru_RU.UTF-8", "pt_BR.UTF-8", "tr_TR.UTF-8"};
  const char* found = nullptr;
  for (const char* name : candidates) {
    // setlocale returns null for a locale that is not installed and leaves the current one alone.
    // One that is installed but does not use a comma stays set while the search goes on, so the
    // skip below resets it too.
    if (std::setlocale(LC_NUMERIC, name) && std::localeconv()->decimal_point == std::string(",")) {
      found = name;
      break;
    }
  }
  if (!found) {
    // Must come before GTEST_SKIP, which returns from the test.
    std::setlocale(LC_NUMERIC, "C");
    GTEST_SKIP() << "no installed locale writes decimals with a comma: scripts/deps adds de_DE.UTF-8 when run as "
                    "root, or by hand: sudo sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen && "
                    "sudo locale-gen";
  }
  // Formatted while the comma locale is active and compared only after "C" is back, so the later
  // tests in this process get their usual separator whatever the result.
  const std::string withComma = LeaderboardElement::FormatSize(10.0f);
  std::setlocale(LC_NUMERIC, "C");
  EXPECT_EQ(withComma, "10,0") << found;
}

TEST(Leaderboard, ARowLeavesInTheFrameItsCharacterDiesAndRanksCloseUp) {
  ArenaFixture arena(test::SmallArena(3));
  Character& hero = arena.hero();
  auto rivals = arena.rivals();
  LeaderboardUI& board = ShowBoard(arena);
  ASSERT_EQ(board.contentParent->childCount(), 4);
  const std::string gone = rivals[1]->characterName;

  rivals[1]->TakeDamage(1000, &hero);
  // No frame has been stepped since the hit: the row has to leave during TakeDamage itself, both
  // from the board's own list and from the transforms on screen.
  EXPECT_EQ(board.rows().size(), 3u);
  EXPECT_EQ(board.contentParent->childCount(), 3);
  for (const std::string& row : Shown(board)) EXPECT_EQ(row.find(gone), std::string::npos) << row;

  arena.engine().StepFrames(1);  // the hero's kill experience puts it on top
  // On the scale that the size test's cases fit, 12.5cm matches 150 experience: 10 + 50 * 150 /
  // 3000.
  EXPECT_EQ(Shown(board), std::vector<std::string>({" 1. " + hero.characterName + "|12.5cm",
                                                   " 2. " + rivals[0]->characterName + "|10.0cm",
                                                   " 3. " + rivals[2]->characterName + "|10.0cm"}));
}

TEST(Leaderboard, TheHeroAloneHasRankOne) {
  ArenaFixture arena(test::SmallArena(2));
  Character& hero = arena.hero();
  LeaderboardUI& board = ShowBoard(arena);
  for (Character* rival : arena.rivals()) rival->TakeDamage(1000, &hero);
  arena.engine().StepFrames(1);
  const auto shown = Shown(board);
  ASSERT_EQ(shown.size(), 1u);
  // The size is left out of the comparison, as the kills have given the hero experience.
  EXPECT_EQ(shown[0].substr(0, shown[0].find('|')), " 1. " + hero.characterName);
}

TEST(Leaderboard, RowsKeepTheirHeightWhileTheyFitAndShrinkTogetherWhenNot) {
  struct Case {
    int rows;
    float height, expected;
  };
  // The HUD's list: 356 tall, 4 between rows, rows 40 tall as made.
  for (const Case& c : {Case{1, 356, 40}, Case{7, 356, 40}, Case{8, 356, 40}, Case{9, 356, 35.111f},
                        Case{12, 356, 25.333f}, Case{0, 356, 0}, Case{3, 2, 0}}) {
    const float h = LeaderboardFit::RowHeight(c.rows, c.height, 4.0f, 40.0f);
    EXPECT_NEAR(h, c.expected, 1e-3f) << c.rows << " rows";
    if (h > 0.0f) {
      // Each row takes its height plus one gap, with one more gap for the list. The sum may not
      // exceed the list's height, apart from float rounding.
      EXPECT_LE(c.rows * (h + 4.0f) + 4.0f, c.height + 1e-3f) << c.rows << " rows overflow";
    }
  }
}

}  // namespace
}  // namespace game
