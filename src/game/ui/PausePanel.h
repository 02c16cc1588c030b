#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine

namespace game {

class SettingsPanel;

/// Pausing the match: the HUD's pause button, the pause keys (Escape, P, gamepad Start, Back,
/// handed in by the window layer) and the app leaving the screen stop game time and show the
/// panel with resume, settings and give up. Game time stands still on the engine's clock, so a
/// resumed match goes on exactly as it would have; the panel itself answers on the real clock.
/// Also shows the menu's settings button while the menu is up.
class PausePanel : public engine::Component {
 public:
  engine::Ref<engine::GameObject> panel;             ///< Backdrop, title and buttons; hidden until paused.
  engine::Ref<engine::Image> backdrop;               ///< The shade over the arena; fades in on the real clock.
  engine::Ref<engine::Button> pauseButton;           ///< On the match HUD, shown while the match runs.
  engine::Ref<engine::Button> resumeButton;
  engine::Ref<engine::Button> settingsButton;
  engine::Ref<engine::Button> giveUpButton;          ///< First press asks again, the second gives up.
  engine::Ref<engine::Text> giveUpText;
  engine::Ref<engine::Button> menuSettingsButton;    ///< On the menu, before the match.
  engine::Ref<SettingsPanel> settings;

  PausePanel() { updateWhilePaused = true; }

  void Start() override;
  /// Shows the pause button only while the match runs unpaused, the menu's settings button only
  /// on the menu.
  void Update() override;
  /// Leaving the screen during the match pauses it (it stays paused on return); at any other
  /// time game time only holds while the app is away.
  void OnApplicationPause(bool paused) override;

  /// During the match only: stops game time and shows the panel. False when nothing paused.
  bool Pause();
  /// Hides the panel (and the settings) and lets game time run again.
  void Resume();
  /// Ends the match as lost, its outcome reason "gave_up", through the usual loss.
  void GiveUp();
  /// What the pause keys do: close the settings, else resume a paused match, else pause it.
  void HandlePauseKey();
  [[nodiscard]] bool paused() const { return _paused; }

 private:
  void PressGiveUp();
  void OpenSettings();
  void SettingsClosed();
  void SetGiveUpArmed(bool armed);
  /// Asks the match to stop (or restart) its clock as the next frame begins; false while a replay fills the record.
  bool PressClock(bool stop);
  [[nodiscard]] bool MatchRunning() const;

  float _backdropAlpha = -1.0f;  // the shade's authored opacity, read at the first pause
  bool _paused = false;
  bool _awayHold = false;  // game time held only while the app is in the background
  bool _giveUpArmed = false;
};

}  // namespace game
