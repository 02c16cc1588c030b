/*
 * Runs one yoyo tween per fighter on a colour held by shared pointer, so the tween's getter and
 * setter still have it after the call that started them has returned.
 */
#include "game/combat/HitFlash.h"

#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/tween/TweenManager.h"

namespace game {

void StartHitFlash(engine::TweenManager& tweens, const engine::GameObject& fighter, const engine::LifeToken& link,
                   std::function<void(const glm::vec4&)> apply) {
  // The id carries the instance ID, so the check below blocks a second flash on this fighter only,
  // while others can flash at the same time.
  const std::string id = "Emission" + std::to_string(fighter.GetInstanceID());
  if (tweens.IsTweening(id)) return;  // flashes never overlap
  // Always from black, not from the current colour.
  auto color = std::make_shared<glm::vec4>(0.0f, 0.0f, 0.0f, 1.0f);
  tweens.To([color] { return *color; },
            [color, apply = std::move(apply)](const glm::vec4& c) {
              *color = c;
              apply(c);
            },
            glm::vec4(0.8f, 0.8f, 0.8f, 0.8f), 0.2f)
      .SetEase(engine::Ease::InOutQuad)
      .SetLoops(2, engine::LoopType::Yoyo)
      .SetId(id)
      .SetLink(link);
}

}  // namespace game
