#pragma once

#include <functional>

#include <glm/glm.hpp>

#include "engine/core/Object.h"

namespace engine {
class GameObject;
class TweenManager;
}  // namespace engine

namespace game {

/// The white hit flash of a fighter: the "_Emission" colour goes from black to light grey and
/// back over 0.4 s, under the id "Emission" + the object's instance number. A flash already
/// running is not restarted. `apply` writes each step's colour to the fighter's renderer.
void StartHitFlash(engine::TweenManager& tweens, const engine::GameObject& fighter, const engine::LifeToken& link,
                   std::function<void(const glm::vec4&)> apply);

}  // namespace game
