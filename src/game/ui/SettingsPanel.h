#pragma once

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Object.h"

namespace engine {
class Button;
class Slider;
class Text;
}  // namespace engine

namespace game {

struct GameSettings;
class SettingsStore;

/// The settings screen: sound on or off and its volume, vibration, the joystick's side and the
/// graphics quality. Each control changes the stored settings at once (SettingsStore flushes
/// them); the labels follow the stored values. It also applies the joystick's side to the HUD's
/// stick, at the first frame and on every change. Lives on an active object and shows `panel`,
/// so it works whether the screen is open or not; it answers while the game is paused.
class SettingsPanel : public engine::Component {
 public:
  /// Percent points one press of the volume buttons moves.
  static constexpr int VolumeStep = 10;

  engine::Ref<engine::GameObject> panel;  ///< The screen itself, hidden until opened.
  engine::Ref<engine::Button> soundButton;
  engine::Ref<engine::Text> soundText;
  engine::Ref<engine::Button> volumeDownButton;
  engine::Ref<engine::Button> volumeUpButton;
  engine::Ref<engine::Slider> volumeSlider;
  engine::Ref<engine::Text> volumeText;
  engine::Ref<engine::Button> vibrationButton;
  engine::Ref<engine::Text> vibrationText;
  engine::Ref<engine::Button> joystickButton;
  engine::Ref<engine::Text> joystickText;
  engine::Ref<engine::Button> graphicsButton;
  engine::Ref<engine::Text> graphicsText;
  engine::Ref<engine::Button> backButton;
  /// The screen was closed (by its back button or Close).
  engine::Event<> OnClosed;

  SettingsPanel() { updateWhilePaused = true; }

  /// Wires the controls, shows the stored values and puts the stick on its side.
  void Start() override;

  void Open();
  /// Hides the screen and raises OnClosed; nothing when it is not open.
  void Close();
  [[nodiscard]] bool isOpen() const;

  void ToggleSound();
  /// Moves the volume by `steps` × VolumeStep, within 0..100; turning it up turns the sound on.
  void ChangeVolume(int steps);
  void ToggleVibration();
  /// Either side → left → right → either side.
  void NextJoystickSide();
  /// Auto → low → high → auto.
  void NextGraphicsQuality();

 private:
  [[nodiscard]] SettingsStore& Store() const;
  void Change(GameSettings next);
  void Show(const GameSettings& settings);
  void ApplyJoystickSide(const GameSettings& settings);
};

}  // namespace game
