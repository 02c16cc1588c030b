/*
 * Drives a fighter, either the hero or a rival, from creation through each frame and physics step.
 * Creation registers it with the match, picks a look and connects health, levels and events; the
 * first frame then places it, and the match start releases its body. After that, the frame update
 * handles growth, healing, spin and the hero's stick movement, while the physics step runs the
 * rivals' decisions. Progress towards the last level is the shared input that sets both body size
 * and spin speed.
 */
#include "game/characters/Character.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/graphics/AudioSource.h"
#include "engine/graphics/WaypointIndicator.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/Rigidbody.h"
#include "engine/prefs/Preferences.h"
#include "engine/slicing/SliceableCharacter.h"
#include "game/characters/Sword.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/core/MatchEvents.h"
#include "game/core/SceneErrors.h"

namespace game {

// Falls back to the game object's name while characterName is empty, as it can be for a rival
// until Start draws one.
engine::EventLog::Fields GameEvents::Entity(const Character& character) {
  const std::string& name = character.characterName.empty() ? character.gameObject().name() : character.characterName;
  return Entity(character.gameObject().GetInstanceID(), character.KindName(), name);
}

void GameEvents::GrantExperience(Character& character, int amount) {
  const bool logged = character.scene().events().wanted();  // the name only for a log that keeps it
  CreditExperience(character.scene(), character.LevelData(), logged ? Entity(character) : nullptr, amount, &character);
}

int Character::AnimRotationSpeed() {
  static const int id = engine::Animator::StringToHash("RotationSpeed");
  return id;
}

// A fighter without a sword deals 0 damage, so callers need no check of their own.
int Character::Damage() const {
  Sword* sword = _sword.Get();
  return sword ? sword->_damage : 0;
}

Sword* Character::GetSword() const { return _sword.Get(); }
void Character::SetSword(Sword* sword) { _sword = engine::Ref<Sword>(sword); }
void Character::SetCharacterUi(engine::GameObject* bar) { _characterUi = engine::Ref<engine::GameObject>(bar); }

// --- Creation and first frame -------------------------------------------------------------

void Character::Awake() {
  // The level table is set and health is bound before OnCharacterCreated goes out, so its
  // listeners find both ready. The rigid body and agent are looked up only afterwards, so those
  // listeners must not count on them.
  GameManager& gm = GameManager::Instance();
  _match = engine::Ref<GameManager>(&gm);
  gm.characters.emplace_back(this);
  engine::Log::Info(std::to_string(gm.characters.size()));
  _levelData.UseTable(gm.XpRequirements);
  EnableVisual();
  _healthData = HealthData(maxHealth);
  _healthData.Bind(scene().tweens(), lifeToken());
  _levelData.OnLevelUp.Subscribe(
      [this](int) {
        if (levelUpAudio) levelUpAudio->Play();
      },
      lifeToken());
  _levelData.OnLevelUp.Subscribe(
      [this](int level) {
        GameEvents::RecordLevelUp(scene(), GameEvents::Entity(*this), level, this);
      },
      lifeToken());
  gm.events().OnCharacterCreated.Invoke(*this);  // the HUD hangs the overhead bar on now
  _onTakeDamage.Subscribe([this] { DisableHealing(); }, lifeToken());
  _rigidbody = engine::Ref<engine::Rigidbody>(GetComponent<engine::Rigidbody>());
  if (!isPlayer) {
    _agent = engine::Ref<engine::NavMeshAgent>(GetComponent<engine::NavMeshAgent>());
    if (_agent) {
      _agent->SetEnabled(true);
      // Speed stays at zero until OnGameStarted sets moveSpeed, which keeps rivals in place before
      // the match.
      _agent->speed = 0.0f;
      _agent->updateRotation = false;
    }
  }
  gm.OnGameStarted.Subscribe([this] { OnGameStarted(); }, lifeToken());
}

void Character::Start() {
  GameManager& gm = Manager();
  // The name and position are settled before OnNameChanged and the "spawned" event, because the
  // event records both. The hero keeps the name it already has.
  if (!isPlayer) characterName = gm.GetRandomAvailableName();
  transform().SetPosition(gm.GetRandomSpawnPoint());
  OnNameChanged.Invoke();
  scene().events().Emit("spawned", engine::EventLog::Fields{{"who", GameEvents::Entity(*this)},
                                                            {"pos", GameEvents::Vec(transform().position())},
                                                            {"level", _levelData.Level()}});
}

void Character::OnGameStarted() {
  if (_characterUi) _characterUi->SetActive(true);
  if (animator) animator->SetTrigger("Start");
  if (isPlayer) {
    if (_rigidbody) _rigidbody->SetInterpolation(engine::RigidbodyInterpolation::Interpolate);
    if (spinAudio) spinAudio->Play();
  } else {
    if (_agent) {
      _agent->SetStopped(false);
      _agent->speed = moveSpeed;
    }
    if (waypointIndicator) waypointIndicator->SetEnabled(true);
  }
  if (_rigidbody) _rigidbody->SetKinematic(false);
}

// Turns on one look and points the animator, renderer and slicing references at it. It doesn't
// hide the others, so a caller that swaps looks has to switch them all off first, as ChangeVisual
// does.
void Character::EnableVisual() {
  engine::Transform* container = transform().GetChild(0);
  if (!container || container->childCount() == 0) {
    ReportSceneError(*this, "Character", "has no looks under its first child: it stays invisible");
    return;
  }
  const int count = container->childCount();
  int index = 0;
  if (isPlayer) {
    index = scene().engine().preferences().GetInt("SelectedCharacterIndex", 0);
    if (index < 0 || index >= count) index = 0;  // a stored choice from a larger card row
  } else {
    index = random().Range(0, count);
  }
  visualId = index;
  container->GetChild(index)->gameObject().SetActive(true);
  animator = engine::Ref<engine::Animator>(GetComponentInChildren<engine::Animator>());
  // Cleared first so that a look without an animator can't leave references to the previous look's
  // parts.
  _renderer = nullptr;
  _sliceableCharacter = nullptr;
  if (animator) {
    _renderer = engine::Ref<engine::MeshRenderer>(animator->gameObject().GetComponentInChildren<engine::MeshRenderer>());
    _sliceableCharacter =
        engine::Ref<engine::SliceableCharacter>(animator->gameObject().GetComponent<engine::SliceableCharacter>());
  }
  _propertyBlock = engine::MaterialPropertyBlock();
  if (_renderer) _renderer->GetPropertyBlock(_propertyBlock);
  if (_sword) _sword->Init();
}

void Character::ChangeVisual(int id) {
  visualId = id;
  engine::Transform* container = transform().GetChild(0);
  if (!container) {
    ReportSceneError(*this, "Character", "has no looks under its first child: it stays invisible");
    return;
  }
  for (engine::Transform* child : container->children()) child->gameObject().SetActive(false);
  EnableVisual();
}

// --- Frame and physics-step drivers --------------------------------------------------------

void Character::GrowBody() {
  // Size runs from 2 at no progress to maxScale at full progress: with maxScale 4, halfway gives
  // 3. The clamp stops it growing past maxScale.
  const float t = std::clamp(_levelData.XpProgressToLastLevel(), 0.0f, 1.0f);
  const glm::vec3 s(2.0f + (maxScale - 2.0f) * t);
  // Only on change: a transform write reads as a teleport to the physics world.
  if (transform().localScale() != s) transform().SetLocalScale(s);
}

void Character::Update() {
  // Runs ahead of the death check, so a dead fighter's scale still follows its progress.
  GrowBody();
  if (_isDead) return;
  Heal();
  RotateCharacter();
  if (isPlayer) Movement();
}

void Character::FixedUpdate() {
  if (isPlayer || !Manager().isGameStarted) return;
  CheckAndClearTargetIfDead([this] {
    if (rivalState == RivalState::Chasing) {
      StopChasing();
    } else if (rivalState == RivalState::Fleeing) {
      StopFleeing();
    }
    if (rivalState == RivalState::HuntingMob) rivalState = RivalState::Idle;
  });
  // Comes after the target check, so a rival weighs its next move once a dead target has been
  // dealt with.
  EvaluateSituation();
}

void Character::RotateCharacter() {
  const float t = std::clamp(_levelData.XpProgressToLastLevel(), 0.0f, 1.0f);
  // With a start speed of 100 and an end speed of 300, a quarter of the way gives 150. The
  // direction factor is applied only to the value sent to the animator.
  currentRotationSpeed = startRotationSpeed + (endRotationSpeed - startRotationSpeed) * t;
  if (animator) animator->SetFloat(AnimRotationSpeed(), currentRotationDirection * currentRotationSpeed);
}

void Character::Movement() {
  // A forced direction leaves moveDirection and the velocity as they are, so the stick can't
  // override it.
  if (!isPlayer || _isForcedDirection) return;
  glm::vec3 direction(input.stick.x, 0.0f, input.stick.y);
  const float len = glm::length(direction);
  // Only the stick's direction counts, not its tilt: (0.3, 0.4) has length 0.5 and becomes (0.6,
  // 0.8), which at moveSpeed 5 gives 3 and 4 units per second. The threshold avoids dividing by
  // zero when the stick is centred.
  direction = len > 1e-5f ? direction / len : glm::vec3(0.0f);
  moveDirection = direction;
  if (!_rigidbody) {
    ReportSceneError(*this, "Character", "has no rigid body: the hero cannot move");
    return;
  }
  const glm::vec3 velocity = _rigidbody->velocity();
  if (glm::length(direction) >= 0.1f) {
    // The vertical velocity is carried over so that steering doesn't cancel a fall.
    _rigidbody->SetVelocity({direction.x * moveSpeed, velocity.y, direction.z * moveSpeed});
  } else {
    _rigidbody->SetVelocity({0.0f, velocity.y, 0.0f});
  }
}

}  // namespace game
