#include "game/ui/DeathEffects.h"

#include <algorithm>
#include <string_view>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/graphics/ParticleEffect.h"
#include "game/characters/Character.h"
#include "game/core/MatchEvents.h"

namespace game {

namespace {
constexpr int kSplashCount = 4;  // more drownings at once than this reuse the oldest splash
}  // namespace

DeathEffects& DeathEffects::Build(engine::Scene& scene) {
  engine::GameObject& root = scene.CreateGameObject("DeathEffects");
  auto& effects = root.AddComponent<DeathEffects>();
  for (int i = 0; i < kSplashCount; ++i) {
    engine::GameObject& splash = scene.CreateGameObject("Splash", &root.transform());
    auto& fx = splash.AddComponent<engine::ParticleEffect>();
    fx.preset = engine::ParticleEffect::Preset::Burst;
    fx.color = {0.75f, 0.9f, 1.0f, 0.9f};
    fx.duration = 0.9f;
    fx.particleCount = 40;
    effects.splashes.emplace_back(&fx);
  }
  return effects;
}

void DeathEffects::Awake() {
  scene().GetSystem<MatchEvents>().OnFighterDied.Subscribe(
      [this](const FighterDied& died) {
        if (died.cause && std::string_view(died.cause) == "water") Drowned(died.who);
      },
      lifeToken());
}

void DeathEffects::Drowned(Character& who) {
  const glm::vec3 at = who.transform().position();
  if (!splashes.empty()) {
    engine::ParticleEffect* fx = splashes[_nextSplash++ % splashes.size()].Get();
    if (fx) {
      fx->transform().SetPosition(at);
      fx->Play();
    }
  }
  // The visible look goes under; the root stays where the rules left it.
  engine::Animator* look = who.animator.Get();
  if (!look) return;
  engine::GameObject& body = look->gameObject();
  _sinking.push_back(Sinking{engine::Ref<engine::GameObject>(&body), body.transform().localPosition(), 0.0f});
}

void DeathEffects::Update() {
  // Real time, so the slow motion of a death does not stretch the sinking.
  const float dt = time().realDeltaTime();
  for (Sinking& s : _sinking) {
    engine::GameObject* body = s.body.Get();
    if (!body) continue;
    s.elapsed = std::min(s.elapsed + dt, kSinkSeconds);
    const float u = s.elapsed / kSinkSeconds;
    const float eased = u * u * (3.0f - 2.0f * u);  // a slow start, a slow settle
    // Straight down from where the look sits on its fighter, so it keeps following the root
    // across the ground (the sword, which follows the look, must not drift from the rules' path).
    engine::Transform& t = body->transform();
    const glm::vec3 rest = t.parent() ? t.parent()->TransformPoint(s.start) : s.start;
    t.SetPosition(rest - glm::vec3(0.0f, kSinkDepth * eased, 0.0f));
  }
  std::erase_if(_sinking, [](const Sinking& s) { return !s.body || s.elapsed >= kSinkSeconds; });
}

}  // namespace game
