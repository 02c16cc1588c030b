#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/anim/HumanBone.h"
#include "engine/anim/Skeleton.h"
#include "engine/core/Component.h"

namespace engine {

/// What a layer of an animator plays right now.
struct AnimatorStateInfo {
  int nameHash = 0;              ///< Id of the state's name; 0 when nothing plays.
  float normalizedTime = 0.0f;   ///< Passes played: grows past 1 for looping states, stops at 1 otherwise.
  float length = 0.0f;           ///< Seconds of one pass at speed 1.
  float speed = 0.0f;            ///< The state's own speed.
  float speedMultiplier = 1.0f;  ///< Value of the state's speed parameter (1 without one).
  bool loop = false;

  /// True when the state playing is called `name`.
  [[nodiscard]] bool IsName(std::string_view name) const { return nameHash != 0 && nameHash == AnimatorNameHash(name); }
};

/// Plays a shared AnimatorController on one object: the current state of each layer, the
/// parameter values, event listeners and the rig the pose functions move. The scene's
/// AnimationSystem advances every animator once per frame after Update, routines and tweens,
/// with the scaled frame time; a disabled animator (or one on an inactive object) holds still.
class Animator : public Component {
 public:
  /// Stable 32-bit id of a name (FNV-1a), the same on every run.
  static int StringToHash(std::string_view name) { return AnimatorNameHash(name); }

  /// Playback rate of the whole animator; negative values are treated as 0.
  float speed = 1.0f;

  /// Uses `controller` from now on: parameters back to their defaults, triggers cleared, each
  /// layer at the start of its default state. nullptr leaves the animator idle.
  void SetController(std::shared_ptr<const AnimatorController> controller);
  /// The controller in use, or nullptr.
  [[nodiscard]] const std::shared_ptr<const AnimatorController>& controller() const { return _controller; }

  /// The rig the pose functions move (bones built by BuildHumanoid / BuildCreature).
  void SetSkeleton(Skeleton skeleton) {
    _skeleton = std::move(skeleton);
    for (LayerPlayback& layer : _layers) layer.posedHeld = false;  // a new rig is posed afresh
  }
  /// The rig set with SetSkeleton (empty until then).
  [[nodiscard]] const Skeleton& skeleton() const { return _skeleton; }
  /// A humanoid bone's transform; nullptr without a humanoid rig or once the bone is destroyed.
  [[nodiscard]] Transform* GetBoneTransform(HumanBone bone) const { return _skeleton.GetBone(bone); }

  /// Sets a trigger; it stays set until a transition uses it or ResetTrigger. Unknown ids are
  /// logged once per id and ignored.
  void SetTrigger(int id);
  void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name)); }
  /// Clears a trigger so no transition uses it.
  void ResetTrigger(int id);
  void ResetTrigger(std::string_view name) { ResetTrigger(StringToHash(name)); }
  /// True while the trigger is set.
  [[nodiscard]] bool IsTriggerSet(int id) const;
  [[nodiscard]] bool IsTriggerSet(std::string_view name) const { return IsTriggerSet(StringToHash(name)); }
  /// Sets a float parameter; unknown ids are logged once per id and ignored.
  void SetFloat(int id, float value);
  void SetFloat(std::string_view name, float value) { SetFloat(StringToHash(name), value); }
  /// A float parameter's value; 0 for unknown ids.
  [[nodiscard]] float GetFloat(int id) const;
  [[nodiscard]] float GetFloat(std::string_view name) const { return GetFloat(StringToHash(name)); }

  /// Switches `layer` to the named state at once. Without `normalizedTime` (NaN) a state that
  /// already plays keeps playing undisturbed and another starts at 0; with one, the state
  /// (even the one playing) jumps there (clamped to 0..1 for states that do not loop).
  /// Unknown states or layers are logged and ignored.
  void Play(std::string_view stateName, int layer = 0, float normalizedTime = std::numeric_limits<float>::quiet_NaN()) {
    Play(StringToHash(stateName), layer, normalizedTime);
  }
  /// Play by the state's name id (see StringToHash).
  void Play(int stateHash, int layer = 0, float normalizedTime = std::numeric_limits<float>::quiet_NaN());

  /// What `layer` plays; an empty info (nameHash 0) without a controller or for a bad layer.
  [[nodiscard]] AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer = 0) const;
  /// Layers of the controller in use (0 without one).
  [[nodiscard]] int layerCount() const;

  /// Calls `listener` each time playback crosses an event with this name (or callback id), once
  /// per crossing, after the animator's update; returns an id for RemoveEventListener.
  int AddEventListener(std::string_view eventName, std::function<void()> listener) {
    return AddEventListener(StringToHash(eventName), std::move(listener));
  }
  /// Listens to events by callback id (an event's name id unless it was given its own).
  int AddEventListener(int callbackId, std::function<void()> listener);
  /// Removes a listener; unknown ids are ignored. Safe inside a listener.
  void RemoveEventListener(int listenerId);

  /// Moves playback on by `deltaTime` game seconds (× speed): transitions, events in the order
  /// crossed, then each layer's pose function, then the event listeners. Does nothing while
  /// disabled or inactive, or when called again from inside a listener or pose function.
  void Advance(float deltaTime);

  /// Joins the scene's AnimationSystem (even while disabled, so enabling keeps its place).
  void Awake() override;
  /// Leaves the AnimationSystem.
  void OnDestroy() override;

 private:
  struct LayerPlayback {
    int state = -1;
    double time = 0.0;            // normalised, counted from entering the state
    bool eventsFromStart = true;  // events exactly at the entry time still count as crossed
    // The last pose: its state and time, and whether the rig was left untouched since
    // (rigWrites, the bones' write counts added up after it, counted once the time held).
    int posedState = -1;
    float posedTime = 0.0f;
    bool posedHeld = false;
    std::uint64_t rigWrites = 0;
  };

  /// Runs the pose of `layer`'s state unless it would put every bone where it already is.
  void Pose(LayerPlayback& playback, const AnimatorState& state, float poseSeconds);
  /// The rig's bones' write counts added up: unchanged, no bone was written in between.
  [[nodiscard]] std::uint64_t RigWrites() const;
  struct Listener {
    int id;
    int callbackId;
    std::function<void()> fn;
  };

  void AdvanceLayer(int layerIndex, double seconds, std::vector<int>& fired, double& poseSeconds);
  void Enter(LayerPlayback& playback, int state, double time);
  [[nodiscard]] bool TransitionReady(const AnimatorTransition& t, const LayerPlayback& playback) const;
  [[nodiscard]] float SpeedMultiplier(const AnimatorState& state) const;
  void CollectEvents(const AnimatorState& state, double from, double to, bool inclusiveFrom,
                     std::vector<int>& fired) const;
  [[nodiscard]] int ParameterIndex(int id, AnimatorParameter::Type type, bool warn) const;

  std::shared_ptr<const AnimatorController> _controller;
  Skeleton _skeleton;
  std::vector<LayerPlayback> _layers;
  std::vector<float> _values;  // per parameter: float value, or 1/0 for a trigger set/clear
  std::vector<Listener> _listeners;
  mutable std::vector<int> _warnedIds;
  int _nextListenerId = 1;
  bool _advancing = false;
  // Scratch of Advance (which never nests), kept so a frame allocates nothing.
  std::vector<int> _fired;
  std::vector<double> _poseSeconds;
  std::vector<int> _listenerIds;
};

}  // namespace engine
