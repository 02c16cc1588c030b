/*
 * Builds the pause and settings widgets in code and stores references to them in a PausePanel and
 * a SettingsPanel. Build sets up the canvas and both components, adds the two buttons that lead
 * in, then lets BuildPause and BuildSettings add one hidden screen each. No click is handled here:
 * the stored references are the link between the widgets and their behaviour, so they have to be
 * set before PausePanel::Start subscribes to them.
 */
#include "game/ui/PauseMenuFactory.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"
#include "game/ui/HudFactory.h"
#include "game/ui/PausePanel.h"
#include "game/ui/SettingsPanel.h"

namespace game {
namespace {

using engine::GameObject;
using engine::Scene;
using engine::Transform;

// The alpha of 0.62 is also where the pause fade ends, since PausePanel reads it back from the
// image.
constexpr glm::vec4 kBackdrop{0.02f, 0.02f, 0.06f, 0.62f};
constexpr glm::vec4 kCard{0.1f, 0.11f, 0.2f, 0.96f};
constexpr glm::vec4 kBlue{0.35f, 0.45f, 0.95f, 1.0f};
constexpr glm::vec4 kRow{1.0f, 1.0f, 1.0f, 0.07f};

// A screen-filling shade that takes every tap meant for what lies under it.
engine::Image& Backdrop(Scene& scene, Transform& parent) {
  // The canvas can grow well past 720 x 960 in wide windows: at 21:9 a height of 960 makes it 2240
  // wide, which 4000 still covers.
  GameObject& back = HudFactory::Widget(scene, parent, "Backdrop", {0.5f, 0.5f}, {0, 0}, {4000.0f, 4000.0f});
  engine::Image& shade = HudFactory::AddImageTo(back, kBackdrop, engine::Image::Shape::Rect);
  shade.raycastTarget = true;
  return shade;
}

// The card takes taps itself, so a press between its buttons stops at the card. The heading is 40
// narrower than the card, whatever size is passed.
GameObject& Card(Scene& scene, Transform& parent, glm::vec2 size, const char* title) {
  GameObject& card = HudFactory::Widget(scene, parent, "Card", {0.5f, 0.5f}, {0, 0}, size);
  HudFactory::AddImageTo(card, kCard).raycastTarget = true;
  GameObject& heading = HudFactory::Widget(scene, card.transform(), "Title", {0.5f, 1.0f}, {0, -80.0f}, {size.x - 40.0f, 100.0f});
  HudFactory::AddTextTo(heading, title, 72.0f, Palette::Accent);
  return card;
}

// One settings line: its name on the left, a control on the right; returns the row.
GameObject& Row(Scene& scene, Transform& card, const char* name, float y) {
  // Callers space the rows 120 apart; at a height of 104 that leaves a gap of 16. The object's
  // name is derived from the label, as in "SoundRow".
  GameObject& row = HudFactory::Widget(scene, card, std::string(name) + "Row", {0.5f, 1.0f}, {0, y}, {600.0f, 104.0f});
  HudFactory::AddImageTo(row, kRow);
  GameObject& label = HudFactory::Widget(scene, row.transform(), "Name", {0.0f, 0.5f}, {130.0f, 0}, {220.0f, 70.0f});
  HudFactory::AddTextTo(label, name, 36.0f, Palette::Text, engine::Text::Align::Left);
  return row;
}

// A button on the right of a row whose label the settings screen rewrites.
engine::Button& Choice(Scene& scene, GameObject& row, glm::vec4 color, engine::Ref<engine::Text>& label) {
  // The label starts empty, and its Text is handed back through the reference parameter so the
  // caller can store it next to the button.
  engine::Button& b = HudFactory::AddTextButton(scene, row.transform(), "Choice", "", {1.0f, 0.5f}, {-135.0f, 0},
                                                {250.0f, 80.0f}, color, 32.0f);
  label = engine::Ref<engine::Text>(b.gameObject().GetComponentInChildren<engine::Text>());
  return b;
}

void BuildSettings(Scene& scene, Transform& canvas, SettingsPanel& settings) {
  GameObject& screen = HudFactory::Widget(scene, canvas, "Settings", {0.5f, 0.5f}, {0, 0}, {720.0f, 1280.0f});
  Backdrop(scene, screen.transform());
  GameObject& card = Card(scene, screen.transform(), {660.0f, 940.0f}, "SETTINGS");
  Transform& c = card.transform();

  // Rows run from -200 down to -680 in steps of 120. The BACK button hangs from the bottom edge
  // instead, so a change to the card's height moves it relative to the rows.
  settings.soundButton = engine::Ref<engine::Button>(&Choice(scene, Row(scene, c, "Sound", -200.0f), Palette::Play, settings.soundText));

  GameObject& volume = Row(scene, c, "Volume", -320.0f);
  // Offsets count from the row's right edge. The minus button at -300 and the plus button at -45
  // have their midpoint at -172.5, which is why the level bar and the percentage sit at -172.
  settings.volumeDownButton = engine::Ref<engine::Button>(&HudFactory::AddTextButton(
      scene, volume.transform(), "Down", "-", {1.0f, 0.5f}, {-300.0f, 0}, {70.0f, 70.0f}, kBlue, 44.0f));
  settings.volumeUpButton = engine::Ref<engine::Button>(&HudFactory::AddTextButton(
      scene, volume.transform(), "Up", "+", {1.0f, 0.5f}, {-45.0f, 0}, {70.0f, 70.0f}, kBlue, 44.0f));
  // The bar lies 18 below the row's middle and the percentage 16 above it, so the two stack in the
  // same column.
  GameObject& bar = HudFactory::Widget(scene, volume.transform(), "Level", {1.0f, 0.5f}, {-172.0f, -18.0f}, {160.0f, 22.0f});
  auto& slider = bar.AddComponent<engine::Slider>();
  slider.fillColor = Palette::Accent;
  slider.backgroundColor = {0.03f, 0.03f, 0.06f, 0.9f};
  settings.volumeSlider = engine::Ref<engine::Slider>(&slider);
  GameObject& percent = HudFactory::Widget(scene, volume.transform(), "Percent", {1.0f, 0.5f}, {-172.0f, 16.0f}, {160.0f, 40.0f});
  settings.volumeText = engine::Ref<engine::Text>(&HudFactory::AddTextTo(percent, "100%", 30.0f, Palette::Text));

  settings.vibrationButton =
      engine::Ref<engine::Button>(&Choice(scene, Row(scene, c, "Vibration", -440.0f), Palette::Play, settings.vibrationText));
  settings.joystickButton =
      engine::Ref<engine::Button>(&Choice(scene, Row(scene, c, "Joystick", -560.0f), kBlue, settings.joystickText));
  settings.graphicsButton =
      engine::Ref<engine::Button>(&Choice(scene, Row(scene, c, "Graphics", -680.0f), kBlue, settings.graphicsText));

  settings.backButton = engine::Ref<engine::Button>(&HudFactory::AddTextButton(
      scene, c, "Back", "BACK", {0.5f, 0.0f}, {0, 110.0f}, {380.0f, 110.0f}, Palette::Play, 44.0f));
  // Only this screen is switched off. SettingsPanel itself sits on the canvas root and stays
  // active.
  screen.SetActive(false);
  settings.panel = engine::Ref<GameObject>(&screen);
}

void BuildPause(Scene& scene, Transform& canvas, PausePanel& pause) {
  GameObject& screen = HudFactory::Widget(scene, canvas, "Pause", {0.5f, 0.5f}, {0, 0}, {720.0f, 1280.0f});
  // The shade is kept because PausePanel fades it in at each pause.
  pause.backdrop = engine::Ref<engine::Image>(&Backdrop(scene, screen.transform()));
  GameObject& card = Card(scene, screen.transform(), {560.0f, 640.0f}, "PAUSED");
  Transform& c = card.transform();
  pause.resumeButton = engine::Ref<engine::Button>(&HudFactory::AddTextButton(
      scene, c, "Resume", "RESUME", {0.5f, 1.0f}, {0, -230.0f}, {420.0f, 110.0f}, Palette::Play, 46.0f));
  pause.settingsButton = engine::Ref<engine::Button>(&HudFactory::AddTextButton(
      scene, c, "Settings", "SETTINGS", {0.5f, 1.0f}, {0, -370.0f}, {420.0f, 100.0f}, kBlue, 40.0f));
  // Held in a local because the label is needed as well: PausePanel rewrites it to ask for a
  // second press.
  engine::Button& giveUp = HudFactory::AddTextButton(scene, c, "GiveUp", "GIVE UP", {0.5f, 1.0f}, {0, -510.0f},
                                                     {420.0f, 100.0f}, Palette::Danger, 36.0f);
  pause.giveUpButton = engine::Ref<engine::Button>(&giveUp);
  pause.giveUpText = engine::Ref<engine::Text>(giveUp.gameObject().GetComponentInChildren<engine::Text>());
  screen.SetActive(false);
  pause.panel = engine::Ref<GameObject>(&screen);
}

}  // namespace

PausePanel& PauseMenuFactory::Build(Scene& scene) {
  GameObject& root = scene.CreateGameObject("PauseCanvas");
  root.SetLayer(5);  // UI
  auto& rootCanvas = root.AddComponent<engine::Canvas>();
  rootCanvas.sortingOrder = 10;  // over the HUD and its panels
  // Like the HUD: the layout needs 720 x 960, and a wider or taller window gives it more room, so
  // the pause button and the menu's settings button sit at the window's edges in landscape too.
  rootCanvas.scaleMode = engine::Canvas::ScaleMode::Expand;
  rootCanvas.referenceResolution = {720.0f, 960.0f};
  root.AddComponent<engine::UIRect>().size = {720.0f, 1280.0f};
  Transform& canvas = root.transform();

  // Both components live on the root and not on the screens they show and hide; on a hidden
  // screen, PausePanel could not be relied on to keep updating the buttons.
  auto& pause = root.AddComponent<PausePanel>();
  auto& settings = root.AddComponent<SettingsPanel>();
  // PausePanel::Start subscribes to the settings' closing through this reference, so it must be in
  // place by then.
  pause.settings = engine::Ref<SettingsPanel>(&settings);

  // The pause button sits on the right edge just above the joystick's half of the screen,
  // under the right thumb, clear of the timer, the coins and the leaderboard.
  engine::Button& pauseButton = HudFactory::AddTextButton(scene, canvas, "PauseButton", "", {1.0f, 0.5f}, {-66.0f, 120.0f},
                                                          {92.0f, 92.0f}, Palette::Panel, 32.0f);
  // The button has no text; two bars form the pause sign. Each is 14 wide and their centres are 26
  // apart, leaving a gap of 12.
  for (float x : {-13.0f, 13.0f}) {
    GameObject& bar = HudFactory::Widget(scene, pauseButton.transform(), "Bar", {0.5f, 0.5f}, {x, 4.0f}, {14.0f, 42.0f});
    HudFactory::AddImageTo(bar, Palette::Text, engine::Image::Shape::Rect);
  }
  // Starts hidden; PausePanel::Update shows it once a match is running.
  pauseButton.gameObject().SetActive(false);
  pause.pauseButton = engine::Ref<engine::Button>(&pauseButton);

  // On the menu, top left (the leaderboard only takes that corner once the match runs).
  engine::Button& menuSettings = HudFactory::AddTextButton(scene, canvas, "MenuSettings", "SETTINGS", {0.0f, 1.0f},
                                                           {115.0f, -60.0f}, {190.0f, 64.0f}, kBlue, 26.0f);
  pause.menuSettingsButton = engine::Ref<engine::Button>(&menuSettings);

  BuildPause(scene, canvas, pause);
  BuildSettings(scene, canvas, settings);
  return pause;
}

}  // namespace game
