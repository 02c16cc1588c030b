#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/FocusNavigator.h"
#include "engine/ui/InputField.h"
#include "engine/ui/TextEdit.h"

namespace engine {
namespace {

// A menu laid out like the game's, in window points (y down):
//   [ name field ][ok]
//   [card0][card1][card2]
//         [ unlock ]
//      [    play    ]
class FocusTest : public ::testing::Test {
 protected:
  FocusTest() {
    engine_.AddScene({"menu", [](Scene&) {}});
    engine_.LoadScene(0);
    Scene& scene = *engine_.activeScene();
    const auto add = [&](const char* name, glm::vec2 min, glm::vec2 max) -> Button& {
      Button& b = scene.CreateGameObject(name).AddComponent<Button>();
      b.onClick.Subscribe([this, name] { clicks_.push_back(name); });
      targets_.push_back({&b, min, max});
      return b;
    };
    field_ = &scene.CreateGameObject("Name").AddComponent<InputField>();
    targets_.push_back({field_, {40, 100}, {520, 160}});
    ok_ = &add("Ok", {540, 100}, {680, 160});
    card_[0] = &add("Card0", {20, 300}, {220, 500});
    card_[1] = &add("Card1", {260, 300}, {460, 500});
    card_[2] = &add("Card2", {500, 300}, {700, 500});
    unlock_ = &add("Unlock", {200, 560}, {520, 640});
    play_ = &add("Play", {130, 1000}, {590, 1130});
    nav_.SetTargets(targets_);
  }

  Engine engine_;
  std::vector<FocusNavigator::Target> targets_;
  std::vector<std::string> clicks_;
  FocusNavigator nav_;
  InputField* field_ = nullptr;
  Button* ok_ = nullptr;
  Button* card_[3] = {};
  Button* unlock_ = nullptr;
  Button* play_ = nullptr;
};

TEST_F(FocusTest, FirstKeyFocusesTheMainButtonThenArrowsWalkTheScreen) {
  EXPECT_FALSE(nav_.visible);
  EXPECT_TRUE(nav_.Move({0, -1}));
  EXPECT_EQ(nav_.focused(), play_) << "the biggest button is where focus starts";
  EXPECT_TRUE(nav_.visible);
  struct Step {
    glm::ivec2 step;
    Component* expected;
  };
  const std::vector<Step> walk = {
      {{0, 1}, play_},        // nothing below: stays
      {{0, -1}, unlock_},     // straight up
      {{0, -1}, card_[1]},    // the card above the middle
      {{1, 0}, card_[2]},
      {{1, 0}, card_[2]},     // edge of the row: stays
      {{0, -1}, ok_},         // up from the right card: the button above it
      {{-1, 0}, field_},      // the name field takes focus too
      {{0, 1}, card_[1]},     // down from the wide field: the card nearest below
      {{-1, 0}, card_[0]},
      {{0, 1}, unlock_},
      {{0, 1}, play_},
  };
  for (const Step& s : walk) {
    nav_.Move(s.step);
    EXPECT_EQ(nav_.focused(), s.expected) << "after " << s.step.x << "," << s.step.y << " focus is on "
                                          << (nav_.focused() ? nav_.focused()->gameObject().name() : "nothing");
  }
}

TEST_F(FocusTest, ConfirmPressesTheFocusedButtonOnlyWhenItCanBePressed) {
  // Nothing focused yet: confirming presses the main button, as Enter on a menu should.
  EXPECT_EQ(nav_.Confirm(), play_);
  nav_.Focus(card_[2]);
  EXPECT_EQ(nav_.Confirm(), card_[2]);
  card_[2]->interactable = false;
  nav_.Confirm();  // a locked card is focused but not pressed
  EXPECT_EQ(clicks_, (std::vector<std::string>{"Play", "Card2"}));

  nav_.Focus(field_);
  EXPECT_EQ(nav_.Confirm(), field_) << "a field is handed back (to start typing), not clicked";
  EXPECT_EQ(clicks_.size(), 2u);

  // The screen changes: a focused widget that is gone loses focus; the next key starts over.
  nav_.Focus(ok_);
  nav_.SetTargets({targets_.back()});
  EXPECT_EQ(nav_.focused(), nullptr);
  EXPECT_EQ(nav_.ConfirmTarget(), play_);
  EXPECT_EQ(clicks_.size(), 2u) << "ConfirmTarget presses nothing";
  nav_.SetTargets({});
  EXPECT_EQ(nav_.Confirm(), nullptr);
}

// A settings card as the game lays it out (window points, y down): wide choices on the right of
// their rows, and a volume row whose small - and + sit lower-left and far right of the choice
// above, shorter than the choices. Up and down must still stop on that row.
//   [   sound   ]
//   [-]       [+]
//   [ vibration ]
//      [ back ]
TEST(FocusRows, NarrowOffsetButtonsStillMakeARowThatUpAndDownStopOn) {
  Engine engine;
  engine.AddScene({"settings", [](Scene&) {}});
  engine.LoadScene(0);
  Scene& scene = *engine.activeScene();
  std::vector<FocusNavigator::Target> targets;
  const auto add = [&](const char* name, glm::vec2 min, glm::vec2 max) -> Component* {
    Button& b = scene.CreateGameObject(name).AddComponent<Button>();
    targets.push_back({&b, min, max});
    return &b;
  };
  // Listed out of reading order, as a layout may list them.
  Component* back = add("Back", {170, 950}, {550, 1060});
  Component* plus = add("Plus", {580, 455}, {650, 525});
  Component* sound = add("Sound", {400, 330}, {650, 410});
  Component* minus = add("Minus", {325, 455}, {395, 525});
  Component* vibration = add("Vibration", {400, 570}, {650, 650});
  FocusNavigator nav;
  nav.SetTargets(targets);
  EXPECT_EQ(nav.Rows(), (std::vector<std::vector<Component*>>{{sound}, {minus, plus}, {vibration}, {back}}));

  nav.Focus(sound);
  struct Step {
    glm::ivec2 step;
    Component* expected;
  };
  const std::vector<Step> walk = {
      {{0, 1}, plus},        // down onto the volume row, its button nearest across
      {{0, 1}, vibration},
      {{0, -1}, plus},       // and up onto it again
      {{-1, 0}, minus},
      {{-1, 0}, minus},      // the row's start: stays
      {{0, 1}, vibration},
      {{0, 1}, back},
      {{0, 1}, back},        // the last row: stays
      {{1, 1}, back},        // a diagonal moves down (nothing there) rather than sideways
      {{0, -1}, vibration},
      {{0, -1}, plus},
      {{0, -1}, sound},
      {{0, -1}, sound},      // the first row: stays
      {{1, 0}, sound},       // alone in its row
  };
  for (const Step& s : walk) {
    nav.Move(s.step);
    EXPECT_EQ(nav.focused(), s.expected) << "after " << s.step.x << "," << s.step.y << " focus is on "
                                         << (nav.focused() ? nav.focused()->gameObject().name() : "nothing");
  }
}

TEST(TextEdit, EditingKeysWorkWhereTheCaretIs) {
  using T = TextEdit;
  struct Case {
    const char* name;
    const char* start;
    std::string keys;
    const char* text;
    std::size_t caret;
  };
  const std::vector<Case> cases = {
      {"typing appends", "Ann", "a", "Anna", 4},
      {"backspace", "Anna", std::string(1, T::kBackspace), "Ann", 3},
      {"home then type", "nna", std::string(1, T::kHome) + "A", "Anna", 1},
      {"left, delete", "Anxna", std::string(3, T::kLeft) + T::kDelete, "Anna", 2},
      {"delete at the end does nothing", "Anna", std::string(1, T::kDelete), "Anna", 4},
      {"right stops at the end", "Ab", std::string(1, T::kHome) + T::kRight + T::kRight + T::kRight + "!", "Ab!", 3},
      {"end after home", "Ab", std::string(1, T::kHome) + T::kEnd + "c", "Abc", 3},
      {"ctrl+backspace eats a word", "Big Bob", std::string(1, T::kDeleteWord), "Big ", 4},
      {"ctrl+backspace eats the spaces too", "Big  ", std::string(1, T::kDeleteWord), "", 0},
      {"select all, type replaces", "Player", std::string(1, T::kSelectAll) + "Zoe", "Zoe", 3},
      {"select all, backspace clears", "Player", std::string(1, T::kSelectAll) + T::kBackspace, "", 0},
      {"select all, left goes home", "Player", std::string(1, T::kSelectAll) + T::kLeft + "X", "XPlayer", 1},
      {"multi-byte letters step whole", "Nin\xC3\xA9", std::string(1, T::kLeft) + T::kBackspace, "Ni\xC3\xA9", 2},
      {"backspace takes a whole é", "Nin\xC3\xA9", std::string(1, T::kBackspace), "Nin", 3},
  };
  for (const Case& c : cases) {
    TextEdit e(c.start, 0);
    e.Apply(c.keys);
    EXPECT_EQ(e.text(), c.text) << c.name;
    EXPECT_EQ(e.caret(), c.caret) << c.name;
  }
}

TEST(TextEdit, TheLimitRefusesMoreAndSaysSo) {
  TextEdit e("Alexander", 10);
  EXPECT_FALSE(e.atLimit());
  e.Apply("ss");
  EXPECT_EQ(e.text(), "Alexanders");
  EXPECT_TRUE(e.atLimit());
  EXPECT_TRUE(e.refused()) << "the second s did not fit";
  e.Apply(std::string(1, TextEdit::kBackspace));
  EXPECT_FALSE(e.atLimit());
  EXPECT_FALSE(e.refused());
  e.Apply("\xC3\xA9");  // one code point, two bytes: fits
  EXPECT_EQ(e.length(), 10);
  EXPECT_FALSE(e.refused());
  e.Apply(std::string(1, TextEdit::kSelectAll) + "Kai");  // replacing a selection makes room
  EXPECT_EQ(e.text(), "Kai");
  EXPECT_EQ(TextEdit("Christopher", 5).text(), "Chris");
}

}  // namespace
}  // namespace engine
