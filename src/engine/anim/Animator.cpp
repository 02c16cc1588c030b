/*
 * Plays a controller's state machine on a rig: each layer holds one current state and a time in
 * lengths of that state, so 1.0 is one full pass. Setters such as SetTrigger and Play only change
 * stored values or the playback position; the animation system then calls Advance once per frame.
 * Advance moves every layer first, taking transitions and collecting crossed events, then poses
 * the layers in index order, and calls the listeners last, so they see finished layers. Parameter
 * values are shared by the layers, and a transition clears its trigger when taken, so a lower
 * layer can use one up before a higher layer looks.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/anim/AnimationSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SameBits.h"
#include "engine/core/Scene.h"

namespace engine {
namespace {

// Bounds the work one update may do: chains of transitions (a state left at its exit time
// into one that leaves at once) and events of a state repeating many times within a frame.
constexpr int kMaxTransitionsPerUpdate = 8;
constexpr double kMaxLoopsPerUpdate = 1000.0;

}  // namespace

void Animator::Awake() { scene().GetSystem<AnimationSystem>().Register(*this); }

void Animator::OnDestroy() {
  // The system is looked up and may be absent here, unlike in Awake; without one there is nothing
  // to leave.
  if (auto* system = scene().FindSystem<AnimationSystem>()) system->Unregister(*this);
}

// Restarts everything the controller drives, even when the same one is set again: parameters
// return to their defaults and layers to their default states. Listeners stay, as they belong to
// the animator.
void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
  _controller = std::move(controller);
  _layers.clear();
  _values.clear();
  if (!_controller) return;
  for (const AnimatorParameter& p : _controller->parameters()) {
    // Values lie in the order of the controller's parameters, so an index from ParameterIndex or a
    // transition's trigger fits both. Triggers start unset, as 0.
    _values.push_back(p.type == AnimatorParameter::Type::Float ? p.defaultFloat : 0.0f);
  }
  for (int i = 0; i < _controller->layerCount(); ++i) {
    const AnimatorLayer& layer = _controller->layer(i);
    LayerPlayback playback;
    if (!layer.states.empty())
      playback.state = std::clamp(layer.defaultState, 0, static_cast<int>(layer.states.size()) - 1);
    _layers.push_back(playback);
  }
}

// A parameter of the right id but the wrong type counts as missing. Each id is warned about once
// in the animator's life, even across controllers, so a call made every frame does not flood the
// log.
int Animator::ParameterIndex(int id, AnimatorParameter::Type type, bool warn) const {
  const int index = _controller ? _controller->FindParameter(id) : -1;
  if (index >= 0 && _controller->parameters()[static_cast<std::size_t>(index)].type == type) return index;
  if (warn && std::find(_warnedIds.begin(), _warnedIds.end(), id) == _warnedIds.end()) {
    _warnedIds.push_back(id);
    Log::Warning(std::string("Animator: no ") + (type == AnimatorParameter::Type::Float ? "float" : "trigger") +
                     " parameter with id " + std::to_string(id),
                 &gameObject());
  }
  return -1;
}

void Animator::SetTrigger(int id) {
  const int i = ParameterIndex(id, AnimatorParameter::Type::Trigger, true);
  if (i >= 0) _values[static_cast<std::size_t>(i)] = 1.0f;
}

void Animator::ResetTrigger(int id) {
  const int i = ParameterIndex(id, AnimatorParameter::Type::Trigger, true);
  if (i >= 0) _values[static_cast<std::size_t>(i)] = 0.0f;
}

// Asks without a warning, so an unknown trigger just reads as unset.
bool Animator::IsTriggerSet(int id) const {
  const int i = ParameterIndex(id, AnimatorParameter::Type::Trigger, false);
  return i >= 0 && _values[static_cast<std::size_t>(i)] != 0.0f;
}

void Animator::SetFloat(int id, float value) {
  const int i = ParameterIndex(id, AnimatorParameter::Type::Float, true);
  if (i >= 0) _values[static_cast<std::size_t>(i)] = value;
}

float Animator::GetFloat(int id) const {
  const int i = ParameterIndex(id, AnimatorParameter::Type::Float, false);
  return i >= 0 ? _values[static_cast<std::size_t>(i)] : 0.0f;
}

void Animator::Enter(LayerPlayback& playback, int state, double time) {
  playback.state = state;
  playback.time = time;
  // Makes the next stretch include its own start; otherwise an event placed exactly at the entry
  // time, such as one at 0, would never fire.
  playback.eventsFromStart = true;
}

void Animator::Play(int stateHash, int layer, float normalizedTime) {
  if (!_controller || layer < 0 || layer >= static_cast<int>(_layers.size())) {
    Log::Warning("Animator: Play on missing layer " + std::to_string(layer), &gameObject());
    return;
  }
  const int state = _controller->FindState(layer, stateHash);
  if (state < 0) {
    Log::Warning("Animator: Play of a missing state (id " + std::to_string(stateHash) + ")", &gameObject());
    return;
  }
  LayerPlayback& playback = _layers[static_cast<std::size_t>(layer)];
  // NaN means no time was given: a state already playing carries on undisturbed, and another one
  // starts from 0. Any real number, 0 included, restarts even the current state.
  if (std::isnan(normalizedTime)) {
    if (playback.state != state) Enter(playback, state, 0.0);
    return;
  }
  const AnimatorState& s = _controller->layer(layer).states[static_cast<std::size_t>(state)];
  double t = std::isfinite(normalizedTime) ? std::max(0.0, static_cast<double>(normalizedTime)) : 0.0;
  // A looping state may start beyond 1, where 2.5 is halfway through its third pass; one that does
  // not loop is held to its end.
  if (!s.loop()) t = std::min(t, 1.0);
  Enter(playback, state, t);
}

int Animator::layerCount() const { return static_cast<int>(_layers.size()); }

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
  AnimatorStateInfo info;
  if (!_controller || layer < 0 || layer >= static_cast<int>(_layers.size())) return info;
  const LayerPlayback& playback = _layers[static_cast<std::size_t>(layer)];
  if (playback.state < 0) return info;
  const AnimatorState& s = _controller->layer(layer).states[static_cast<std::size_t>(playback.state)];
  info.nameHash = s.nameHash();
  info.normalizedTime = static_cast<float>(playback.time);
  info.length = s.length();
  info.speed = s.speed();
  info.speedMultiplier = SpeedMultiplier(s);
  info.loop = s.loop();
  return info;
}

int Animator::AddEventListener(int callbackId, std::function<void()> listener) {
  // Ids count up and are not handed out again after a removal, so an id noted during dispatch
  // cannot come to mean another listener.
  const int id = _nextListenerId++;
  _listeners.push_back(Listener{id, callbackId, std::move(listener)});
  return id;
}

void Animator::RemoveEventListener(int listenerId) {
  std::erase_if(_listeners, [listenerId](const Listener& l) { return l.id == listenerId; });
}

float Animator::SpeedMultiplier(const AnimatorState& state) const {
  if (state.speedParameterHash() == 0) return 1.0f;
  // A speed parameter the controller lacks reads as 0, which freezes the state instead of playing
  // it at normal speed.
  return GetFloat(state.speedParameterHash());
}

bool Animator::TransitionReady(const AnimatorTransition& t, const LayerPlayback& playback) const {
  if (t.from != AnimatorTransition::kAnyState && t.from != playback.state) return false;
  if (t.from == AnimatorTransition::kAnyState && t.to == playback.state && !t.canTransitionToSelf) return false;
  if (t.trigger >= 0 && _values[static_cast<std::size_t>(t.trigger)] == 0.0f) return false;
  // Time runs on through the passes of a loop, so an exit time of 0.5 is already met at 3.2 and
  // the state leaves at once.
  if (t.exitTime && playback.time < static_cast<double>(*t.exitTime)) return false;
  return true;
}

void Animator::CollectEvents(const AnimatorState& state, double from, double to, bool inclusiveFrom,
                             std::vector<int>& fired) const {
  const auto& events = state.events();
  if (events.empty() || to < from) return;
  // The start is left out and the end kept, so stretches that meet at one time fire an event there
  // once, not twice.
  auto crossed = [&](double at) { return (at > from || (inclusiveFrom && at == from)) && at <= to; };
  if (!state.loop()) {
    for (const AnimatorEvent& e : events) {
      if (crossed(e.normalizedTime)) fired.push_back(e.callbackId);
    }
    return;
  }
  // Every pass the range touches, in order: an event fires once per pass it is crossed in.
  const double firstPass = std::floor(from);
  // Going from 0.9 to 2.1 touches passes 0, 1 and 2: an event at 0.95 fires at 0.95 and 1.95, one
  // at 0.5 only at 1.5. Passes beyond the cap lose their events, though the playback time still
  // moves the whole way.
  const double lastPass = std::min(std::floor(to), firstPass + kMaxLoopsPerUpdate);
  for (double pass = firstPass; pass <= lastPass; pass += 1.0) {
    for (const AnimatorEvent& e : events) {
      if (crossed(pass + e.normalizedTime)) fired.push_back(e.callbackId);
    }
  }
}

// Spends the update's seconds in stretches, each ending at an exit time or when the seconds run
// out. poseSeconds comes back as the part spent in the state the layer ends in, so a pose is not
// given time that belonged to the state before.
void Animator::AdvanceLayer(int layerIndex, double seconds, std::vector<int>& fired, double& poseSeconds) {
  const AnimatorLayer& layer = _controller->layer(layerIndex);
  LayerPlayback& playback = _layers[static_cast<std::size_t>(layerIndex)];
  poseSeconds = seconds;
  if (playback.state < 0) return;
  double remaining = seconds;

  auto take = [&](const AnimatorTransition& t) {
    if (t.trigger >= 0) _values[static_cast<std::size_t>(t.trigger)] = 0.0f;
    Enter(playback, t.to, 0.0);
    poseSeconds = remaining;
  };

  static const std::vector<int> kNone;
  auto leaving = [&layer](int state) -> const std::vector<int>& {
    return static_cast<std::size_t>(state) < layer.transitionsFrom.size()
               ? layer.transitionsFrom[static_cast<std::size_t>(state)]
               : kNone;
  };

  for (int hops = 0; hops <= kMaxTransitionsPerUpdate; ++hops) {
    // Any-state transitions first, then the current state's, each in the order added.
    const AnimatorTransition* ready = nullptr;
    for (int i : layer.anyStateTransitions) {
      const AnimatorTransition& t = layer.transitions[static_cast<std::size_t>(i)];
      if (TransitionReady(t, playback)) {
        ready = &t;
        break;
      }
    }
    if (!ready) {
      for (int i : leaving(playback.state)) {
        const AnimatorTransition& t = layer.transitions[static_cast<std::size_t>(i)];
        if (TransitionReady(t, playback)) {
          ready = &t;
          break;
        }
      }
    }
    if (ready) {
      // Nothing is consumed here: the trigger stays set and the time stays put, so the same
      // transition is still ready at the next update.
      if (hops == kMaxTransitionsPerUpdate) return;  // a transition loop: carry on next update
      take(*ready);
      continue;
    }

    const AnimatorState& state = layer.states[static_cast<std::size_t>(playback.state)];
    const double rate = static_cast<double>(state.speed()) * std::max(0.0f, SpeedMultiplier(state)) /
                        static_cast<double>(state.length());
    // Checked after the ready transitions, so a trigger still changes the state in an update of no
    // time or from a frozen state.
    if (remaining <= 0.0 || rate <= 0.0) return;
    double end = playback.time + rate * remaining;
    if (!state.loop()) end = std::min(end, 1.0);
    if (end <= playback.time) return;  // a finished state that does not loop holds its last pose

    // The earliest exit time this stretch reaches, among transitions whose trigger is set.
    const AnimatorTransition* exit = nullptr;
    for (int i : leaving(playback.state)) {
      const AnimatorTransition& t = layer.transitions[static_cast<std::size_t>(i)];
      if (!t.exitTime) continue;
      if (t.trigger >= 0 && _values[static_cast<std::size_t>(t.trigger)] == 0.0f) continue;
      const double at = *t.exitTime;
      if (at > playback.time && at <= end && (!exit || at < static_cast<double>(*exit->exitTime))) exit = &t;
    }
    const double stop = exit ? static_cast<double>(*exit->exitTime) : end;
    CollectEvents(state, playback.time, stop, playback.eventsFromStart, fired);
    playback.eventsFromStart = false;
    // With a length of 2 s at speed 1 the rate is 0.5 per second. From 0.4 with 0.5 s to spend the
    // end is 0.65; an exit at 0.5 uses 0.2 s and leaves 0.3 s for the next state.
    remaining = exit ? std::max(0.0, remaining - (stop - playback.time) / rate) : 0.0;
    playback.time = stop;
    if (!exit) return;
    if (hops == kMaxTransitionsPerUpdate) return;
    take(*exit);
  }
}

// Skips the pose function once a held pose is known to be intact. The first update at a new time
// poses, the second at that time poses again and notes the rig's write count, and later ones
// return early while the count matches. Only states whose pose depends on normalized time alone
// qualify, since others may change while the time stands still.
void Animator::Pose(LayerPlayback& playback, const AnimatorState& state, float poseSeconds) {
  const float time = static_cast<float>(playback.time);
  const bool same = playback.posedState == playback.state && SameBits(time, playback.posedTime);
  if (state.poseInputs() == PoseInputs::NormalizedTime && same && playback.posedHeld &&
      playback.rigWrites == RigWrites()) {
    return;  // the same pose again, onto bones nobody moved since
  }
  state.pose()(*this, time, poseSeconds);
  // Counting the rig costs a walk over its bones: only worth it once the time stands still.
  playback.posedHeld = same && state.poseInputs() == PoseInputs::NormalizedTime;
  // Counted after posing, so the pose's own writes are included and only later ones show up as a
  // difference.
  if (playback.posedHeld) playback.rigWrites = RigWrites();
  playback.posedState = playback.state;
  playback.posedTime = time;
}

std::uint64_t Animator::RigWrites() const {
  std::uint64_t writes = 0;
  for (const SkeletonBone& bone : _skeleton.bones()) {
    if (const Transform* t = bone.transform.Get()) writes += t->writeCount();
  }
  return writes;
}

void Animator::Advance(float deltaTime) {
  // The guard keeps a pose function or listener that calls Advance from overwriting the scratch
  // vectors still being walked here.
  if (_advancing || !_controller || !isActiveAndEnabled()) return;
  _advancing = true;
  // A negative or non-finite speed stands still; playback does not run backwards.
  const float playSpeed = std::isfinite(speed) ? std::max(0.0f, speed) : 0.0f;
  const double seconds =
      std::isfinite(deltaTime) && deltaTime > 0.0f ? static_cast<double>(deltaTime) * playSpeed : 0.0;

  std::vector<int>& fired = _fired;
  std::vector<double>& poseSeconds = _poseSeconds;
  fired.clear();
  poseSeconds.assign(_layers.size(), 0.0);
  for (std::size_t i = 0; i < _layers.size(); ++i) AdvanceLayer(static_cast<int>(i), seconds, fired, poseSeconds[i]);

  for (std::size_t i = 0; i < _layers.size(); ++i) {
    LayerPlayback& playback = _layers[i];
    if (playback.state < 0) continue;
    const AnimatorState& s = _controller->layer(static_cast<int>(i)).states[static_cast<std::size_t>(playback.state)];
    if (s.pose()) Pose(playback, s, static_cast<float>(poseSeconds[i]));
  }

  for (int callbackId : fired) {
    // Listeners added while dispatching wait for the next crossing; removed ones are skipped.
    std::vector<int>& ids = _listenerIds;
    ids.clear();
    for (const Listener& l : _listeners) {
      if (l.callbackId == callbackId) ids.push_back(l.id);
    }
    for (int id : ids) {
      // Looked up afresh by id each time, because an earlier listener may have removed this one or
      // moved the vector's storage.
      auto it = std::find_if(_listeners.begin(), _listeners.end(), [id](const Listener& l) { return l.id == id; });
      if (it == _listeners.end()) continue;
      std::function<void()> fn = it->fn;  // the listener may remove itself while running
      if (fn) fn();
    }
  }
  _advancing = false;
}

}  // namespace engine
