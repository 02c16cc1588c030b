/*
 * Edits the stored settings from button presses and mirrors them on screen. Each control copies
 * the current settings, alters the copy and hands it to the store; no control touches a label
 * itself. The labels and the joystick are refreshed by the store's OnChanged event, so a change
 * made elsewhere shows up the same way. Start also applies the stored values once, because no
 * event announces the values that were already there.
 */
#include "game/ui/SettingsPanel.h"

#include <algorithm>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/core/SettingsStore.h"
#include "game/ui/UIManager.h"

namespace game {
namespace {

using Side = engine::Joystick::Side;

const char* OnOff(bool on) { return on ? "ON" : "OFF"; }

const char* SideLabel(Side side) {
  switch (side) {
    case Side::Left: return "LEFT";
    case Side::Right: return "RIGHT";
    case Side::Either: break;
  }
  // Either breaks out of the switch to here, which also gives a value outside the enum a label.
  return "ANY SIDE";
}

const char* QualityLabel(GraphicsQualitySetting quality) {
  switch (quality) {
    case GraphicsQualitySetting::Low: return "LOW";
    case GraphicsQualitySetting::High: return "HIGH";
    case GraphicsQualitySetting::Auto: break;
  }
  return "AUTO";
}

// Skips a button that is not set, so a screen may leave out controls. The subscription is tied to
// the owner's life token because the callbacks capture the panel.
void OnClick(const engine::Ref<engine::Button>& button, const engine::LifeToken& owner, std::function<void()> fn) {
  if (button) button->onClick.Subscribe(std::move(fn), owner);
}

}  // namespace

SettingsStore& SettingsPanel::Store() const { return scene().GetSystem<SettingsStore>(); }

void SettingsPanel::Start() {
  OnClick(soundButton, lifeToken(), [this] { ToggleSound(); });
  OnClick(volumeDownButton, lifeToken(), [this] { ChangeVolume(-1); });
  OnClick(volumeUpButton, lifeToken(), [this] { ChangeVolume(1); });
  OnClick(vibrationButton, lifeToken(), [this] { ToggleVibration(); });
  OnClick(joystickButton, lifeToken(), [this] { NextJoystickSide(); });
  OnClick(graphicsButton, lifeToken(), [this] { NextGraphicsQuality(); });
  OnClick(backButton, lifeToken(), [this] { Close(); });
  Store().OnChanged.Subscribe(
      [this](const GameSettings& s) {
        Show(s);
        ApplyJoystickSide(s);
      },
      lifeToken());
  Show(Store().current());
  ApplyJoystickSide(Store().current());
}

void SettingsPanel::Open() {
  // Refreshed before the screen appears, so it opens on the stored values.
  Show(Store().current());
  if (panel) panel->SetActive(true);
}

void SettingsPanel::Close() {
  // The guard gives one OnClosed per closing and also ensures that panel is set below. The panel
  // is hidden before the event, so a listener that asks isOpen gets false.
  if (!isOpen()) return;
  panel->SetActive(false);
  OnClosed.Invoke();
}

bool SettingsPanel::isOpen() const { return panel && panel->activeSelf(); }

void SettingsPanel::Change(GameSettings next) { Store().Change(next); }

void SettingsPanel::ToggleSound() {
  GameSettings s = Store().current();
  s.soundOn = !s.soundOn;
  Change(s);
}

void SettingsPanel::ChangeVolume(int steps) {
  GameSettings s = Store().current();
  // The clamp absorbs uneven starts: 95 and one step up gives 105, stored as 100. Turning down
  // leaves the sound switch alone, so a muted volume can be lowered without being heard.
  s.volume = std::clamp(s.volume + steps * VolumeStep, 0, 100);
  if (steps > 0) s.soundOn = true;  // turning it up means the player wants to hear it
  Change(s);
}

void SettingsPanel::ToggleVibration() {
  GameSettings s = Store().current();
  s.vibrationOn = !s.vibrationOn;
  Change(s);
}

void SettingsPanel::NextJoystickSide() {
  GameSettings s = Store().current();
  s.joystickSide = s.joystickSide == Side::Either ? Side::Left : s.joystickSide == Side::Left ? Side::Right : Side::Either;
  Change(s);
}

void SettingsPanel::NextGraphicsQuality() {
  GameSettings s = Store().current();
  switch (s.graphicsQuality) {
    case GraphicsQualitySetting::Auto: s.graphicsQuality = GraphicsQualitySetting::Low; break;
    case GraphicsQualitySetting::Low: s.graphicsQuality = GraphicsQualitySetting::High; break;
    case GraphicsQualitySetting::High: s.graphicsQuality = GraphicsQualitySetting::Auto; break;
  }
  Change(s);
}

void SettingsPanel::Show(const GameSettings& s) {
  if (soundText) soundText->text = OnOff(s.soundOn);
  if (volumeSlider) {
    volumeSlider->minValue = 0.0f;
    volumeSlider->maxValue = 100.0f;
    // While muted the slider shows 0 but the stored volume is kept, so turning the sound on brings
    // back the old level.
    volumeSlider->SetValue(static_cast<float>(s.soundOn ? s.volume : 0));
  }
  if (volumeText) volumeText->text = s.soundOn ? std::to_string(s.volume) + "%" : "MUTED";
  if (volumeDownButton) volumeDownButton->interactable = s.volume > 0;
  // At 100 and muted the button stays usable, since pressing it still turns the sound on.
  if (volumeUpButton) volumeUpButton->interactable = s.volume < 100 || !s.soundOn;
  if (vibrationText) vibrationText->text = OnOff(s.vibrationOn);
  if (joystickText) joystickText->text = SideLabel(s.joystickSide);
  if (graphicsText) graphicsText->text = QualityLabel(s.graphicsQuality);
}

void SettingsPanel::ApplyJoystickSide(const GameSettings& s) {
  // A scene may have no UIManager, and then there is no stick to set.
  if (!UIManager::HasIn(scene())) return;
  if (engine::Joystick* stick = UIManager::In(scene()).joystick.Get()) stick->side = s.joystickSide;
}

}  // namespace game
