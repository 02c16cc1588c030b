/*
 * Turns the hero's ground distance to the nearest water rectangle into one closeness value from 0
 * to 1, which drives both the glow and the label. Build creates the component, hands it the areas
 * and makes its widgets. From then on LateUpdate works out the closeness afresh on each call and
 * writes it to whichever widgets exist.
 */
#include "game/ui/WaterWarning.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIRect.h"
#include "game/characters/Character.h"
#include "game/core/GameManager.h"
#include "game/ui/HudFactory.h"
#include "game/ui/UIManager.h"

namespace game {
namespace {

constexpr glm::vec3 kWaterBlue{0.1f, 0.55f, 1.0f};
constexpr float kGlowAlpha = 1.0f;   // the glow's strength at the water's edge
constexpr float kPulseHz = 1.6f;

}  // namespace

float WaterWarning::DistanceToWater(glm::vec2 p, const std::vector<glm::vec4>& areas) {
  float best = std::numeric_limits<float>::max();
  for (const glm::vec4& a : areas) {
    // The gap along an axis is 0 between the area's two sides. For area (0, 0, 10, 4) and p (13,
    // 8), dx is 3 and dz is 4, so the distance is 5.
    const float dx = std::max({a.x - p.x, 0.0f, p.x - a.z});
    const float dz = std::max({a.y - p.y, 0.0f, p.y - a.w});
    best = std::min(best, std::sqrt(dx * dx + dz * dz));
  }
  return best;
}

float WaterWarning::Closeness(float distance, float warnDistance) {
  // Written as a negation so that NaN is turned away along with zero and negative ranges.
  if (!(warnDistance > 0.0f)) return 0.0f;
  // With a range of 4, a distance of 1 gives 0.75. The huge distance of an empty area list clamps
  // to 0.
  return std::clamp(1.0f - distance / warnDistance, 0.0f, 1.0f);
}

WaterWarning& WaterWarning::Build(engine::Scene& scene, UIManager& ui, std::vector<glm::vec4> waterAreas) {
  // Without a vignette there is no canvas: the component is still added, but its widget references
  // stay empty.
  engine::Transform* canvas = ui.damageVignette ? ui.damageVignette->transform().parent() : nullptr;
  engine::GameObject& root = HudFactory::OverlayOverVignette(scene, ui, "WaterWarning");
  auto& warning = root.AddComponent<WaterWarning>();
  warning.waterAreas = std::move(waterAreas);

  if (canvas) {
    engine::GameObject& glow = HudFactory::Widget(scene, root.transform(), "Glow", {0.5f, 0.5f}, {0, 0}, {720.0f, 1280.0f});
    glow.GetComponent<engine::UIRect>()->stretch = true;
    warning.glow = engine::Ref<engine::Image>(
        &HudFactory::AddImageTo(glow, glm::vec4(kWaterBlue, 0.0f), engine::Image::Shape::Vignette));
    // Above the hero, clear of the leaderboard in portrait and of the timer in landscape.
    engine::GameObject& label = HudFactory::Widget(scene, root.transform(), "Label", {0.5f, 0.5f}, {0, 180.0f}, {460.0f, 76.0f});
    HudFactory::AddImageTo(label, {0.02f, 0.16f, 0.42f, 0.82f});
    engine::GameObject& text = HudFactory::Widget(scene, label.transform(), "Text", {0.5f, 0.5f}, {0, 0}, {440.0f, 70.0f});
    warning.labelText = engine::Ref<engine::Text>(&HudFactory::AddTextTo(text, "Water drowns!", 46.0f, {0.8f, 0.95f, 1.0f, 1.0f}));
    label.SetActive(false);
    warning.label = engine::Ref<engine::GameObject>(&label);
  }
  return warning;
}

void WaterWarning::LateUpdate() {
  // After the fighters moved: the glow matches where the hero stands in this frame's picture.
  const GameManager& gm = GameManager::Instance();
  const Character* hero = gm.player.Get();
  float closeness = 0.0f;
  if (hero && !hero->IsDead() && gm.currentGameState == GameManager::GameState::Gameplay) {
    const glm::vec3 p = hero->transform().position();
    closeness = Closeness(DistanceToWater({p.x, p.z}, waterAreas), warnDistance);
  }
  // Stored even without widgets. It is 0 with no hero, a dead one or outside Gameplay, which also
  // clears the glow and hides the label.
  _closeness = closeness;
  if (glow) glow->color.a = kGlowAlpha * closeness;
  if (label) {
    const bool show = closeness > 0.0f;
    if (label->activeSelf() != show) label->SetActive(show);
    if (show) {
      // The label breathes while the hero stays near (real time: slow motion does not slow it).
      const float beat = 0.5f + 0.5f * std::sin(static_cast<float>(time().unscaledTime()) * 6.2831853f * kPulseHz);
      // The swell grows with closeness: at full beat the scale is 1.04 for closeness 0.5 and 1.08
      // at the edge.
      label->transform().SetLocalScale(glm::vec3(1.0f + 0.08f * beat * closeness));
      if (labelText) labelText->color.a = 0.7f + 0.3f * beat;
    }
  }
}

}  // namespace game
