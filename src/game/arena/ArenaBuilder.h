#pragma once

#include <functional>

#include "engine/core/Scene.h"
#include "game/arena/ArenaData.h"

namespace game {

class Character;

/// Builds an arena scene from its data: layers, managers, HUD, cameras, ground, water,
/// obstacles, spawn points, the hero and rivals, mobs and props, and bakes the navigation mesh.
class ArenaBuilder {
 public:
  /// Called with the hero once the fighters stand, so whoever assembles the scene can add what
  /// steers it (the headless autopilot) at the same point of the build every time.
  using HeroHook = std::function<void(Character& hero)>;
  static void Build(engine::Scene& scene, const ArenaData& arena, const HeroHook& onHero = {});
  /// Names the game's own layers (6 Damageable, 7 Sliced, 8 Environment, 9 Threat, 10 Sword,
  /// 11 Mob, 12 Projectile) beside the engine's built-in ones; the game finds them by name.
  static void NameLayers();
  /// Names the layers, then sets the collision matrix the game's volumes rely on (threat volumes
  /// meet only bodies, swords only what they can damage, water only bodies).
  static void ConfigureLayers();
  /// A fighter: root with body, rigid body, threat volume, sword (its reach from `sword`), looks,
  /// effects and sounds.
  static Character& BuildCharacter(engine::Scene& scene, const CharacterSpec& authored, bool isPlayer,
                                   const std::string& name, const SwordSpec& sword = {});
};

}  // namespace game
