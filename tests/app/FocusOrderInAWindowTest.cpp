#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <SDL.h>
#include <fmt/format.h>
#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include "app/WindowedGame.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/prefs/Preferences.h"
#include "engine/ui/Button.h"
#include "game/core/GameManager.h"
#include "game/core/GameSettings.h"
#include "game/ui/MenuFlow.h"
#include "game/ui/OutcomePanel.h"
#include "game/ui/PausePanel.h"
#include "game/ui/SettingsPanel.h"
#include "game/ui/UIManager.h"
#include "render/UiRenderer.h"
#include "support/OffscreenWindow.h"
#include "support/ShippedArenaWindow.h"
#include "support/WindowInput.h"

// The arrow keys walk every panel of the shipped game in the order it reads: rows top to
// bottom, left to right within a row. Each panel is reached as a player reaches it, laid out by
// the real renderer in a real window, and walked with real key events.
namespace {

using app::test::PushKey;
using app::test::PushTap;
using Rows = std::vector<std::vector<std::string>>;

// A widget as the table names it: its object under its parent ("VolumeRow/Up").
std::string NameOf(const engine::Component* c) {
  if (!c) return "nothing";
  const engine::Transform* parent = c->transform().parent();
  return (parent ? parent->gameObject().name() + "/" : std::string()) + c->gameObject().name();
}

bool InRow(const std::vector<std::string>& row, const std::string& name) {
  return std::find(row.begin(), row.end(), name) != row.end();
}

class Walker {
 public:
  explicit Walker(app::test::ShippedArenaWindow& w) : _w(w) {}

  std::string Focused() const { return NameOf(_w.game->ui().navigator().focused()); }
  std::string Key(SDL_Scancode key) {
    PushKey(key);
    _w.Step(1);
    return Focused();
  }
  // Presses `key` until focus stays put (at most `limit` times); where it ended.
  std::string KeyUntilStill(SDL_Scancode key, int limit) {
    std::string at = Key(key);
    for (int i = 0; i < limit; ++i) {
      const std::string next = Key(key);
      if (next == at) break;
      at = next;
    }
    return at;
  }
  // What the navigator sees as rows now, for failure messages.
  std::string SeenRows() const {
    std::string out;
    for (const auto& row : _w.game->ui().navigator().Rows()) {
      out += "\n  [";
      for (const engine::Component* c : row) out += " " + NameOf(c);
      out += " ]";
    }
    return out;
  }

  // Down from the top lands on every row in turn, and stays on the last; Up from the bottom the
  // same way back; Left and Right walk each row end to end and stop at its ends.
  void Walk(const Rows& rows) {
    const int n = static_cast<int>(rows.size());
    std::string at = KeyUntilStill(SDL_SCANCODE_UP, n + 2);
    ASSERT_TRUE(InRow(rows.front(), at)) << "Up as far as it goes ends on " << at << ", rows seen:" << SeenRows();
    for (int r = 1; r < n; ++r) {
      at = Key(SDL_SCANCODE_DOWN);
      EXPECT_TRUE(InRow(rows[static_cast<std::size_t>(r)], at)) << "Down number " << r << " lands on " << at << SeenRows();
    }
    EXPECT_EQ(Key(SDL_SCANCODE_DOWN), at) << "Down from the last row stays";
    for (int r = n - 2; r >= 0; --r) {
      at = Key(SDL_SCANCODE_UP);
      EXPECT_TRUE(InRow(rows[static_cast<std::size_t>(r)], at)) << "Up to row " << r << " lands on " << at << SeenRows();
    }
    EXPECT_EQ(Key(SDL_SCANCODE_UP), at) << "Up from the first row stays";

    for (int r = 0; r < n; ++r) {
      const auto& row = rows[static_cast<std::size_t>(r)];
      SCOPED_TRACE(fmt::format("row {}", r));
      KeyUntilStill(SDL_SCANCODE_UP, n + 2);
      for (int down = 0; down < r; ++down) Key(SDL_SCANCODE_DOWN);
      const int width = static_cast<int>(row.size());
      EXPECT_EQ(KeyUntilStill(SDL_SCANCODE_LEFT, width + 1), row.front()) << SeenRows();
      for (std::size_t i = 1; i < row.size(); ++i) EXPECT_EQ(Key(SDL_SCANCODE_RIGHT), row[i]) << SeenRows();
      EXPECT_EQ(Key(SDL_SCANCODE_RIGHT), row.back()) << "Right from the row's end stays";
      for (std::size_t i = row.size() - 1; i-- > 0;) EXPECT_EQ(Key(SDL_SCANCODE_LEFT), row[i]);
      EXPECT_EQ(Key(SDL_SCANCODE_LEFT), row.front()) << "Left from the row's start stays";
    }
  }

 private:
  app::test::ShippedArenaWindow& _w;
};

const Rows kSettings = {{"SoundRow/Choice"},    {"VolumeRow/Down", "VolumeRow/Up"}, {"VibrationRow/Choice"},
                        {"JoystickRow/Choice"}, {"GraphicsRow/Choice"},             {"Card/Back"}};

class FocusOrderInAWindow : public ::testing::TestWithParam<glm::ivec2> {
 protected:
  static void SetUpTestSuite() { render::test::UseOffscreenVideo(); }
};

TEST_P(FocusOrderInAWindow, ArrowsWalkEveryPanelInReadingOrder) {
  app::test::ShippedArenaWindow w(4, false, GetParam());
  ASSERT_TRUE(w.session) << w.error;
  if (!w.game) GTEST_SKIP() << "no OpenGL ES 3 window: " << w.error;
  // Three cards of eight, and coins enough that UNLOCK can be pressed.
  engine::Preferences& prefs = w.engine().preferences();
  for (int i = 0; i < 8; ++i) prefs.SetInt(fmt::format("CharacterUnlocked_{}", i), i == 0 || i == 2 || i == 5 ? 1 : 0);
  prefs.SetInt("SelectedCharacterIndex", 2);
  prefs.SetInt("Coin", 900);
  prefs.SetInt(game::GameSettings::VolumeKey, 60);  // both - and + can be pressed
  ASSERT_TRUE(w.OpenArena()) << "the arena never opened";
  engine::Scene& scene = *w.engine().activeScene();
  auto& pause = *scene.FindObjectOfType<game::PausePanel>();
  Walker walk(w);
  const auto tap = [&](const engine::Component& c) {
    for (const render::UiNode& n : w.game->ui().Layout(scene, w.game->frame().camera, glm::vec2(w.game->window().Size()))) {
      if (n.object == &c.gameObject()) PushTap(n.box.Center());
    }
    w.Step(2);
  };

  struct Panel {
    const char* name;
    std::function<void()> open;
    Rows rows;
  };
  const std::vector<Panel> panels = {
      {"menu", [] {},
       {{"PauseCanvas/MenuSettings"},
        {"Name/Input", "Name/Confirm"},
        {"Content/Card0", "Content/Card2", "Content/Card5"},
        {"Menu/Unlock"},
        {"Menu/Play"}}},
      {"settings over the menu", [&] { tap(*pause.menuSettingsButton); }, kSettings},
      {"pause",
       [&] {
         PushKey(SDL_SCANCODE_ESCAPE);
         w.Step(1);
         scene.FindObjectOfType<game::MenuFlow>()->Play();
         w.Step(90);
         PushKey(SDL_SCANCODE_P);
         w.Step(12);
       },
       {{"Card/Resume"}, {"Card/Settings"}, {"Card/GiveUp"}}},
      {"settings over the pause panel", [&] { tap(*pause.settingsButton); }, kSettings},
      {"outcome (lost)",
       [&] {
         PushKey(SDL_SCANCODE_ESCAPE);
         w.Step(1);
         tap(*pause.giveUpButton);
         tap(*pause.giveUpButton);
         auto* outcome = scene.FindObjectOfType<game::OutcomePanel>();
         for (int i = 0; i < 600 && !(outcome && outcome->entered()); ++i) w.Step(1);
         ASSERT_TRUE(outcome && outcome->entered());
       },
       {{"LosePanel/WatchAgain"}, {"LosePanel/Next"}}},
  };
  const std::filesystem::path screens = std::filesystem::path(WHIRL_BINARY_DIR) / "screens";
  std::filesystem::create_directories(screens);
  const std::string shape = GetParam().x < GetParam().y ? "portrait" : "landscape";
  for (const Panel& p : panels) {
    SCOPED_TRACE(p.name);
    p.open();
    if (HasFatalFailure()) return;
    walk.Walk(p.rows);
    if (HasFatalFailure()) return;
    // A picture of the highlight at the far end of the second row (the volume's +, say).
    if (p.rows.size() > 1) {
      walk.KeyUntilStill(SDL_SCANCODE_UP, 8);
      walk.Key(SDL_SCANCODE_DOWN);
      walk.KeyUntilStill(SDL_SCANCODE_RIGHT, 8);
      w.Step(10);
      std::string file = std::string("focus_") + p.name;
      std::replace(file.begin(), file.end(), ' ', '_');
      EXPECT_TRUE(w.game->SaveScreenshot((screens / (file + "_" + shape + ".png")).string()));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, FocusOrderInAWindow, ::testing::Values(glm::ivec2(720, 1280), glm::ivec2(1280, 720)),
                         [](const ::testing::TestParamInfo<glm::ivec2>& p) {
                           return std::string(p.param.x < p.param.y ? "portrait" : "landscape");
                         });

}  // namespace
