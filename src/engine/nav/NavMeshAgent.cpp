/*
 * Ties a scene object to an agent in the navigation crowd, with the crowd deciding where the
 * object stands. Enabling registers the component and joins the crowd; a bake later joins
 * registered agents that still have no id. In each system update SyncFromTransform passes speed
 * changes and teleports to the crowd, the crowd steps, and WriteToTransform copies the result
 * back. Outside the crowd, commands do nothing or return false, and queries fall back to the
 * transform or to zero.
 */
#include "engine/nav/NavMeshAgent.h"

#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/physics/Rigidbody.h"

namespace engine {
namespace {
// Physics nudges an agent's body between frames; a jump larger than this is a teleport.
constexpr float kTeleportDistance = 0.75f;
}  // namespace

NavCrowd* NavMeshAgent::Crowd() const {
  auto* nav = scene().FindSystem<NavigationSystem>();
  return nav ? nav->crowd() : nullptr;
}

// Registering comes first, so an agent that cannot join yet is still found by the next successful
// bake.
void NavMeshAgent::OnEnable() {
  scene().GetSystem<NavigationSystem>().Register(*this);
  Join();
}

void NavMeshAgent::OnDisable() {
  Leave();
  if (auto* nav = scene().FindSystem<NavigationSystem>()) nav->Unregister(*this);
}

void NavMeshAgent::Join() {
  NavCrowd* crowd = Crowd();
  // An agent that already holds an id stops here, so it cannot take a second place in the crowd.
  if (!crowd || _id.valid()) return;
  NavAgentParams p;
  p.radius = radius;
  p.height = height;
  p.speed = speed;
  p.acceleration = acceleration;
  p.stoppingDistance = stoppingDistance;
  _id = crowd->AddAgent(transform().position(), p);
  // An invalid id alone may just mean there is no mesh nearby, so the crowd grows only when it is
  // also full, for example from 100 places to 200.
  if (!_id.valid() && crowd->agentCount() >= crowd->capacity()) {
    // More agents than the crowd was sized for: twice the room, every agent kept.
    const int room = crowd->capacity() * 2;
    if (crowd->Grow(room)) {
      Log::Info(fmt::format("Navigation crowd grown to {} agents", room));
      _id = crowd->AddAgent(transform().position(), p);
    }
  }
  if (!_id.valid()) {
    const glm::vec3 at = transform().position();
    Log::Warning(fmt::format("{} is not on the navigation mesh near ({:.1f}, {:.1f}, {:.1f}) ({} of {} agents in the crowd); "
                             "it does not navigate until enabled again",
                             gameObject().name(), at.x, at.y, at.z, crowd->agentCount(), crowd->capacity()),
                 &gameObject());
  }
  _appliedSpeed = speed;
  _stopped = false;
  if (_id.valid()) WriteToTransform();
}

void NavMeshAgent::Leave() {
  // Without this, SetDestinationIfMoved could compare a new target with one sent before the agent
  // left.
  _sent = false;
  if (NavCrowd* crowd = Crowd(); crowd && _id.valid()) crowd->RemoveAgent(_id);
  _id = {};
}

void NavMeshAgent::SyncFromTransform() {
  NavCrowd* crowd = Crowd();
  if (!crowd || !_id.valid()) return;
  if (speed != _appliedSpeed) {
    crowd->SetSpeed(_id, speed);
    _appliedSpeed = speed;
  }
  const glm::vec3 p = transform().position();
  // Measured from the last written position, not the crowd's. A body nudged 0.2 m stays below the
  // limit and is overwritten after the crowd step; one moved 3 m warps the agent there.
  if (glm::distance(p, _lastWritten) > kTeleportDistance) crowd->Warp(_id, p);
}

void NavMeshAgent::WriteToTransform() {
  NavCrowd* crowd = Crowd();
  if (!crowd || !_id.valid()) return;
  const glm::vec3 p = crowd->Position(_id);
  // Written even when unchanged: physics re-seats a dynamic body on every write, and the
  // game's outcomes depend on that to the last bit.
  transform().SetPosition(p);
  _lastWritten = p;
  if (!_body) _body = Ref<Rigidbody>(GetComponent<Rigidbody>());
  if (Rigidbody* body = _body.Get(); body && !body->isKinematic()) body->SetVelocity(crowd->Velocity(_id));
}

bool NavMeshAgent::SetDestination(const glm::vec3& target) {
  NavCrowd* crowd = Crowd();
  // A failed send also clears the flag, so the next SetDestinationIfMoved tries again.
  _sent = crowd && _id.valid() && crowd->SetDestination(_id, target);
  if (_sent) _sentTo = target;
  return _sent;
}

bool NavMeshAgent::SetDestinationIfMoved(const glm::vec3& target, float tolerance) {
  NavCrowd* crowd = Crowd();
  if (!crowd || !_id.valid()) return false;
  // Near the end of the way the point asked for counts exactly.
  constexpr float kFinalStretch = 4.0f;
  // With a tolerance of 0.5, a target that shifted 0.3 m keeps the old path while the agent is
  // more than 2 m from the point last sent; closer in, every call sends the exact target.
  if (_sent && crowd->HasPath(_id) && glm::distance(target, _sentTo) <= tolerance &&
      glm::distance(crowd->Position(_id), _sentTo) > tolerance * kFinalStretch)
    return true;
  return SetDestination(target);
}

glm::vec3 NavMeshAgent::destination() const {
  NavCrowd* crowd = Crowd();
  return crowd && _id.valid() ? crowd->Destination(_id) : transform().position();
}

void NavMeshAgent::SetStopped(bool stopped) {
  NavCrowd* crowd = Crowd();
  // Remembered even outside the crowd, but Join sets it back to false.
  _stopped = stopped;
  if (!crowd || !_id.valid()) return;
  if (stopped) {
    crowd->Stop(_id);
  } else {
    crowd->Resume(_id);
  }
}

void NavMeshAgent::ResetPath() {
  _sent = false;
  if (NavCrowd* crowd = Crowd(); crowd && _id.valid()) crowd->ResetPath(_id);
}

bool NavMeshAgent::Move(const glm::vec3& offset) {
  NavCrowd* crowd = Crowd();
  if (!crowd || !_id.valid() || !crowd->Move(_id, offset)) return false;
  // Writing at once keeps the object from lagging behind until the next system update.
  WriteToTransform();
  return true;
}

bool NavMeshAgent::Warp(const glm::vec3& target) {
  NavCrowd* crowd = Crowd();
  if (!crowd || !_id.valid() || !crowd->Warp(_id, target)) return false;
  WriteToTransform();
  return true;
}

bool NavMeshAgent::isOnNavMesh() const {
  NavCrowd* crowd = Crowd();
  return crowd && _id.valid() && crowd->IsOnMesh(_id);
}

bool NavMeshAgent::hasPath() const {
  NavCrowd* crowd = Crowd();
  return crowd && _id.valid() && crowd->HasPath(_id);
}

// Zero is also the answer outside the crowd, so it does not prove arrival by itself.
float NavMeshAgent::remainingDistance() const {
  NavCrowd* crowd = Crowd();
  return crowd && _id.valid() ? crowd->RemainingDistance(_id) : 0.0f;
}

glm::vec3 NavMeshAgent::position() const {
  NavCrowd* crowd = Crowd();
  return crowd && _id.valid() ? crowd->Position(_id) : transform().position();
}

glm::vec3 NavMeshAgent::velocity() const {
  NavCrowd* crowd = Crowd();
  return crowd && _id.valid() ? crowd->Velocity(_id) : glm::vec3(0.0f);
}

}  // namespace engine
