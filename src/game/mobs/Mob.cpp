// A mob's set-up and its behaviour states: idle or patrolling, chasing, attacking, returning.
#include "game/mobs/Mob.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/tween/TweenManager.h"
#include "game/characters/Character.h"
#include "game/core/GameEvents.h"
#include "game/core/GameManager.h"
#include "game/mobs/MobData.h"
#include "game/core/MatchEvents.h"
#include "game/core/ProximityIndex.h"
#include "game/core/SceneErrors.h"

namespace game {
namespace {

// Degrees per second a walking mob turns towards where it goes.
constexpr float kWalkTurnSpeed = 360.0f;
// A chased target that moved less than this keeps the path the mob has (metres).
constexpr float kDestinationTolerance = 0.25f;

// Yaw about the vertical axis that turns +z towards `v`: (0, 0, 1) gives 0 degrees and (1, 0, 0)
// gives 90. The height of `v` is ignored, and a zero vector gives no meaningful heading, so
// callers check the length first.
glm::quat LookAlong(const glm::vec3& v) {
  return glm::angleAxis(std::atan2(v.x, v.z), glm::vec3(0.0f, 1.0f, 0.0f));
}

}  // namespace

int Mob::Damage() const {
  MobData* data = _mobData.Get();
  return data ? data->damage : 0;
}

void Mob::SetMobData(MobData* data) { _mobData = engine::Ref<MobData>(data); }
void Mob::SetMobUi(engine::GameObject* bar) { _mobUi = engine::Ref<engine::GameObject>(bar); }

// A mob without data counts as melee here, just as Damage() gives 0 for it.
const char* Mob::AttackSourceName() const {
  MobData* data = _mobData.Get();
  return data && data->AttackType == AttackType::Projectile ? "projectile" : "melee";
}

const char* Mob::StateName(State state) {
  switch (state) {
    case State::Idle: return "idle";
    case State::Chasing: return "chasing";
    case State::Attacking: return "attacking";
    case State::Returning: return "returning";
  }
  return "idle";
}

engine::EventLog::Fields GameEvents::Entity(const Mob& mob) {
  return Entity(mob.gameObject().GetInstanceID(), "mob", mob.gameObject().name());
}

engine::EventLog::Fields Mob::SelfEntity() const { return GameEvents::Entity(*this); }

// Asking for the state the mob is already in does nothing, so callers may repeat it every frame
// without filling the log. `target` goes into the log line only; setting _currentTarget is the
// caller's job.
void Mob::SetState(State state, const Character* target) {
  if (state == currentState) return;
  const State from = currentState;
  currentState = state;
  if (!scene().events().wanted()) return;  // mobs change state often; build the line only for a log
  engine::EventLog::Fields fields{{"who", SelfEntity()}, {"from", StateName(from)}, {"to", StateName(state)}};
  if (target) fields["target"] = GameEvents::Entity(*target);
  scene().events().Emit("mob_state", fields);
}

void Mob::SetDestination(const glm::vec3& destination) {
  // Asked every frame, mostly for the point it already heads to: a new path only for a move.
  if (_agent && _agent->enabled()) _agent->SetDestinationIfMoved(destination, kDestinationTolerance);
}

// --- Creation, first frame, match start --------------------------------------------------

void Mob::Awake() {
  GameManager& gm = GameManager::In(scene());
  _match = engine::Ref<GameManager>(&gm);
  gm.OnGameStarted.Subscribe([this] { OnGameStarted(); }, lifeToken());
  // Joining the registry gives it a fresh stamp, which makes any ProximityIndex built from it
  // rebuild before its next answer.
  gm.mobs.emplace_back(this);
}

void Mob::Start() {
  _agent = engine::Ref<engine::NavMeshAgent>(GetComponent<engine::NavMeshAgent>());
  // Home for the whole match: patrol points are drawn around this position, and ReturningState
  // walks back to it and restores the rotation.
  _spawnPosition = transform().position();
  _spawnRotation = transform().eulerAngles();
}

void Mob::OnGameStarted() {
  // Comes before the data check, so a mob without data still shows its body. It also finds the
  // animator from which InitPropertyBlocks gets the renderer, so the two must stay in this order.
  EnableVisual();
  MobData* data = _mobData.Get();
  if (!data) {
    ReportSceneError(*this, "Mob", "has no MobData: it sits the match out");
    return;
  }
  // Bind comes after the assignment because it must act on the new health object, not on the one
  // being replaced.
  _healthData = HealthData(data->health);
  _healthData.Bind(scene().tweens(), lifeToken());
  _levelData = CharacterLevelData(data->level, 0, _match->XpRequirements);
  // Raised once health and level hold their starting values, so that listeners read the real ones,
  // and before _mobUi is switched on below, since a listener may be what supplies it.
  _match->events().OnMobReady.Invoke(*this);  // the HUD hangs the overhead bar on now
  if (areaSprite) areaSprite->SetActive(true);
  InitPropertyBlocks();
  if (_mobUi) _mobUi->SetActive(true);
  if (_agent) {
    _agent->SetStopped(false);
    _agent->speed = data->speed;
  }
  scene().events().Emit("spawned", engine::EventLog::Fields{{"who", SelfEntity()},
                                                            {"pos", GameEvents::Vec(transform().position())},
                                                            {"level", _levelData.Level()}});
}

// The first child holds the selectable bodies, and visualId picks one of them by index. An index
// out of range switches nothing on, but the animator is still looked up.
void Mob::EnableVisual() {
  engine::Transform* container = transform().GetChild(0);
  if (container && visualId >= 0 && visualId < container->childCount())
    container->GetChild(visualId)->gameObject().SetActive(true);
  _animator = engine::Ref<engine::Animator>(GetComponentInChildren<engine::Animator>());
}

void Mob::InitPropertyBlocks() {
  // Cleared first, so a mob without an animator ends up with no renderer and an empty block
  // instead of keeping earlier ones.
  _renderer = nullptr;
  if (engine::Animator* anim = _animator.Get())
    _renderer = engine::Ref<engine::MeshRenderer>(anim->gameObject().GetComponentInChildren<engine::MeshRenderer>());
  _propertyBlock = engine::MaterialPropertyBlock();
  if (_renderer) _renderer->GetPropertyBlock(_propertyBlock);
}

// --- Each frame ------------------------------------------------------------------------------

void Mob::Update() {
  if (_isDead || _match->currentGameState != GameManager::GameState::Gameplay) return;
  // Must run before FindTarget: the range test there does not look at death, so a dead target
  // nearby would otherwise be kept. Once dropped, it can be replaced in the same frame.
  if (Character* target = _currentTarget.Get(); target && target->IsDead()) _currentTarget.Reset();
  FindTarget();
  // A forced direction suspends the state's behaviour, but the target search above has already run
  // and may have changed the state.
  if (_isForcedDirection) return;
  switch (currentState) {
    case State::Idle: {
      MobData* data = _mobData.Get();
      if (data && data->patrolRange > 0.0f && !_currentTarget) {
        PatrolState();
      } else {
        PlayIdleAnimation();
      }
      break;
    }
    case State::Chasing: ChasingState(); break;
    case State::Attacking: AttackingState(); break;
    case State::Returning: ReturningState(); break;
  }
}

void Mob::LateUpdate() { FaceMovement(); }

void Mob::FaceMovement() {
  if (_isDead || _isForcedDirection || !_agent || !_agent->enabled()) return;
  if (_match->currentGameState != GameManager::GameState::Gameplay) return;
  // Attacking turns on its own; a mob back home turns to its home orientation (a tween).
  MobData* data = _mobData.Get();
  const bool patrolling = currentState == State::Idle && _hasPatrolTarget && data && data->patrolRange > 0.0f;
  if (currentState != State::Chasing && currentState != State::Returning && !patrolling) return;
  glm::vec3 v = _agent->velocity();
  v.y = 0.0f;
  // Below this speed the velocity gives no dependable heading, so the mob keeps the way it faces.
  if (glm::length(v) < 0.2f) return;
  const glm::quat from = transform().rotation();
  const glm::quat to = LookAlong(v);
  const float angle = glm::degrees(glm::angle(glm::normalize(glm::inverse(from) * to)));
  const float step = kWalkTurnSpeed * time().deltaTime();
  // Turns the fixed step into a slerp fraction, for a constant turning rate. With a frame of 0.02
  // s the step is 7.2 degrees: 90 degrees to go gives t = 0.08, while 5 degrees is clamped to 1
  // and finishes the turn. The angle test avoids dividing by zero.
  const float t = angle > 1e-3f ? std::min(1.0f, step / angle) : 1.0f;
  transform().SetRotation(glm::slerp(from, to, t));
}

// Measures from the mob itself or, with `useAttackPosition`, from where it stood when it picked
// the target; the latter is the leash of a chase. The limit itself is still in range; a missing
// target or missing data is not.
bool Mob::IsTargetInReturnRange(bool useAttackPosition) const {
  Character* target = _currentTarget.Get();
  MobData* data = _mobData.Get();
  if (!target || !data) return false;
  const glm::vec3 from = useAttackPosition ? _attackPosition : transform().position();
  return glm::distance(from, target->transform().position()) <= data->returnRange;
}

Character* Mob::ClosestTargetInRange() {
  MobData* data = _mobData.Get();
  if (!data) return nullptr;
  const float returnRange = data->returnRange;
  const float detectionRange = data->detectionRange;
  // The grid may skip whatever lies beyond the tighter range (a NaN range refuses nothing).
  float reach = std::numeric_limits<float>::infinity();
  if (!std::isnan(returnRange)) reach = std::min(reach, returnRange);
  if (!std::isnan(detectionRange)) reach = std::min(reach, detectionRange);
  // Both ranges are tested again on the exact distance, written as !(d > range) so that a NaN
  // range lets everyone pass. With a return range of 15 and a detection range of 10, the reach is
  // 10.
  return scene().GetSystem<ProximityIndex<Character>>().Nearest(
      _match->characters, transform().position(), reach, [&](Character& c, float d) {
        return !c.IsDead() && !(d > returnRange) && !(d > detectionRange) && c.gameObject().activeInHierarchy();
      });
}

void Mob::FindTarget() {
  if (currentState == State::Returning) return;  // a returning mob looks for nobody
  // A held target is not compared with closer ones; the search below runs only once it is gone or
  // beyond the return range.
  if (_currentTarget && IsTargetInReturnRange(false)) return;  // it sticks to its target
  if (!_mobData) return;
  const glm::vec3 self = transform().position();
  Character* picked = ClosestTargetInRange();
  if (picked) {
    // Also a switch of target while chasing or attacking: the leash restarts here.
    _currentTarget = engine::Ref<Character>(picked);
    _attackPosition = self;
    // Does nothing when the mob is already chasing, so a switch of target in mid-chase moves the
    // leash but logs no state change.
    SetState(State::Chasing, picked);
  } else if (currentState != State::Idle) {
    _currentTarget.Reset();
    SetState(State::Returning);
  }
}

void Mob::PatrolState() {
  // Keeps walking until within 0.5 m of the point, then falls through to draw the next one.
  if (_hasPatrolTarget && glm::distance(transform().position(), _patrolTarget) >= 0.5f) {
    SetDestination(_patrolTarget);
    PlayMoveAnimation();
    return;
  }
  _patrolTarget = GetRandomPatrolPosition();
  _hasPatrolTarget = true;
  SetDestination(_patrolTarget);
  PlayMoveAnimation();
}

glm::vec3 Mob::GetRandomPatrolPosition() {
  MobData* data = _mobData.Get();
  const float range = data ? data->patrolRange : 0.0f;
  const glm::vec2 c = random().insideUnitCircle();
  // Scales a random point of the unit circle by the range, at spawn height. Spawn (10, 0, 5),
  // range 4 and c = (0.5, -0.25) give (12, 0, 4), which is then looked up on the navigation mesh
  // within 2 m.
  const glm::vec3 point(_spawnPosition.x + c.x * range, _spawnPosition.y, _spawnPosition.z + c.y * range);
  if (auto* nav = scene().FindSystem<engine::NavigationSystem>()) {
    if (auto hit = nav->SamplePosition(point, 2.0f)) return *hit;
  }
  return transform().position();  // the next frame draws again: the mob stands on this point
}

void Mob::ChasingState() {
  PlayMoveAnimation();
  Character* target = _currentTarget.Get();
  // The leash is checked before the attack range: a target too far from where the chase began is
  // given up even when the mob stands right beside it.
  if (!target || !IsTargetInReturnRange(true)) {
    SetState(State::Returning);
    return;
  }
  MobData* data = _mobData.Get();
  const glm::vec3 self = transform().position();
  if (data && glm::distance(self, target->transform().position()) <= data->attackRange) {
    SetDestination(self);  // stop where it stands
    SetState(State::Attacking, target);
    return;
  }
  SetDestination(target->transform().position());
}

void Mob::AttackingState() {
  engine::Animator* anim = _animator.Get();
  const engine::AnimatorStateInfo info = anim ? anim->GetCurrentAnimatorStateInfo(0) : engine::AnimatorStateInfo{};
  Character* target = _currentTarget.Get();
  // While the swing plays, the range is not checked, so a target stepping back does not cut it
  // short. A target that dies does, because Update drops it and FindTarget then changes the state.
  if (info.IsName("Attack") && info.normalizedTime < 1.0f) {
    // The attack plays to its end; meanwhile the mob keeps turning towards its target.
    if (target) {
      glm::vec3 v = target->transform().position() - transform().position();
      v.y = 0.0f;
      if (glm::length(v) >= 0.00001f) {
        // Covers a share of the remaining angle each frame, so the turn eases out: 0.02 s gives a
        // fifth, and 0.1 s or more faces the target at once.
        const float t = std::min(1.0f, time().deltaTime() * 10.0f);
        transform().SetRotation(glm::slerp(transform().rotation(), LookAlong(v), t));
      }
    }
    return;
  }
  MobData* data = _mobData.Get();
  const float reach = data ? data->attackRange : 0.0f;
  if (!target || glm::distance(transform().position(), target->transform().position()) > reach) {
    SetState(State::Chasing, target);
    return;
  }
  // Reached when no swing is in progress and the target is in range; starting at time 0 makes each
  // attack play in full.
  if (anim) anim->Play("Attack", 0, 0.0f);
}

// Walks home while healing in ticks. FindTarget ignores everyone in this state, so the mob cannot
// be drawn away again until it arrives and becomes idle.
void Mob::ReturningState() {
  if (!_isHealing) {
    _isHealing = true;
    _healTimer = 0.0f;
  }
  SetDestination(_spawnPosition);
  if (glm::distance(transform().position(), _spawnPosition) < 1.5f) {
    _currentTarget.Reset();
    // The tween holds a handle instead of `this` and checks it on each call, as it runs on for 0.2
    // s after this method returns.
    engine::Ref<engine::Transform> self(&transform());
    scene()
        .tweens()
        .To([self] { return self ? self->rotation() : glm::quat(1, 0, 0, 0); },
            [self](const glm::quat& q) {
              if (self) self->SetRotation(q);
            },
            engine::QuatFromEuler(_spawnRotation), 0.2f)
        .SetLink(lifeToken());
    SetState(State::Idle);
    _isHealing = false;
    _attackPosition = _spawnPosition;
  } else if (_isHealing) {
    _healTimer += time().deltaTime();
    // At most one heal per frame, and the time beyond 0.1 s is dropped: with frames of 0.03 s, a
    // heal comes on every fourth frame, at 0.12 s.
    if (_healTimer >= 0.1f) {
      _healthData.Heal(healRate);
      _healTimer = 0.0f;
    }
  }
  PlayMoveAnimation();
}

void Mob::PlayIdleAnimation() {
  if (_animator) _animator->Play("Idle");
}

void Mob::PlayMoveAnimation() {
  if (_animator) _animator->Play("Move");
}

}  // namespace game
