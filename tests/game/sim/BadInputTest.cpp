// What a player (or a broken device) can throw at a running game: any bytes as a name, a frame
// that took ten seconds, a joystick that reports NaN, a progress file that is damaged.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/physics/Rigidbody.h"
#include "engine/prefs/Preferences.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/Text.h"
#include "game/characters/Character.h"
#include "game/core/GameManager.h"
#include "game/support/ArenaFixture.h"
#include "game/support/GameTestSupport.h"
#include "game/ui/CharacterUi.h"
#include "game/ui/UIManager.h"

namespace game {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// NaN compares unequal to everything, itself included, so the results below are tested with
// isfinite or against plain zero, never against the bad input itself.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

/// A real session on files in `dir`: progress in prefs.sqlite3, the event log in `eventsName`.
std::unique_ptr<GameSession> OpenSession(const test::TempDir& dir, const std::string& eventsName) {
  SessionOptions o;
  // Both paths lie in the caller's directory. A second call with the same directory reopens the
  // same progress, while another events name gives that session a log of its own.
  o.preferencesPath = dir.File("prefs.sqlite3");
  o.eventsPath = dir.File(eventsName);
  o.captureEvents = true;
  o.loadingTime = 0;
  o.arena = test::SmallArena(1);
  engine::Log::SetConsoleEnabled(false);
  auto session = std::make_unique<GameSession>(std::move(o));
  session->Boot();
  // The ASSERT macros need a function that returns void, so a failed start is only recorded here
  // and the session is still returned to the caller.
  EXPECT_TRUE(session->RunUntilArena(10));
  session->engine().StepFrames(1);  // names, spawn points, the menu's buttons
  return session;
}

/// The overhead bar of the hero.
CharacterUi* HeroBar(engine::Scene& scene) {
  Character* hero = GameManager::Instance().player.Get();
  for (CharacterUi* bar : scene.FindObjectsOfType<CharacterUi>(true)) {
    if (bar->owner() == hero) return bar;
  }
  // Null means no bar belongs to the hero. Callers assert on the result before they read its text.
  return nullptr;
}

std::vector<std::string> FileLines(const fs::path& path) {
  // Binary mode leaves carriage returns in place, and getline splits on the newline byte alone. A
  // raw newline inside a logged name would therefore show up as two broken lines.
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The count is in units, not bytes: sixteen copies of a four-byte emoji make 64 bytes.
std::string Repeat(const std::string& unit, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += unit;
  return out;
}

struct NameCase {
  const char* label;
  // A std::string rather than a char pointer, so that a typed name can carry zero bytes in its
  // middle.
  std::string typed;
  std::string accepted;  ///< What a 16-character field keeps.
  bool utf8;             ///< Valid UTF-8, so the log must hold it unchanged.
};

// The limit counts characters, not bytes: fifteen letters and one two-byte character make 17 bytes
// and still fit. A byte that belongs to no valid sequence counts as one, so of the truncated pair
// after fifteen letters the first byte is kept and the second dropped. Literals with hex escapes
// are split before "abc" because those letters are hex digits too and would be read as part of the
// escape.
std::vector<NameCase> NameCases() {
  return {
      {"plain", "Ada", "Ada", true},
      {"accents and emoji", "Zoë 😀 Ünal", "Zoë 😀 Ünal", true},
      {"quotes cut at 16", R"(Ann "The Blade" O'Neil)", R"(Ann "The Blade" )", true},
      {"json that would close the line", R"({"ev":"x"}\",)", R"({"ev":"x"}\",)", true},
      {"newlines and tabs", "a\nb\r\nc\td", "a\nb\r\nc\td", true},
      {"nul bytes", "a\0b\0c"s, "a\0b\0c"s, true},
      {"10,000 ascii characters", Repeat("x", 10000), Repeat("x", 16), true},
      {"10,000 four-byte characters", Repeat("😀", 10000), Repeat("😀", 16), true},
      {"multi-byte character on the limit", Repeat("a", 15) + "éb", Repeat("a", 15) + "é", true},
      {"stray bytes count one each", "\xff\xfe\xc3" "abc", "\xff\xfe\xc3" "abc", false},
      {"truncated sequence on the limit", Repeat("a", 15) + "\xe2\x82", Repeat("a", 15) + "\xe2", false},
      {"overlong and surrogate encodings", "\xc0\xaf\xed\xa0\x80z", "\xc0\xaf\xed\xa0\x80z", false},
      {"every byte value", [] {
         // Zero is left out here because it has a case of its own above.
         std::string all;
         for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
         return all;
       }(),
       [] {
         std::string first;
         // The field keeps the bytes 1 to 16. All of them are ASCII, so the accepted name is valid
         // UTF-8 although the typed one is not.
         for (int b = 1; b <= 16; ++b) first += static_cast<char>(b);
         return first;
       }(),
       true},
  };
}

// Each case follows one name through its whole life: typed in a first session, read straight from
// the store, shown again by a second session that types nothing, and finally looked up in both
// event logs.
TEST(BadInputName, AnyBytesAreKeptAsTheFieldAcceptedThemThroughReopenBarAndLog) {
  for (const NameCase& c : NameCases()) {
    SCOPED_TRACE(c.label);
    test::TempDir dir;
    {
      // The block ends this session before the same store is opened again below and before its log
      // is read.
      auto session = OpenSession(dir, "first.jsonl");
      UIManager& ui = UIManager::Instance();
      ASSERT_TRUE(ui.nameInputField);
      // The accepted strings are written for a limit of 16. With another limit the test stops here
      // instead of failing in every case.
      ASSERT_EQ(ui.nameInputField->characterLimit, 16);
      ui.nameInputField->SetText(c.typed);
      EXPECT_EQ(ui.nameInputField->text(), c.accepted);
      ui.nameInputField->EndEdit();  // the menu saves the name when editing ends
      EXPECT_EQ(ui.nameText->text, c.accepted);
      EXPECT_EQ(GameManager::Instance().player->characterName, c.accepted);
      CharacterUi* bar = HeroBar(*session->engine().activeScene());
      ASSERT_TRUE(bar && bar->playerNameText);
      EXPECT_EQ(bar->playerNameText->text, c.accepted);
    }
    {
      // The fallback differs from every accepted name, so a key that was never written cannot pass
      // for a stored one.
      engine::Preferences stored(dir.File("prefs.sqlite3"));
      EXPECT_TRUE(stored.persistent());
      EXPECT_EQ(stored.GetString("PlayerName", "(missing)"), c.accepted);
    }
    {
      auto session = OpenSession(dir, "second.jsonl");
      UIManager& ui = UIManager::Instance();
      // Nothing is typed in this session, so the name can only have come from the store.
      EXPECT_EQ(ui.nameInputField->text(), c.accepted);
      EXPECT_EQ(ui.nameText->text, c.accepted);
      CharacterUi* bar = HeroBar(*session->engine().activeScene());
      ASSERT_TRUE(bar && bar->playerNameText);
      EXPECT_EQ(bar->playerNameText->text, c.accepted);
      GameManager::Instance().StartGame();
      session->engine().StepFrames(30);
    }

    // Each line of both logs is one JSON object; the name went in whole (or, for bytes that are
    // not UTF-8, replaced character by character without splitting the line).
    const std::string saved = "Player name saved as: " + c.accepted;
    // The comparisons below run only when a matching event turns up. Without these flags a log
    // that lacked the events would pass unnoticed.
    bool sawSave = false, sawSpawn = false;
    for (const char* file : {"first.jsonl", "second.jsonl"}) {
      const std::vector<std::string> lines = FileLines(dir.File(file));
      EXPECT_FALSE(lines.empty()) << file;
      for (const std::string& line : lines) {
        nlohmann::json event;
        // The parser rejects raw control characters and malformed UTF-8 inside strings, so a name
        // written without escaping or replacement fails here.
        ASSERT_NO_THROW(event = nlohmann::json::parse(line)) << file << ": " << line;
        ASSERT_TRUE(event.is_object() && event.contains("ev")) << line;
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        if (event["ev"] == "log" && event["text"].get<std::string>().rfind("Player name saved as: ", 0) == 0) {
          sawSave = true;
          if (c.utf8) {
            EXPECT_EQ(event["text"].get<std::string>(), saved);
          }
        }
        // In the first session the name was typed when the arena was already up, so only the
        // second log is asked for the hero under that name.
        if (event["ev"] == "spawned" && event["who"]["kind"] == "hero" && std::string(file) == "second.jsonl") {
          sawSpawn = true;
          if (c.utf8) {
            EXPECT_EQ(event["who"]["name"].get<std::string>(), c.accepted);
          }
        }
      }
    }
    EXPECT_TRUE(sawSave);
    EXPECT_TRUE(sawSpawn);
  }
}

TEST(BadInputName, AnEmptyNameKeepsTheOneBefore) {
  test::TempDir dir;
  {
    auto session = OpenSession(dir, "events.jsonl");
    UIManager& ui = UIManager::Instance();
    ui.nameInputField->SetText("Kit");
    ui.nameInputField->EndEdit();
    // "Kit" was saved first so that there is a name to lose. Ending the edit on an empty field
    // must leave both the label and the stored value alone.
    ui.nameInputField->SetText("");
    ui.nameInputField->EndEdit();
    EXPECT_EQ(ui.nameText->text, "Kit");
  }
  engine::Preferences stored(dir.File("prefs.sqlite3"));
  EXPECT_EQ(stored.GetString("PlayerName"), "Kit");
}

// ---------------------------------------------------------------------------------------------

bool Finite(const glm::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
// One bad component is enough to fail; isfinite refuses NaN and both infinities.
bool Finite(const glm::quat& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

TEST(BadInputFrame, AHugeOrBrokenFrameTimeIsClampedAndHarmsNobody) {
  struct Case {
    const char* label;
    float realDelta;
    bool advances;  ///< false: the frame counts as no time at all
  };
  // Finite positive times are cut to the longest allowed step. Infinity is not cut to that step
  // but counts as no time, like NaN and negative values.
  const Case cases[] = {{"ten seconds", 10.0f, true},
                        {"a year", 3.2e7f, true},
                        {"infinity", kInf, false},
                        {"NaN", kNaN, false},
                        {"negative", -10.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    test::ArenaFixture arena(test::SmallArena(2));
    // Out of each other's reach and away from the water strip on the west edge.
    std::vector<Character*> rivals = arena.rivals();
    ASSERT_EQ(rivals.size(), 2u);
    // The hero stands about 11.7 units from each rival (6 across, 10 along), and the rivals stand
    // 20 apart, so a death after the odd frame would not come from ordinary fighting.
    test::ArenaFixture::Place(arena.hero(), {4.0f, 0.0f, 0.0f});
    test::ArenaFixture::Place(*rivals[0], {10.0f, 0.0f, 10.0f});
    test::ArenaFixture::Place(*rivals[1], {10.0f, 0.0f, -10.0f});
    arena.StartMatch();
    arena.Simulate(0.5);

    engine::Time& time = arena.engine().time();
    // Clock and death count are taken after the half second of normal play, so any difference
    // later belongs to the odd frame or to what follows it.
    const double before = time.time();
    const std::size_t deathsBefore = arena.Events("death").size();
    arena.engine().Frame(c.realDelta);
    const double step = time.time() - before;
    if (c.advances) {
      // The game clock runs on scaled time, so the longest step is multiplied by the time scale.
      EXPECT_NEAR(step, time.maximumDeltaTime() * time.timeScale(), 1e-6);
    } else {
      EXPECT_EQ(step, 0.0);
    }
    EXPECT_LE(time.deltaTime(), time.maximumDeltaTime());
    // NaN already fails the bound above, but minus infinity would satisfy it, so finiteness is
    // checked separately.
    EXPECT_TRUE(std::isfinite(time.deltaTime()));

    arena.Simulate(0.25);  // and the frames after it
    for (const auto& object : arena.scene().objects()) {
      if (!object->lifeToken()) continue;
      EXPECT_TRUE(Finite(object->transform().position())) << object->name();
      EXPECT_TRUE(Finite(object->transform().rotation())) << object->name();
    }
    for (Character* fighter : arena.scene().FindObjectsOfType<Character>(true)) {
      EXPECT_FALSE(fighter->IsDead()) << fighter->characterName;
      if (engine::Rigidbody* body = fighter->rigidbody()) {
        EXPECT_TRUE(Finite(body->velocity())) << fighter->characterName;
      }
    }
    EXPECT_EQ(arena.Events("death").size(), deathsBefore);
    EXPECT_FALSE(UIManager::Instance().outcome().has_value());
  }
}

// ---------------------------------------------------------------------------------------------

TEST(BadInputJoystick, NonFiniteStickValuesStopTheHero) {
  struct Case {
    const char* label;
    bool drag;  ///< through a pointer drag instead of a direct value
    glm::vec2 value;
  };
  // In the mixed cases one axis is a usable 0.5. It must not survive alone: the whole stick reads
  // zero.
  const Case cases[] = {{"NaN x", false, {kNaN, 0.5f}},       {"NaN y", false, {0.5f, kNaN}},
                        {"both NaN", false, {kNaN, kNaN}},    {"+inf x", false, {kInf, 0.0f}},
                        {"-inf y", false, {0.0f, -kInf}},     {"inf against NaN", false, {-kInf, kNaN}},
                        {"drag to NaN", true, {kNaN, 10.0f}}, {"drag to infinity", true, {kInf, kInf}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    test::ArenaFixture arena(test::SmallArena(1));
    Character& hero = arena.hero();
    test::ArenaFixture::Place(hero, {2.0f, 0.0f, 0.0f});
    // The rival is about 15.6 units away, so that no hit or push disturbs the hero while its speed
    // is measured.
    test::ArenaFixture::Place(*arena.rivals().at(0), {12.0f, 0.0f, 12.0f});
    arena.StartMatch();
    engine::Joystick& stick = *UIManager::Instance().joystick;
    engine::Rigidbody& body = *hero.rigidbody();

    // Moving first, so a stale value would show.
    stick.SetInput({1.0f, 0.0f});
    arena.Simulate(0.3);
    ASSERT_GT(body.velocity().x, 1.0f);

    if (c.drag) {
      // The offset is added to the starting point, so the pointer itself becomes non-finite: 100
      // plus NaN is NaN, and 100 plus infinity is infinity.
      stick.Drag({100.0f, 100.0f}, glm::vec2(100.0f) + c.value);
    } else {
      stick.SetInput(c.value);
    }
    EXPECT_EQ(stick.Direction(), glm::vec2(0.0f));
    // The zero direction reaches the body only as the simulation runs. The resting position is
    // noted after that, so the next half second measures drift and not braking.
    arena.Simulate(0.1);
    const glm::vec3 at = hero.transform().position();
    EXPECT_NEAR(body.velocity().x, 0.0f, 1e-4f);
    EXPECT_NEAR(body.velocity().z, 0.0f, 1e-4f);
    arena.Simulate(0.5);
    EXPECT_NEAR(hero.transform().position().x, at.x, 1e-3f);
    EXPECT_NEAR(hero.transform().position().z, at.z, 1e-3f);
    EXPECT_TRUE(Finite(hero.transform().position()));
    EXPECT_EQ(hero.moveDirection, glm::vec3(0.0f));
  }
}

// ---------------------------------------------------------------------------------------------

TEST(BadInputProgress, ADamagedProgressFileStartsFromDefaultsAndIsKeptAside) {
  struct Case {
    const char* label;
    void (*damage)(const fs::path&);
  };
  const Case cases[] = {
      {"garbage",
       [](const fs::path& f) {
         // The stream is a temporary and closes at the end of the statement, so the bytes are on
         // disk before the test reads them.
         std::ofstream(f, std::ios::binary) << "not a progress file at all " << std::string(3000, '\x9c');
       }},
      {"store cut in half",
       [](const fs::path& f) {
         {
           // The inner block closes the store before the file is cut. The padding adds 60,000
           // bytes of text, so half the file is a substantial loss.
           engine::Preferences rich(f);
           // These values differ from the defaults checked later, 350 coins and card 0, so
           // anything salvaged from the damaged store would show.
           rich.SetInt("Coin", 99999);
           rich.SetInt("SelectedCharacterIndex", 3);
           rich.SetInt("CharacterUnlocked_3", 1);
           for (int i = 0; i < 300; ++i) rich.SetString("padding" + std::to_string(i), std::string(200, 'p'));
         }
         fs::resize_file(f, fs::file_size(f) / 2);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    test::TempDir dir;
    const fs::path file = dir.File("prefs.sqlite3");
    c.damage(file);
    // The bytes must be read before the session opens, because opening moves the file away.
    std::ifstream original(file, std::ios::binary);
    const std::string damagedBytes((std::istreambuf_iterator<char>(original)), {});

    auto session = OpenSession(dir, "events.jsonl");
    EXPECT_EQ(GameManager::Instance().coin, 350);
    EXPECT_EQ(UIManager::Instance().selectedCardIndex, 0);
    EXPECT_TRUE(session->engine().preferences().persistent());

    // The damaged file itself (its -wal and -shm, if any, go along beside it).
    const std::regex asideName(R"(prefs\.sqlite3\.corrupt-\d{8}-\d{6}(-\d+)?)");
    std::vector<fs::path> aside;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      // The whole name has to match, and the optional ending takes digits only, so companions
      // ending in -wal or -shm are not counted.
      if (std::regex_match(entry.path().filename().string(), asideName)) aside.push_back(entry.path());
    }
    ASSERT_EQ(aside.size(), 1u);
    std::ifstream kept(aside[0], std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), {}), damagedBytes);

    // The store spoke before the event log opened; its words still lead the log.
    session->engine().events().Flush();
    // The session is still alive here, which is why the log is flushed before its file is read.
    const auto lines = FileLines(dir.File("events.jsonl"));
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find(R"("ev":"log","frame":0)"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("moved it to"), std::string::npos) << lines[0];
  }
}

TEST(BadInputProgress, ABadCoinValueFallsBackAloneAndTheRestIsKept) {
  struct Case {
    const char* label;
    void (*store)(engine::Preferences&);
    const char* logged;
  };
  // Text is not converted even when it spells a number: "99999" gives the default 350, just as -40
  // does.
  const Case cases[] = {
      {"coins as text", [](engine::Preferences& p) { p.SetString("Coin", "99999"); }, "'Coin' holds the text '99999'"},
      {"negative coins", [](engine::Preferences& p) { p.SetInt("Coin", -40); }, "'Coin' holds -40"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    test::TempDir dir;
    {
      engine::Preferences prefs(dir.File("prefs.sqlite3"));
      c.store(prefs);
      // These neighbours are sound and must survive, which shows that only the coin value was
      // replaced and not the whole store.
      prefs.SetInt("LevelCounter", 41);
      prefs.SetInt("CharacterUnlocked_3", 1);
      prefs.SetInt("SelectedCharacterIndex", 3);
    }
    auto session = OpenSession(dir, "events.jsonl");
    EXPECT_EQ(GameManager::Instance().coin, 350);
    EXPECT_EQ(UIManager::Instance().selectedCardIndex, 3);
    EXPECT_EQ(session->engine().preferences().GetInt("LevelCounter"), 41);
    // Exactly two is expected: one line in memory and the same line in the file. A message logged
    // twice would give four.
    int logged = 0;
    for (const std::string& line : session->engine().events().lines()) {
      if (line.find(R"("ev":"log")") != std::string::npos && line.find(c.logged) != std::string::npos) ++logged;
    }
    session->engine().events().Flush();
    for (const std::string& line : FileLines(dir.File("events.jsonl"))) {
      if (line.find(R"("ev":"log")") != std::string::npos && line.find(c.logged) != std::string::npos) ++logged;
    }
    EXPECT_EQ(logged, 2) << "once in the capture, once in the file";
  }
}

}  // namespace
}  // namespace game
