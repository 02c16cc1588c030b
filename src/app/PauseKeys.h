#pragma once

#include "render/Window.h"

namespace engine {
class Scene;
}

namespace app {

/// Hands the pause keys (P, Escape, the gamepad's Start, Back and B) and a window that lost its
/// focus to the scene's pause panel. P counts only while no text is being typed; a lost focus
/// only ever pauses. Returns true when the scene has a pause panel that heard something.
bool ForwardPauseInput(engine::Scene& scene, const render::InputState& input, bool typing);

}  // namespace app
