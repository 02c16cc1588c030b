/*
 * Turns button clicks, the pause key and the app leaving the screen into one paused flag, and
 * keeps the clock, the pause panel and two buttons in step with it. The flag changes only in Pause
 * and Resume, and both end in Update so the buttons follow at once. Opening the settings hides the
 * pause panel but leaves the flag set, so when OnClosed arrives the flag tells which screen to
 * return to. Giving up resumes first, then leaves a request in the scene's command record.
 */
#include "game/ui/PausePanel.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/core/CommandRecord.h"
#include "game/core/GameManager.h"
#include "game/ui/SettingsPanel.h"

namespace game {
namespace {
constexpr const char* kGiveUp = "GIVE UP";
constexpr const char* kGiveUpAgain = "TAP AGAIN TO GIVE UP";
}  // namespace

void PausePanel::Start() {
  if (pauseButton) pauseButton->onClick.Subscribe([this] { Pause(); }, lifeToken());
  if (resumeButton) resumeButton->onClick.Subscribe([this] { Resume(); }, lifeToken());
  if (settingsButton) settingsButton->onClick.Subscribe([this] { OpenSettings(); }, lifeToken());
  if (giveUpButton) giveUpButton->onClick.Subscribe([this] { PressGiveUp(); }, lifeToken());
  if (menuSettingsButton) menuSettingsButton->onClick.Subscribe([this] { OpenSettings(); }, lifeToken());
  if (SettingsPanel* s = settings.Get()) s->OnClosed.Subscribe([this] { SettingsClosed(); }, lifeToken());
  Update();
}

bool PausePanel::MatchRunning() const {
  if (!GameManager::HasIn(scene())) return false;
  return GameManager::In(scene()).currentGameState == GameManager::GameState::Gameplay;
}

void PausePanel::Update() {
  const bool settingsOpen = settings && settings->isOpen();
  if (pauseButton) pauseButton->gameObject().SetActive(MatchRunning() && !_paused);
  if (menuSettingsButton) {
    const bool onMenu = GameManager::HasIn(scene()) && !GameManager::In(scene()).isGameStarted;
    menuSettingsButton->gameObject().SetActive(onMenu && !settingsOpen);
  }
}

bool PausePanel::Pause() {
  if (_paused || !MatchRunning()) return false;
  _paused = true;
  _awayHold = false;
  time().SetPaused(true);
  // A first press left over from an earlier pause must not count, or a single tap in this one
  // would give up.
  SetGiveUpArmed(false);
  if (panel) panel->SetActive(true);
  if (engine::Image* shade = backdrop.Get()) {
    // Read once, while the member still holds its -1 start value: a later pause could find the
    // shade partway through a fade and take that for its full opacity.
    if (_backdropAlpha < 0.0f) _backdropAlpha = shade->color.a;
    shade->color.a = 0.0f;
    engine::Ref<engine::Image> target(shade);
    // The clock has just been stopped, so the fade has to be marked to run while paused or the
    // shade would stay at 0.
    scene()
        .tweens()
        .To([target] { return target ? target->color.a : 0.0f; },
            [target](float a) {
              if (target) target->color.a = a;
            },
            _backdropAlpha, 0.2f)
        .SetUpdateWhilePaused()
        .SetLink(shade->lifeToken());
  }
  Update();
  return true;
}

void PausePanel::Resume() {
  if (!_paused) return;
  _paused = false;
  if (SettingsPanel* s = settings.Get(); s && s->isOpen()) {
    s->panel->SetActive(false);  // closing quietly: no way back to a panel that is going
  }
  if (panel) panel->SetActive(false);
  time().SetPaused(false);
  Update();
}

void PausePanel::GiveUp() {
  if (!_paused && !MatchRunning()) return;
  Resume();  // the loss plays out on a running clock
  if (PlayerCommands* c = scene().GetSystem<CommandRecord>().presses()) c->giveUp = true;
}

void PausePanel::PressGiveUp() {
  if (!_giveUpArmed) {
    SetGiveUpArmed(true);
    return;
  }
  GiveUp();
}

void PausePanel::SetGiveUpArmed(bool armed) {
  _giveUpArmed = armed;
  if (giveUpText) giveUpText->text = armed ? kGiveUpAgain : kGiveUp;
}

void PausePanel::OpenSettings() {
  SettingsPanel* s = settings.Get();
  if (!s) return;
  if (panel) panel->SetActive(false);
  s->Open();
  Update();
}

void PausePanel::SettingsClosed() {
  // Back to where the settings were opened from: the pause panel, or the menu.
  if (_paused && panel) panel->SetActive(true);
  SetGiveUpArmed(false);
  Update();
}

void PausePanel::HandlePauseKey() {
  if (SettingsPanel* s = settings.Get(); s && s->isOpen()) {
    s->Close();
  } else if (_paused) {
    Resume();
  } else {
    Pause();
  }
}

void PausePanel::OnApplicationPause(bool away) {
  if (away) {
    if (Pause()) return;
    // Reached when Pause refused: no match is running, or it is already paused. The hold is noted
    // only if this call stopped the clock, so coming back cannot restart a clock that a pause
    // stopped.
    if (!time().paused()) {
      time().SetPaused(true);
      _awayHold = true;
    }
  } else if (_awayHold) {
    _awayHold = false;
    if (!_paused) time().SetPaused(false);
  }
}

}  // namespace game
