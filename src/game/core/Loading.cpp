/*
 * Tweens a progress value from 0 to 1, mirrors it on the slider and loads the next scene when the
 * tween completes.
 */
#include "game/core/Loading.h"

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Slider.h"

namespace game {

void Loading::Start() {
  engine::Scene* s = &scene();
  scene()
      .tweens()
      .To([this] { return _value; }, [this](float v) { _value = v; }, 1.0f, static_cast<float>(loadingTime))
      .SetEase(engine::Ease::Linear)
      .OnUpdate([this] {
        // The slider is optional; without one the wait and the scene change still happen.
        if (slider) slider->SetValue(_value);
      })
      .OnComplete([s] { s->engine().LoadScene(s->buildIndex() + 1); })
      .SetLink(lifeToken());
}

}  // namespace game
