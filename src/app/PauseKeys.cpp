#include "app/PauseKeys.h"

#include "engine/core/Scene.h"
#include "game/ui/PausePanel.h"

namespace app {

bool ForwardPauseInput(engine::Scene& scene, const render::InputState& input, bool typing) {
  const bool key = input.backPressed || (input.pausePressed && !typing);
  if (!key && !input.focusLost) return false;
  auto* pause = scene.FindObjectOfType<game::PausePanel>();
  if (!pause) return false;
  if (input.focusLost) {
    pause->Pause();  // a no-op outside the match or when already paused
  } else {
    pause->HandlePauseKey();
  }
  return true;
}

}  // namespace app
