/*
 * Turns a prop's authored data into a template that builds one breakable object in a scene. The
 * root carries the rules and three effects, while a child piece holds the collider and the looks.
 * Two lookups by kind supply the collider's size and the colour of the break burst, and the rules
 * component receives references to the renderers and effects built below it.
 */
#include "game/arena/PropFactory.h"

#include "engine/core/GameObject.h"
#include "engine/graphics/MeshRenderer.h"
#include "engine/graphics/ParticleEffect.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Layers.h"
#include "game/arena/Looks.h"
#include "game/props/SliceableObject.h"
#include "game/props/SliceableObjectHandler.h"

namespace game {
namespace {

using engine::GameObject;
using engine::Scene;

// Footprint of each kind before the prop's scale; every kind stands 1.1 tall so a sword swung
// by a fully grown fighter still meets it.
glm::vec3 ColliderSize(const std::string& kind) {
  if (kind == "barrel") return {0.8f, 1.1f, 0.8f};
  if (kind == "vase") return {0.6f, 1.1f, 0.6f};
  if (kind == "crystal") return {0.7f, 1.1f, 0.7f};
  return {0.9f, 1.1f, 0.9f};  // crate
}

// Tints the break burst only. An unknown kind falls through to the crate's colour, just as it gets
// the crate's footprint above.
glm::vec4 KindColor(const std::string& kind) {
  if (kind == "barrel") return {0.7f, 0.45f, 0.25f, 1.0f};
  if (kind == "vase") return {0.9f, 0.6f, 0.4f, 1.0f};
  if (kind == "crystal") return {0.45f, 0.85f, 1.0f, 1.0f};
  return {0.8f, 0.6f, 0.35f, 1.0f};
}

// Parented to the root rather than the piece, so hiding or moving the piece leaves the effect
// alone.
engine::ParticleEffect& AddEffect(Scene& scene, engine::Transform& parent, const char* name,
                                  engine::ParticleEffect::Preset preset, glm::vec4 color) {
  GameObject& go = scene.CreateGameObject(name, &parent);
  go.transform().SetLocalPosition({0.0f, 0.5f, 0.0f});
  auto& fx = go.AddComponent<engine::ParticleEffect>();
  fx.preset = preset;
  fx.color = color;
  return fx;
}

}  // namespace

engine::Template PropFactory::PropTemplate(const PropSpec& authored) {
  // Captures a copy of the spec, so the template can outlive the caller's data and be run
  // repeatedly.
  return [authored](Scene& scene) -> GameObject& {
    std::string name = authored.kind;
    // Shifts the first letter to upper case, "barrel" to "Barrel"; this holds only for a kind that
    // starts with a lowercase ASCII letter.
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
    GameObject& root = scene.CreateGameObject(name);
    // Children inherit this scale: a 1.1 tall collider ends up 1.54 tall.
    root.transform().SetLocalScale(glm::vec3(1.4f));
    auto& prop = root.AddComponent<SliceableObject>();
    prop.healthData = HealthData(authored.health);
    prop.SetXPReward(authored.xpReward);
    prop.SetRespawnCooldown(authored.respawnSeconds);
    // The choice is only stored here; every look is still hidden when the template returns.
    root.AddComponent<SliceableObjectHandler>().visualIndex = authored.variant;

    // First child: the piece that is knocked off.
    GameObject& piece = scene.CreateGameObject("Piece", &root.transform());
    piece.SetLayer(engine::Layers::NameToLayer("Damageable"));
    auto& box = piece.AddComponent<engine::BoxCollider>();
    const glm::vec3 size = ColliderSize(authored.kind);
    box.SetSize(size);
    // Raised by half its height, 0.55, so the box's bottom rests at the piece's origin.
    box.SetCenter({0.0f, size.y * 0.5f, 0.0f});
    for (int v = 0; v < PropVariantCount(authored.kind); ++v) BuildPropVisual(scene, piece.transform(), authored.kind, v).SetActive(false);
    std::vector<engine::MeshRenderer*> surfaces;
    // Must run after the looks are built, since it gathers the renderers that exist by then, those
    // of the hidden looks included.
    piece.GetComponentsInChildren(surfaces, true);
    for (engine::MeshRenderer* r : surfaces) prop.renderers.emplace_back(r);

    const glm::vec4 color = KindColor(authored.kind);
    prop.slashVfx = engine::Ref<engine::ParticleEffect>(
        &AddEffect(scene, root.transform(), "SlashVfx", engine::ParticleEffect::Preset::Hit, {1.0f, 1.0f, 1.0f, 1.0f}));
    prop.sliceVfx = engine::Ref<engine::ParticleEffect>(
        &AddEffect(scene, root.transform(), "SliceVfx", engine::ParticleEffect::Preset::Break, color));
    prop.respawnVfx = engine::Ref<engine::ParticleEffect>(
        &AddEffect(scene, root.transform(), "RespawnVfx", engine::ParticleEffect::Preset::Respawn, {1.0f, 0.95f, 0.6f, 1.0f}));
    return root;
  };
}

}  // namespace game
