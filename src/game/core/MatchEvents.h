#pragma once

#include <string>

#include "engine/core/Event.h"
#include "engine/core/SceneSystem.h"

namespace engine {
class Transform;
}

namespace game {

class Character;
class Mob;
class SliceableObject;
struct OutcomeRecord;

/// What was struck, for the floors that only react to hits.
enum class HitVictimKind { Hero, Rival, Mob, Prop };

/// A hit that was accepted and applied (its `hit` line is already written).
struct HitLanded {
  engine::Transform& victim;  ///< Where the damage number rises from.
  HitVictimKind victimKind;
  bool heroStriking;          ///< The hero's sword dealt it.
  bool bySword;               ///< A sword's hit (false: a mob's blow or projectile).
  int amount;
};

/// A character died; raised right after its `death` line and its own OnDeath.
struct FighterDied {
  Character& who;
  Character* killer;  ///< The last character that struck it, if any.
  const char* cause;  ///< "sword", "mob" or "water".
};

/// Experience was credited; raised right after its `xp` line (and after any `level_up` the
/// gain caused, since the level record raises its own OnLevelUp inside the gain).
struct ExperienceCredited {
  Character* who;  ///< The fighter credited (null only when a bare record is credited).
  int amount;      ///< What was actually added: 0 at the top level.
  int xpTotal;
  int level;       ///< The level after the gain.
};

/// A fighter reached a new level; raised right after its `level_up` line.
struct LeveledUp {
  Character* who;  ///< Null only when a bare record levels up.
  int level;
};

/// A prop's last piece was struck off; raised right after its `prop_broken` line and before
/// the breaker is paid.
struct PropBroken {
  SliceableObject* prop;  ///< Null only for a bare record.
  Character* by;          ///< Whoever broke it, if anyone is known.
  int reward;             ///< The experience about to be credited (0 without a breaker).
};

/// A mob was killed; raised right after its `mob_died` line and before the killer is paid.
struct MobDied {
  Mob* mob;          ///< Null only for a bare record.
  Character* killer;
  int reward;        ///< The experience about to be credited to the killer.
};

/// The match's typed notifications. Gameplay raises them where the thing happens; the bars,
/// damage numbers, vignette, haptics and camera effects subscribe, so nothing on the rules or
/// actor floors calls up into the presentation. A scene system, so it lives as long as the
/// scene and outlives every component that subscribes to it.
class MatchEvents : public engine::SceneSystem {
 public:
  using engine::SceneSystem::SceneSystem;

  /// A character woke: its overhead bar is wanted now (the bar reads the fresh health).
  engine::Event<Character&> OnCharacterCreated;
  /// A mob set itself up for the match: its bar is wanted now.
  engine::Event<Mob&> OnMobReady;
  /// A prop woke: its bar is wanted now (the bar reads the authored health at once).
  engine::Event<SliceableObject&> OnPropCreated;
  /// A hit was applied; raised after the `hit` line and before the victim's OnTakeDamage.
  engine::Event<const HitLanded&> OnHitLanded;
  /// A character died (the leaderboard drops its row).
  engine::Event<const FighterDied&> OnFighterDied;
  /// Experience was credited (after the `xp` line).
  engine::Event<const ExperienceCredited&> OnExperienceCredited;
  /// A fighter levelled up (after the `level_up` line).
  engine::Event<const LeveledUp&> OnLevelUp;
  /// A prop broke (after the `prop_broken` line, before the reward).
  engine::Event<const PropBroken&> OnPropBroken;
  /// A mob died (after the `mob_died` line, before the reward and the mob's own death).
  engine::Event<const MobDied&> OnMobDied;
  /// The coin balance changed (also on the first load, by 0).
  engine::Event<int> OnCoinsChanged;
  /// The first outcome of a match was paid; raised before its `outcome` line.
  engine::Event<const OutcomeRecord&> OnOutcome;
  /// A match is about to start (before its state changes): the menu gives way to the match HUD.
  engine::Event<> OnMatchStarting;
  /// The match clock moved: the seconds left (the full time until the match starts).
  engine::Event<float> OnClockChanged;
  /// A card was bought (after the coins were spent, before the `card` line).
  engine::Event<int> OnCardUnlocked;
  /// A card was chosen (stored and flushed, before the `card` line).
  engine::Event<int> OnCardChosen;
  /// The player's name changed (stored and flushed).
  engine::Event<const std::string&> OnPlayerNamed;
  /// GameManager.CameraShake was asked for.
  engine::Event<> OnCameraShake;
  /// GameManager.SetDeathCamera was asked for, with the piece to look at.
  engine::Event<engine::Transform*> OnDeathCamera;
  /// GameManager.DeathSaturation was asked for.
  engine::Event<> OnDeathSaturation;
};

}  // namespace game
