/*
 * Checks the menu's card row, its unlock button and the player's name against a real arena scene.
 * Preferences files in a fresh folder stand for earlier runs; Menu opens the arena on such a file,
 * and the tests then press its buttons and step its frames. Results are compared where they must
 * agree: the UI manager's state, the objects in the row, the hero's looks, the log and event
 * lines, and the file read by a second Preferences. The managers are reached through their
 * Instance() calls, so the tests keep a single Menu alive at a time.
 */
#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/prefs/Preferences.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiPresses.h"
#include "engine/ui/Image.h"
#include "game/arena/ArenaBuilder.h"
#include "game/characters/Character.h"
#include "game/core/GameManager.h"
#include "game/ui/CardReveal.h"
#include "game/ui/CharacterUi.h"
#include "game/ui/MenuFlow.h"
#include "game/ui/UIManager.h"
#include "game/ui/UnlockConfirm.h"
#include "game/support/GameTestSupport.h"

namespace game {
namespace {

// Must equal the number of slots the menu builds. The texts "1/8", "2/8", "3/8" and "8/8" expected
// below spell the same number and have to change with it.
constexpr int kCards = 8;

// Writes preferences into `file` before the arena opens it, as an earlier run would have.
void Store(const std::filesystem::path& file, const std::function<void(engine::Preferences&)>& write) {
  // Lives only inside this function, so the file is saved and closed before a Menu opens it. A
  // failed ASSERT here leaves this helper only; the calling test is marked failed but goes on.
  engine::Preferences prefs(file);
  write(prefs);
  ASSERT_TRUE(prefs.Save());
}

// Writes a flag for each card, 0 for the locked ones, so the menu finds the full set of keys that
// a finished earlier run leaves behind.
void StoreCards(const std::filesystem::path& file, const std::set<int>& unlocked, int selected, int coins = 350) {
  Store(file, [&](engine::Preferences& p) {
    for (int i = 0; i < kCards; ++i) p.SetInt(fmt::format("CharacterUnlocked_{0}", i), unlocked.count(i) ? 1 : 0);
    p.SetInt("SelectedCharacterIndex", selected);
    p.SetInt("Coin", coins);
  });
}

// A real arena with its menu, on a preferences file, past its first frame.
struct Menu {
  explicit Menu(const std::filesystem::path& prefs, std::uint64_t seed = 7)
      : world([](engine::Scene& s) { ArenaBuilder::Build(s, test::SmallArena(1)); }, prefs, seed) {
    // Capture goes on before the first frame and stays on, so Events() can count whatever the test
    // does afterwards.
    world.engine.events().SetCapture(true);
    world.engine.StepFrames(1);
  }
  test::SceneFixture world;
  UIManager& ui() { return UIManager::Instance(); }
  GameManager& gm() { return GameManager::Instance(); }
  Character& hero() { return *gm().player; }

  // Names in child order, so comparing with Row() checks the order of the slots as well as their
  // kind.
  std::vector<std::string> RowNames() {
    std::vector<std::string> out;
    for (engine::Transform* t : ui().scrollViewContentCharacter->children()) out.push_back(t->gameObject().name());
    return out;
  }
  // Looks the card up by name on each call, because choosing a card rebuilds the row and leaves
  // older pointers stale. Locked slots are named "EmptyCard", so a locked index gives null.
  engine::GameObject* Card(int index) {
    for (engine::Transform* t : ui().scrollViewContentCharacter->children()) {
      if (t->gameObject().name() == fmt::format("Card{}", index)) return &t->gameObject();
    }
    return nullptr;
  }
  // False when the slot is empty, has no button, or the button refuses the click; tests assert on
  // it so that a click without effect is not missed.
  bool Click(int index) {
    engine::GameObject* card = Card(index);
    auto* button = card ? card->GetComponentInChildren<engine::Button>() : nullptr;
    return button && button->Click();
  }
  /// Cards whose highlight (first child) is showing.
  std::vector<int> Highlighted() {
    // Collects them all instead of stopping at the first, so a highlight left behind on the old
    // card shows up as a second entry.
    std::vector<int> out;
    for (int i = 0; i < kCards; ++i) {
      if (engine::GameObject* card = Card(i); card && card->transform().GetChild(0)->gameObject().activeSelf()) out.push_back(i);
    }
    return out;
  }
  /// The hero's looks that are showing.
  std::vector<int> HeroLooks() {
    std::vector<int> out;
    // The looks are the children of the hero's first child, and their position there is compared
    // with the card's index.
    engine::Transform* looks = hero().transform().GetChild(0);
    for (int i = 0; i < looks->childCount(); ++i) {
      if (looks->GetChild(i)->gameObject().activeSelf()) out.push_back(i);
    }
    return out;
  }
  /// A purchase as a player makes it: the unlock button pressed, and pressed again to confirm.
  bool Buy() {
    // A refused first click ends the purchase, as && then skips the second. These clicks go
    // straight to the button and do not pass through UiPresses.
    engine::Button& unlock = *ui().openCharacterButton;
    return unlock.Click() && unlock.Click();
  }
  int Events(std::string_view needle) {
    int n = 0;
    // Counts lines, not occurrences. The needles are pieces of the written JSON, so they rely on
    // the order of its fields.
    for (const std::string& line : world.engine.events().lines()) n += line.find(needle) != std::string::npos ? 1 : 0;
    return n;
  }
};

// The names RowNames() should give: Row({0, 2}) is Card0, EmptyCard, Card2 and then five more
// EmptyCard.
std::vector<std::string> Row(std::initializer_list<int> unlocked) {
  std::vector<std::string> out;
  for (int i = 0; i < kCards; ++i)
    out.push_back(std::find(unlocked.begin(), unlocked.end(), i) != unlocked.end() ? fmt::format("Card{}", i) : "EmptyCard");
  return out;
}

TEST(CharacterSelection, FirstStartUnlocksAndSelectsCardZeroAndStoresEveryCard) {
  test::TempDir dir;
  const auto file = dir.File("prefs.sqlite3");
  // Nothing has been stored, so the file holds no keys when the arena opens it.
  Menu menu(file);
  EXPECT_EQ(menu.ui().selectedCardIndex, 0);
  EXPECT_EQ(menu.ui().unlockedCharacters, std::vector<bool>({true, false, false, false, false, false, false, false}));
  EXPECT_EQ(menu.RowNames(), Row({0}));
  EXPECT_EQ(menu.ui().propertyCountText->text, "1/8");
  EXPECT_EQ(menu.Highlighted(), std::vector<int>{0});
  EXPECT_EQ(menu.HeroLooks(), std::vector<int>{0});
  // Already flushed: a second reader of the file sees every key.
  engine::Preferences reader(file);
  // The default of -1 tells a missing key from a stored 0, here and for the locked cards below.
  EXPECT_EQ(reader.GetInt("SelectedCharacterIndex", -1), 0);
  for (int i = 0; i < kCards; ++i)
    EXPECT_EQ(reader.GetInt(fmt::format("CharacterUnlocked_{0}", i), -1), i == 0 ? 1 : 0) << "card " << i;
}

TEST(CharacterSelection, StoredCardsShowInOrderWithEmptySlotsForTheLockedOnes) {
  test::TempDir dir;
  const auto file = dir.File("prefs.sqlite3");
  StoreCards(file, {0, 2, 5}, 2);
  Store(file, [](engine::Preferences& p) { p.SetInt("CharacterUnlocked_3", 2); });  // not 1: locked
  Menu menu(file);
  EXPECT_EQ(menu.RowNames(), Row({0, 2, 5}));
  EXPECT_EQ(menu.ui().propertyCountText->text, "3/8");
  EXPECT_EQ(menu.Highlighted(), std::vector<int>{2});
  EXPECT_EQ(menu.HeroLooks(), std::vector<int>{2});
  // Counted over the row's slots, so a button on an empty slot would raise the number above the
  // three unlocked cards.
  int buttons = 0;
  for (engine::Transform* t : menu.ui().scrollViewContentCharacter->children())
    buttons += t->gameObject().GetComponentInChildren<engine::Button>() ? 1 : 0;
  EXPECT_EQ(buttons, 3) << "empty slots have no button";

  ASSERT_TRUE(menu.Click(5));
  EXPECT_EQ(menu.ui().selectedCardIndex, 5);
  EXPECT_EQ(menu.Highlighted(), std::vector<int>{5});
  EXPECT_EQ(menu.HeroLooks(), std::vector<int>{5});
  EXPECT_EQ(menu.RowNames(), Row({0, 2, 5}));
}

TEST(CharacterSelection, StoredChoiceOfALockedOrMissingCardFallsBackToCardZero) {
  struct Case {
    int stored;
    int chosen;
  };
  // Only cards 0 and 2 are unlocked. 3 and 7 exist but are locked, 8 is the first index past the
  // row, 42 is far past it and -1 lies before it; these five must end at card 0.
  const Case cases[] = {{2, 2}, {3, 0}, {7, 0}, {8, 0}, {42, 0}, {-1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(fmt::format("stored {}", c.stored));
    test::TempDir dir;
    const auto file = dir.File("prefs.sqlite3");
    StoreCards(file, {0, 2}, c.stored);
    // Has to exist before the Menu, since the warning is written while the Menu is being set up.
    test::LogCapture log;
    Menu menu(file);
    EXPECT_EQ(menu.ui().selectedCardIndex, c.chosen);
    EXPECT_EQ(menu.Highlighted(), std::vector<int>{c.chosen});
    EXPECT_EQ(menu.HeroLooks(), std::vector<int>{c.chosen});
    EXPECT_EQ(menu.RowNames(), Row({0, 2}));
    // The fallback is also written back to the file. The default of -99 differs from every stored
    // value in the table, -1 included, so a missing key cannot pass for one.
    EXPECT_EQ(engine::Preferences(file).GetInt("SelectedCharacterIndex", -99), c.chosen);
    const bool warned = std::any_of(log.lines().begin(), log.lines().end(),
                                    [](const std::string& l) { return l.find("is not available") != std::string::npos; });
    // The warning must come with a fallback and stay away when the stored card is accepted.
    EXPECT_EQ(warned, c.stored != c.chosen);
  }
}

TEST(CharacterSelection, BuyingTheLastLockedCardTurnsTheButtonOffAndChargesOnce) {
  test::TempDir dir;
  const auto file = dir.File("prefs.sqlite3");
  // Card 7 is the only one locked, so the random draw can have just one result and the test can
  // name it.
  StoreCards(file, {0, 1, 2, 3, 4, 5, 6}, 3, 1000);
  Menu menu(file);
  engine::Button& unlock = *menu.ui().openCharacterButton;
  const int price = menu.gm().coinCharUnlockAmount;
  // With a price of zero the checks on the balance below would pass without any charge.
  ASSERT_GT(price, 0);
  EXPECT_TRUE(unlock.interactable);

  ASSERT_TRUE(menu.Buy());
  EXPECT_TRUE(menu.ui().unlockedCharacters[7]);
  EXPECT_EQ(menu.RowNames(), Row({0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(menu.ui().propertyCountText->text, "8/8");
  EXPECT_FALSE(unlock.interactable);
  EXPECT_EQ(menu.gm().coin, 1000 - price);
  EXPECT_EQ(menu.ui().selectedCardIndex, 3) << "buying does not select";
  EXPECT_EQ(menu.Highlighted(), std::vector<int>{3});
  // The event must carry the balance after the charge and be written once, though the button was
  // pressed twice.
  EXPECT_EQ(menu.Events(fmt::format(R"("action":"unlocked","index":7,"coins_after":{})", 1000 - price)), 1);

  // The new card pulses once: up to 1.05 in 0.3 s and back to 1 by 0.6 s.
  engine::Transform& card = menu.Card(7)->transform();
  EXPECT_FLOAT_EQ(card.localScale().x, 1.0f);
  menu.world.Simulate(0.3);
  EXPECT_NEAR(card.localScale().x, 1.05f, 2e-3f);
  // 0.3 s runs 18 frames and 0.32 s another 19, together about 0.617 s, just past the end of the
  // pulse at 0.6 s.
  menu.world.Simulate(0.32);
  EXPECT_FLOAT_EQ(card.localScale().x, 1.0f);
  EXPECT_FLOAT_EQ(menu.Card(3)->transform().localScale().x, 1.0f) << "the selected card does not pulse";

  // Started after the purchase, so it holds only what the two refused attempts write.
  test::LogCapture log;
  EXPECT_FALSE(unlock.Click());
  menu.ui().OpenRandomCharacter();  // even called directly, nothing is left to buy
  // One line for two attempts: the direct call wrote it, and the click on the disabled button
  // wrote nothing.
  EXPECT_EQ(log.Count("All characters are already unlocked!"), 1);
  EXPECT_EQ(menu.gm().coin, 1000 - price);
  menu.world.engine.StepFrames(1);
  EXPECT_FALSE(unlock.interactable);
  // The balance and the card flags reach the file together with the purchase, not at some later
  // flush: a phone may close the page right after it.
  EXPECT_EQ(engine::Preferences(file).GetInt("Coin", 0), 1000 - price);
  EXPECT_EQ(engine::Preferences(file).GetInt("CharacterUnlocked_7", -1), 1);
}

// What the player does around the unlock button, in order.
enum class Act { PressUnlock, PressPlay, PressNothing, PressCard, Wait };

// Runs a short script of presses and waits per case, then checks that flags, balance, events and
// the look of the button all tell the same outcome.
TEST(CharacterSelection, APurchaseAsksOnceMoreBeforeItSpends) {
  struct Case {
    const char* name;
    std::vector<std::pair<Act, double>> acts;  // the seconds matter for Wait only
    int bought;
    // Whether the button is still waiting for its confirming press after the last act.
    bool askingAtEnd;
  };
  // Taken from the game's own limit, so the timed cases stay on either side of it when it changes.
  // The margin of 0.2 s is 12 frames, well above the rounding to whole frames.
  const double wait = UnlockConfirm::kSeconds;
  // Any press between the two on the unlock button withdraws the question, so the next press on it
  // only asks again. Four presses in a row therefore make two purchases, not three.
  const std::vector<Case> cases = {
      {"one press asks and spends nothing", {{Act::PressUnlock, 0}}, 0, true},
      {"a second press buys", {{Act::PressUnlock, 0}, {Act::PressUnlock, 0}}, 1, false},
      {"a second press just in time buys", {{Act::PressUnlock, 0}, {Act::Wait, wait - 0.2}, {Act::PressUnlock, 0}}, 1, false},
      {"the question times out; the next press asks again",
       {{Act::PressUnlock, 0}, {Act::Wait, wait + 0.2}, {Act::PressUnlock, 0}}, 0, true},
      {"play pressed in between", {{Act::PressUnlock, 0}, {Act::PressPlay, 0}}, 0, false},
      {"a press on nothing in between", {{Act::PressUnlock, 0}, {Act::PressNothing, 0}, {Act::PressUnlock, 0}}, 0, true},
      {"a card chosen in between", {{Act::PressUnlock, 0}, {Act::PressCard, 0}, {Act::PressUnlock, 0}}, 0, true},
      {"asked twice, confirmed twice", {{Act::PressUnlock, 0}, {Act::PressUnlock, 0}, {Act::PressUnlock, 0}, {Act::PressUnlock, 0}},
       2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    // Card 0 alone is unlocked, and 1000 coins have to cover the two purchases of the last case.
    StoreCards(dir.File("prefs.sqlite3"), {0}, 0, 1000);
    Menu menu(dir.File("prefs.sqlite3"));
    engine::Button& unlock = *menu.ui().openCharacterButton;
    auto& face = *unlock.gameObject().GetComponent<engine::Image>();
    auto& label = *unlock.gameObject().GetComponentInChildren<engine::Text>();
    // Read before the first press, while the button is at rest, because asking changes its colour.
    const glm::vec4 restColor = face.color;
    ASSERT_EQ(label.text, "UNLOCK");
    const int price = menu.gm().coinCharUnlockAmount;
    auto& presses = menu.world.scene().GetSystem<engine::UiPresses>();
    // Every press reaches the scene as the window hands it over: the press, then its click.
    const auto press = [&](engine::Button* b) {
      // Comes before the click, so the question can be withdrawn by a press elsewhere. A null
      // button stands for a press that hit no control; it is still announced, but no click
      // follows.
      presses.OnPress.Invoke(b);
      if (b) {
        EXPECT_TRUE(b->Click());
      }
    };
    for (const auto& [act, seconds] : c.acts) {
      switch (act) {
        case Act::PressUnlock: press(&unlock); break;
        case Act::PressPlay: press(menu.world.scene().FindObjectOfType<MenuFlow>()->playButton.Get()); break;
        case Act::PressNothing: press(nullptr); break;
        // Card 0 is the one unlocked card, so it is the only slot with a button to press, even
        // though it is already selected.
        case Act::PressCard: press(menu.Card(0)->GetComponentInChildren<engine::Button>()); break;
        case Act::Wait: menu.world.Simulate(seconds); break;
      }
    }
    menu.world.engine.StepFrames(1);
    const auto& flags = menu.ui().unlockedCharacters;
    // The 1 is card 0, unlocked from the start.
    EXPECT_EQ(std::count(flags.begin(), flags.end(), true), 1 + c.bought);
    EXPECT_EQ(menu.gm().coin, 1000 - c.bought * price);
    EXPECT_EQ(menu.Events(R"("action":"unlocked")"), c.bought);
    EXPECT_EQ(menu.ui().unlockAsking(), c.askingAtEnd);
    // Asking reads differently: its own words in its own colour, the price still beside them.
    EXPECT_EQ(label.text, c.askingAtEnd ? UnlockConfirm::kAskText : "UNLOCK");
    EXPECT_EQ(face.color, c.askingAtEnd ? UnlockConfirm::kAskColor : restColor);
    EXPECT_EQ(menu.ui().unlockCostText->text, std::to_string(price));
  }
}

TEST(CharacterSelection, EachPurchaseDrawsALockedCardAndBothLockedCardsComeUp) {
  // Gathered over all the seeds; a single run can show only one of the two cards.
  std::set<int> drawn;
  // If the draw is even, the chance that 24 draws all give the same card is 1 in 2^23, so a
  // missing card points to a biased draw.
  for (std::uint64_t seed = 1; seed <= 24; ++seed) {
    test::TempDir dir;
    const auto file = dir.File("prefs.sqlite3");
    // Leaves cards 2 and 6 locked, with the coins for one purchase.
    StoreCards(file, {0, 1, 3, 4, 5, 7}, 0, 1000);
    Menu menu(file, seed);
    ASSERT_TRUE(menu.Buy());
    const auto& flags = menu.ui().unlockedCharacters;
    // The six stored cards plus one: a draw that hit an unlocked card would leave the count at
    // six.
    EXPECT_EQ(std::count(flags.begin(), flags.end(), true), 7);
    for (int i : {2, 6}) {
      if (flags[static_cast<std::size_t>(i)]) drawn.insert(i);
    }
  }
  EXPECT_EQ(drawn, std::set<int>({2, 6}));
}

TEST(CharacterSelection, TheMenuOpensWithTheChosenCardInView) {
  // The first, a middle and the last slot, so both ends of the scroll range are covered.
  for (const int selected : {0, 3, 7}) {
    SCOPED_TRACE(testing::Message() << "card " << selected);
    test::TempDir dir;
    StoreCards(dir.File("prefs.sqlite3"), {0, 3, 7}, selected);
    Menu menu(dir.File("prefs.sqlite3"));
    engine::Transform& content = *menu.ui().scrollViewContentCharacter;
    const auto* scroll = content.parent()->gameObject().GetComponent<engine::ScrollView>();
    ASSERT_TRUE(scroll);
    // Compares with the game's own formula; the lines below work out the card's span separately,
    // so an error in that formula would still show.
    EXPECT_FLOAT_EQ(scroll->scroll, CardReveal::CentredScroll(content, selected));
    // Left edge of the card: one spacing before the row, then width plus spacing for each slot
    // ahead of it. With a spacing of 10 and slots 100 wide, card 3 would start at 10 + 3 * 110 =
    // 340.
    float start = scroll->spacing;
    for (int i = 0; i < selected; ++i) start += content.GetChild(i)->gameObject().GetComponent<engine::UIRect>()->size.x + scroll->spacing;
    const float view = scroll->gameObject().GetComponent<engine::UIRect>()->size.x;
    EXPECT_GE(start, scroll->scroll);
    EXPECT_LE(start + content.GetChild(selected)->gameObject().GetComponent<engine::UIRect>()->size.x, scroll->scroll + view);
  }
}

TEST(CharacterSelection, EachPurchaseRevealsTheCardItUnlockedInTheMiddleOfTheRow) {
  test::TempDir dir;
  // Enough coins for all seven purchases, so a refusal for lack of money cannot end the loop.
  StoreCards(dir.path() / "prefs.sqlite3", {0}, 0, 100000);
  Menu menu(dir.path() / "prefs.sqlite3", 11);
  // Kept across the purchases: a rebuild replaces the slots inside this object, not the object.
  // The slots themselves are fetched again by index after each purchase.
  engine::Transform& content = *menu.ui().scrollViewContentCharacter;
  auto* scroll = content.parent()->gameObject().GetComponent<engine::ScrollView>();
  ASSERT_TRUE(scroll);
  const float view = scroll->gameObject().GetComponent<engine::UIRect>()->size.x;
  std::set<int> seen;
  // Starts at 1 because card 0 is already unlocked, which leaves seven purchases to fill the row.
  for (int buy = 1; buy < kCards; ++buy) {
    // A copy, not a reference, as the purchase changes the manager's own list.
    const std::vector<bool> before = menu.ui().unlockedCharacters;
    ASSERT_TRUE(menu.Buy());
    int unlocked = -1;
    for (int i = 0; i < kCards; ++i) {
      // The card bought is the one whose flag went from false to true. If none did, the index
      // stays -1 and the ASSERT below stops the test before it is used.
      if (!before[static_cast<std::size_t>(i)] && menu.ui().unlockedCharacters[static_cast<std::size_t>(i)]) unlocked = i;
    }
    ASSERT_GE(unlocked, 0);
    SCOPED_TRACE(testing::Message() << "purchase " << buy << ", card " << unlocked);
    seen.insert(unlocked);
    // The reveal sits on the new card, and on no other.
    for (int i = 0; i < kCards; ++i) {
      // Checking all the slots also shows that the card bought before has lost its reveal.
      auto* reveal = content.GetChild(i)->gameObject().GetComponent<CardReveal>();
      EXPECT_EQ(reveal != nullptr, i == unlocked) << "card " << i;
      if (reveal) {
        EXPECT_EQ(reveal->index, unlocked);
      }
    }
    // The extra 0.05 s is three frames, so the scroll has come to rest before it is measured.
    menu.world.Simulate(CardReveal::kScrollSeconds + 0.05);
    // The row has scrolled so that the whole card shows: its span lies inside the view.
    float start = scroll->spacing;
    for (int i = 0; i < unlocked; ++i) start += content.GetChild(i)->gameObject().GetComponent<engine::UIRect>()->size.x + scroll->spacing;
    const float width = content.GetChild(unlocked)->gameObject().GetComponent<engine::UIRect>()->size.x;
    // The hundredth of slack here and below allows for float error in an animated scroll.
    EXPECT_NEAR(scroll->scroll, CardReveal::CentredScroll(content, unlocked), 0.01f);
    EXPECT_GE(start, scroll->scroll - 0.01f);
    EXPECT_LE(start + width, scroll->scroll + view + 0.01f);
    // Glow and sparks are gone once it has played.
    menu.world.Simulate(CardReveal::kSeconds);
    for (engine::Transform* part : content.GetChild(unlocked)->children()) {
      // Searching backwards from position 0 tests the start of the name only, so npos means the
      // part is not one of the reveal's.
      EXPECT_EQ(part->gameObject().name().rfind("Reveal", 0), std::string::npos) << part->gameObject().name() << " left over";
    }
  }
  // Seven different cards from seven purchases: none was drawn twice.
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kCards - 1));
  // Choosing a card rebuilds the row without a reveal.
  ASSERT_TRUE(menu.Click(5));
  // Card 5 is covered too: being chosen does not give it a reveal.
  for (int i = 0; i < kCards; ++i) EXPECT_FALSE(content.GetChild(i)->gameObject().GetComponent<CardReveal>());
}

TEST(CharacterSelection, SelectingTheSelectedCardStoresItAgainRebuildsAndPulses) {
  test::TempDir dir;
  const auto file = dir.File("prefs.sqlite3");
  StoreCards(file, {0, 4}, 4);
  Menu menu(file);
  // Forget the stored choice, so the store is seen to be written again.
  menu.world.engine.preferences().DeleteKey("SelectedCharacterIndex");
  // Saved so that the key is gone from the file as well. The 4 read back below can then come only
  // from the click.
  ASSERT_TRUE(menu.world.engine.preferences().Save());
  // Kept for its address alone. The click replaces the row, so this pointer must not be followed
  // afterwards.
  engine::GameObject* before = menu.Card(4);
  test::LogCapture log;

  ASSERT_TRUE(menu.Click(4));
  EXPECT_EQ(engine::Preferences(file).GetInt("SelectedCharacterIndex", -1), 4);
  // The capture began after the Menu was ready, so the selection made at start-up is not counted.
  EXPECT_EQ(log.Count("Selected Card Index: 4"), 1);
  EXPECT_EQ(menu.HeroLooks(), std::vector<int>{4});
  EXPECT_EQ(menu.hero().visualId, 4);
  engine::GameObject* after = menu.Card(4);
  ASSERT_NE(after, nullptr);
  EXPECT_NE(after, before) << "the row is rebuilt";
  EXPECT_EQ(menu.RowNames(), Row({0, 4}));
  EXPECT_EQ(menu.Highlighted(), std::vector<int>{4});
  EXPECT_EQ(menu.Events(R"("action":"selected","index":4)"), 1);
  // Stops at the top of the pulse, which is at 0.3 s. Here the chosen card pulses, while after a
  // purchase it is the new one.
  menu.world.Simulate(0.3);
  EXPECT_NEAR(after->transform().localScale().x, 1.05f, 2e-3f);
}

TEST(PlayerName, SavedAsTypedWithinTheFieldsLimit) {
  struct Case {
    std::string typed;
    // The name in force after OK is pressed, which for an empty entry is still the stored one.
    std::string saved;
    bool logged;
  };
  // An empty entry keeps "Ann", but three spaces count as a name and are not trimmed. The 24
  // letters are cut after P, the sixteenth.
  const Case cases[] = {
      {"", "Ann", false},
      {"   ", "   ", true},
      {"Zed", "Zed", true},
      {"ABCDEFGHIJKLMNOPQRSTUVWX", "ABCDEFGHIJKLMNOP", true},
      {"Çağrı Yılmaz Öztürk", "Çağrı Yılmaz Özt", true},  // sixteen characters, not bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("typed \"" + c.typed + "\"");
    test::TempDir dir;
    const auto file = dir.File("prefs.sqlite3");
    Store(file, [](engine::Preferences& p) { p.SetString("PlayerName", "Ann"); });
    Menu menu(file);
    UIManager& ui = menu.ui();
    // The expected names in the table are cut by hand at sixteen, so another limit stops the test
    // here with a clear cause.
    ASSERT_EQ(ui.nameInputField->characterLimit, 16);
    EXPECT_EQ(ui.nameText->text, "Ann");
    EXPECT_EQ(ui.nameInputField->text(), "Ann");
    test::LogCapture log;
    ui.nameInputField->SetText(c.typed);
    ASSERT_TRUE(menu.world.scene().FindObjectOfType<MenuFlow>()->confirmNameButton->Click());
    EXPECT_EQ(ui.nameText->text, c.saved);
    EXPECT_EQ(menu.hero().characterName, c.saved);
    EXPECT_EQ(menu.hero()._characterUi->GetComponent<CharacterUi>()->playerNameText->text, c.saved);
    EXPECT_EQ(log.Count("Player name saved as: " + c.saved), c.logged ? 1 : 0);
    // A refused name must leave the log quite empty, not merely without the save line.
    EXPECT_EQ(log.lines().empty(), !c.logged);
    // A second store on the file reads what was saved (and says the game owns it).
    EXPECT_EQ(engine::Preferences(file).GetString("PlayerName", "?"), c.saved);
  }
}

TEST(PlayerName, LeavingTheFieldSavesOnlyAChangedNameWhileOkAlwaysSaves) {
  test::TempDir dir;
  Menu menu(dir.File("prefs.sqlite3"));
  engine::InputField& field = *menu.ui().nameInputField;
  engine::Button& ok = *menu.world.scene().FindObjectOfType<MenuFlow>()->confirmNameButton;
  test::LogCapture log;
  field.SetText("Kit");
  field.EndEdit();  // Return
  EXPECT_EQ(menu.ui().nameText->text, "Kit");
  field.EndEdit();  // the focus moves on to another control
  // Still one line: the first EndEdit saved the name, the second found it unchanged.
  EXPECT_EQ(log.Count("Player name saved as: Kit"), 1);
  ok.Click();
  EXPECT_EQ(log.Count("Player name saved as: Kit"), 2);
  field.SetText("");
  field.EndEdit();
  EXPECT_EQ(menu.ui().nameText->text, "Kit") << "an empty field saves nothing";
  // The two lines are the saves of "Kit", so clearing the field added none.
  EXPECT_EQ(log.lines().size(), 2u);
}

TEST(PlayerName, NoStoredNameGivesTheDefault) {
  test::TempDir dir;
  // No name is stored, so the same default must reach the menu, the hero and the hero's own label.
  Menu menu(dir.File("prefs.sqlite3"));
  EXPECT_EQ(menu.ui().nameText->text, "Player");
  EXPECT_EQ(menu.hero().characterName, "Player");
  EXPECT_EQ(menu.hero()._characterUi->GetComponent<CharacterUi>()->playerNameText->text, "Player");
}

TEST(CharacterSelection, NameCardsAndChoiceSurviveAReopenOfTheFile) {
  test::TempDir dir;
  const auto file = dir.File("prefs.sqlite3");
  // Only coins are stored, so the cards still take the path of a first start, with card 0
  // unlocked.
  Store(file, [](engine::Preferences& p) { p.SetInt("Coin", 1000); });
  // Declared outside the block because the reopened menu is checked against it.
  int bought = -1;
  {
    // The block ends this Menu before the next one opens the file, so what the second one shows
    // was read from disk.
    Menu menu(file);
    menu.ui().nameInputField->SetText("Mira");
    menu.world.scene().FindObjectOfType<MenuFlow>()->confirmNameButton->Click();
    ASSERT_TRUE(menu.Buy());
    // Skips card 0, unlocked from the start; after one purchase only one other flag can be set.
    for (int i = 1; i < kCards; ++i) {
      if (menu.ui().unlockedCharacters[static_cast<std::size_t>(i)]) bought = i;
    }
    ASSERT_GT(bought, 0);
    // Buying does not select, so the new card has to be clicked for the choice to be stored.
    ASSERT_TRUE(menu.Click(bought));
  }
  Menu reopened(file);
  UIManager& ui = reopened.ui();
  EXPECT_EQ(ui.nameText->text, "Mira");
  EXPECT_EQ(reopened.hero().characterName, "Mira");
  EXPECT_EQ(ui.selectedCardIndex, bought);
  EXPECT_TRUE(ui.unlockedCharacters[static_cast<std::size_t>(bought)]);
  EXPECT_EQ(ui.propertyCountText->text, "2/8");
  EXPECT_EQ(reopened.Highlighted(), std::vector<int>{bought});
  EXPECT_EQ(reopened.HeroLooks(), std::vector<int>{bought});
  // The price is taken off once: reopening neither charges again nor restores the coins.
  EXPECT_EQ(reopened.gm().coin, 1000 - reopened.gm().coinCharUnlockAmount);
}

}  // namespace
}  // namespace game
