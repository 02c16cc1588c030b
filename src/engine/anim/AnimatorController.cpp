/*
 * Builds the definition that animators play: layers of states, the transitions between them and
 * the parameters that drive them. Names are looked up by hash, and transitions store the resulting
 * indices, so playback compares integers. States must be added before a default state or a
 * transition names them, while triggers are declared by the transitions that use them. A call with
 * a missing or clashing name is logged and leaves the stored data as it was.
 */
#include "engine/anim/AnimatorController.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "engine/core/Log.h"

namespace engine {

namespace {
// Animator divides by the state length, so it must stay above zero.
constexpr float kMinStateLength = 0.001f;
}  // namespace

// The hash is taken from _name, not from the argument, which has been moved from by then; this
// relies on _name being declared before _nameHash.
AnimatorState::AnimatorState(std::string name, float lengthSeconds, bool loop)
    : _name(std::move(name)),
      _nameHash(AnimatorNameHash(_name)),
      _length(std::isfinite(lengthSeconds) ? std::max(kMinStateLength, lengthSeconds) : 1.0f),
      _loop(loop) {}

AnimatorState& AnimatorState::SetSpeed(float speed) {
  _speed = (std::isfinite(speed) && speed > 0.0f) ? speed : 0.0f;
  return *this;
}

AnimatorState& AnimatorState::SetSpeedParameter(std::string_view parameterName) {
  _speedParameter = std::string(parameterName);
  _speedParameterHash = parameterName.empty() ? 0 : AnimatorNameHash(parameterName);
  return *this;
}

AnimatorState& AnimatorState::AddEvent(float normalizedTime, std::string name, int callbackId) {
  const float t = std::isfinite(normalizedTime) ? std::clamp(normalizedTime, 0.0f, 1.0f) : 0.0f;
  // Worked out before the name is moved into the event.
  const int id = callbackId != 0 ? callbackId : AnimatorNameHash(name);
  AnimatorEvent ev{t, std::move(name), id};
  // Insert after every event at the same time so equal times keep their order.
  auto at = std::upper_bound(_events.begin(), _events.end(), t,
                             [](float value, const AnimatorEvent& e) { return value < e.normalizedTime; });
  // The sorted order lets CollectEvents report the events of a pass in time order by a plain walk.
  _events.insert(at, std::move(ev));
  return *this;
}

// The inputs value is a promise by the caller that nothing here checks: with NormalizedTime,
// Animator::Pose may skip the call while the time holds.
AnimatorState& AnimatorState::SetPose(PoseFunction pose, PoseInputs inputs) {
  _pose = std::move(pose);
  _poseInputs = inputs;
  return *this;
}

AnimatorController::AnimatorController() { _layers.push_back(AnimatorLayer{"Base Layer", {}, {}, 0, {}, {}}); }

int AnimatorController::AddLayer(std::string name) {
  _layers.push_back(AnimatorLayer{std::move(name), {}, {}, 0, {}, {}});
  return static_cast<int>(_layers.size()) - 1;
}

const AnimatorLayer& AnimatorController::layer(int index) const {
  assert(index >= 0 && index < layerCount());
  return _layers[static_cast<std::size_t>(index)];
}

bool AnimatorController::ValidLayer(int layer, std::string_view what) const {
  if (layer >= 0 && layer < layerCount()) return true;
  Log::Error("Animator controller: " + std::string(what) + " on missing layer " + std::to_string(layer));
  return false;
}

AnimatorState& AnimatorController::AddState(std::string name, float lengthSeconds, bool loop, int layer) {
  if (!ValidLayer(layer, "state '" + name + "'")) {
    // Reset on each bad call, so setters chained onto the result act on a fresh spare state and on
    // no real one. The next bad call reuses the same object.
    _scratch = AnimatorState("", 1.0f, true);
    return _scratch;
  }
  AnimatorLayer& l = _layers[static_cast<std::size_t>(layer)];
  // Looked up by hash, so two different names with the same hash clash too. The existing state
  // keeps its length and looping, yet setters chained onto the result do change it.
  const int existing = FindState(layer, AnimatorNameHash(name));
  if (existing >= 0) {
    Log::Error("Animator controller: state '" + name + "' added twice (or its name's id is taken)");
    return l.states[static_cast<std::size_t>(existing)];
  }
  l.states.emplace_back(std::move(name), lengthSeconds, loop);
  return l.states.back();
}

bool AnimatorController::SetDefaultState(std::string_view name, int layer) {
  if (!ValidLayer(layer, "default state")) return false;
  const int index = FindState(layer, AnimatorNameHash(name));
  if (index < 0) {
    Log::Error("Animator controller: no state '" + std::string(name) + "' to start in");
    return false;
  }
  _layers[static_cast<std::size_t>(layer)].defaultState = index;
  return true;
}

int AnimatorController::FindState(int layer, int nameHash) const {
  if (layer < 0 || layer >= layerCount()) return -1;
  const auto& states = _layers[static_cast<std::size_t>(layer)].states;
  for (std::size_t i = 0; i < states.size(); ++i) {
    if (states[i].nameHash() == nameHash) return static_cast<int>(i);
  }
  return -1;
}

int AnimatorController::FindParameter(int nameHash) const {
  for (std::size_t i = 0; i < _parameters.size(); ++i) {
    if (_parameters[i].nameHash == nameHash) return static_cast<int>(i);
  }
  return -1;
}

int AnimatorController::AddFloat(std::string name, float defaultValue) {
  const int hash = AnimatorNameHash(name);
  const int existing = FindParameter(hash);
  if (existing >= 0) {
    if (_parameters[static_cast<std::size_t>(existing)].type == AnimatorParameter::Type::Float) return existing;
    Log::Error("Animator controller: '" + name + "' is already a trigger");
    return -1;
  }
  _parameters.push_back(AnimatorParameter{std::move(name), hash, AnimatorParameter::Type::Float, defaultValue});
  return static_cast<int>(_parameters.size()) - 1;
}

int AnimatorController::AddTrigger(std::string name) {
  const int hash = AnimatorNameHash(name);
  const int existing = FindParameter(hash);
  if (existing >= 0) {
    // Several transitions can name one trigger: the later ones get the index of the first
    // declaration.
    if (_parameters[static_cast<std::size_t>(existing)].type == AnimatorParameter::Type::Trigger) return existing;
    Log::Error("Animator controller: '" + name + "' is already a float");
    return -1;
  }
  _parameters.push_back(AnimatorParameter{std::move(name), hash, AnimatorParameter::Type::Trigger, 0.0f});
  return static_cast<int>(_parameters.size()) - 1;
}

bool AnimatorController::AddTransition(std::string_view from, std::string_view to, std::string_view trigger,
                                       std::optional<float> exitTime, int layer) {
  if (!ValidLayer(layer, "transition")) return false;
  const int fromIndex = FindState(layer, AnimatorNameHash(from));
  const int toIndex = FindState(layer, AnimatorNameHash(to));
  if (fromIndex < 0 || toIndex < 0) {
    Log::Error("Animator controller: transition " + std::string(from) + " -> " + std::string(to) +
               " names a missing state");
    return false;
  }
  // An exit time that is NaN, infinite or below 0 counts as none, so the transition is then
  // accepted only if it has a trigger.
  if (exitTime && !(std::isfinite(*exitTime) && *exitTime >= 0.0f)) exitTime.reset();
  if (trigger.empty() && !exitTime) {
    Log::Error("Animator controller: transition " + std::string(from) + " -> " + std::string(to) +
               " needs a trigger or an exit time");
    return false;
  }
  int triggerIndex = -1;
  if (!trigger.empty()) {
    // Declared only after both states were found, so a failed call adds no parameter. AddTrigger
    // itself logs a clash with a float.
    triggerIndex = AddTrigger(std::string(trigger));
    if (triggerIndex < 0) return false;
  }
  AnimatorLayer& l = _layers[static_cast<std::size_t>(layer)];
  l.transitions.push_back(AnimatorTransition{fromIndex, toIndex, triggerIndex, exitTime, false});
  // Grown just far enough: with one list present, a transition from state 3 makes it four, and
  // states 1 and 2 get empty lists.
  if (l.transitionsFrom.size() <= static_cast<std::size_t>(fromIndex)) l.transitionsFrom.resize(static_cast<std::size_t>(fromIndex) + 1);
  l.transitionsFrom[static_cast<std::size_t>(fromIndex)].push_back(static_cast<int>(l.transitions.size()) - 1);
  return true;
}

bool AnimatorController::AddAnyStateTransition(std::string_view to, std::string_view trigger, bool canTransitionToSelf,
                                               int layer) {
  if (!ValidLayer(layer, "transition")) return false;
  const int toIndex = FindState(layer, AnimatorNameHash(to));
  // Any-state transitions carry no exit time, so without a trigger one would be ready whenever
  // another state plays.
  if (toIndex < 0 || trigger.empty()) {
    Log::Error("Animator controller: any-state transition to '" + std::string(to) +
               "' needs an existing state and a trigger");
    return false;
  }
  const int triggerIndex = AddTrigger(std::string(trigger));
  if (triggerIndex < 0) return false;
  AnimatorLayer& l = _layers[static_cast<std::size_t>(layer)];
  l.transitions.push_back(
      AnimatorTransition{AnimatorTransition::kAnyState, toIndex, triggerIndex, std::nullopt, canTransitionToSelf});
  // Kept apart from transitionsFrom, as kAnyState is -1 and can't index it; Animator tries this
  // list first.
  l.anyStateTransitions.push_back(static_cast<int>(l.transitions.size()) - 1);
  return true;
}

}  // namespace engine
