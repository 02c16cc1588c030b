#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Animator;

/// The stable 32-bit id of a state, parameter or event name (FNV-1a over its bytes); the same
/// name gives the same id on every run and platform. Ids of 0 stand for "none" elsewhere.
constexpr int AnimatorNameHash(std::string_view name) {
  std::uint32_t h = 2166136261u;
  for (char c : name) {
    h ^= static_cast<std::uint8_t>(c);
    h *= 16777619u;
  }
  return static_cast<int>(h);
}

/// Procedural motion of one state: moves the animator's bones. `normalizedTime` is the state's
/// (grows past 1 while a looping state repeats), `deltaTime` the animator seconds the state
/// played this update (frame time × Animator::speed, 0 when nothing elapsed).
using PoseFunction = std::function<void(Animator& animator, float normalizedTime, float deltaTime)>;

/// What a pose function reads. `NormalizedTime`: only the normalised time and the rig's rest
/// pose (no delta time, parameters or current bone poses), and it moves nothing but the rig's
/// bones; such a pose is the same whenever the time is, so an animator holding a state at one
/// time (a finished fall, a freeze) leaves its bones as they are instead of posing them again.
enum class PoseInputs { Everything, NormalizedTime };

/// A named moment of a state. Listeners subscribe to `callbackId` (the name's hash unless
/// the event was given another id).
struct AnimatorEvent {
  float normalizedTime = 0.0f;  ///< 0..1 within one pass of the state.
  std::string name;
  int callbackId = 0;
};

/// One state of a layer: how long a pass lasts, whether it repeats, how fast it plays, its
/// events and the pose function that moves the bones while it plays.
class AnimatorState {
 public:
  /// A state of `lengthSeconds` per pass (raised to 0.001; 1 when not finite).
  AnimatorState(std::string name, float lengthSeconds, bool loop);

  /// The state's name and its id (AnimatorNameHash of the name).
  [[nodiscard]] const std::string& name() const { return _name; }
  [[nodiscard]] int nameHash() const { return _nameHash; }
  /// Seconds one pass takes at speed 1 (at least 0.001).
  [[nodiscard]] float length() const { return _length; }
  /// True when the state repeats; otherwise it stops at normalised time 1 and holds.
  [[nodiscard]] bool loop() const { return _loop; }
  /// Playback rate (≥ 0) before the speed parameter.
  [[nodiscard]] float speed() const { return _speed; }
  /// Hash of the float parameter multiplying the speed, or 0 for none.
  [[nodiscard]] int speedParameterHash() const { return _speedParameterHash; }
  [[nodiscard]] const std::string& speedParameter() const { return _speedParameter; }
  /// Sorted by normalised time; events at the same time keep the order they were added in.
  [[nodiscard]] const std::vector<AnimatorEvent>& events() const { return _events; }
  /// The procedural motion, or an empty function for none.
  [[nodiscard]] const PoseFunction& pose() const { return _pose; }
  /// What the pose function reads (Everything unless said otherwise).
  [[nodiscard]] PoseInputs poseInputs() const { return _poseInputs; }

  /// Playback rate; negative values are treated as 0 (the state holds still).
  AnimatorState& SetSpeed(float speed);
  /// Multiplies the speed by this float parameter every update (declare it on the controller).
  AnimatorState& SetSpeedParameter(std::string_view parameterName);
  /// Adds an event at `normalizedTime` (clamped to 0..1); `callbackId` 0 means the name's hash.
  AnimatorState& AddEvent(float normalizedTime, std::string name, int callbackId = 0);
  AnimatorState& SetPose(PoseFunction pose, PoseInputs inputs = PoseInputs::Everything);

 private:
  std::string _name;
  int _nameHash;
  float _length;
  bool _loop;
  float _speed = 1.0f;
  std::string _speedParameter;
  int _speedParameterHash = 0;
  std::vector<AnimatorEvent> _events;
  PoseFunction _pose;
  PoseInputs _poseInputs = PoseInputs::Everything;
};

/// A parameter animators keep a value of: a float (with its starting value) or a trigger
/// (set until a transition uses it up or it is reset).
struct AnimatorParameter {
  enum class Type { Float, Trigger };
  std::string name;
  int nameHash = 0;
  Type type = Type::Float;
  float defaultFloat = 0.0f;
};

/// A switch from one state (or from any state) to another. It fires when its trigger is set
/// (if it has one) and the current state has played up to its exit time (if it has one; in
/// normalised time counted from entering the state, so 2.0 is the end of the second pass).
struct AnimatorTransition {
  static constexpr int kAnyState = -1;
  int from = kAnyState;  ///< State index in the layer, or kAnyState.
  int to = 0;
  int trigger = -1;  ///< Parameter index of the trigger, or -1 for none.
  std::optional<float> exitTime;
  bool canTransitionToSelf = false;  ///< Any-state transitions only: may restart their target.
};

/// An independent state machine. Layers update in index order, so a later layer's pose
/// function overrides what an earlier one set.
struct AnimatorLayer {
  std::string name;
  std::deque<AnimatorState> states;  // deque: AddState hands out references that stay valid
  std::vector<AnimatorTransition> transitions;
  int defaultState = 0;
  /// Indices into `transitions`, each list in the order added: the any-state ones, and those
  /// leaving each state (by state index), so an update looks only at what can fire.
  std::vector<int> anyStateTransitions;
  std::vector<std::vector<int>> transitionsFrom;
};

/// The shared definition of how a kind of character animates: layers of states, transitions
/// and parameters. Build it once, then hand it to any number of animators as a shared const;
/// changing it after animators use it is not supported.
/// Mistakes (unknown names, duplicate names) are logged as errors and the call is ignored.
class AnimatorController {
 public:
  AnimatorController();

  /// Adds a layer and returns its index; layer 0 ("Base Layer") always exists.
  int AddLayer(std::string name);
  /// Number of layers (at least 1).
  [[nodiscard]] int layerCount() const { return static_cast<int>(_layers.size()); }
  /// Layer `index`; out of range is a programming error (asserted in debug builds).
  [[nodiscard]] const AnimatorLayer& layer(int index) const;

  /// Adds a state to `layer`; the first state of a layer is its default state. A duplicate
  /// name or a bad layer is logged and returns the existing state (or a scratch state).
  AnimatorState& AddState(std::string name, float lengthSeconds, bool loop = true, int layer = 0);
  /// Makes `name` the state the layer starts in; false (logged) when there is no such state.
  bool SetDefaultState(std::string_view name, int layer = 0);
  /// Index of the state with that name hash in `layer`, or -1.
  [[nodiscard]] int FindState(int layer, int nameHash) const;

  /// Declares a float parameter (redeclaring keeps the first default); returns its index.
  int AddFloat(std::string name, float defaultValue = 0.0f);
  /// Declares a trigger parameter; returns its index, -1 when the name is taken by a float.
  int AddTrigger(std::string name);
  /// Declared parameters in declaration order (animators index their values the same way).
  [[nodiscard]] const std::vector<AnimatorParameter>& parameters() const { return _parameters; }
  /// Index of the parameter with that name hash, or -1.
  [[nodiscard]] int FindParameter(int nameHash) const;

  /// Transition `from` → `to` on `trigger` (declared on the way; empty for none) once `from`
  /// has played to `exitTime`. Needs a trigger or an exit time; false (logged) otherwise.
  bool AddTransition(std::string_view from, std::string_view to, std::string_view trigger,
                     std::optional<float> exitTime = std::nullopt, int layer = 0);
  /// Transition from whichever state plays to `to` when `trigger` is set. Unless
  /// `canTransitionToSelf`, it does not fire (and leaves the trigger set) while `to` plays.
  bool AddAnyStateTransition(std::string_view to, std::string_view trigger, bool canTransitionToSelf = false,
                             int layer = 0);

 private:
  bool ValidLayer(int layer, std::string_view what) const;

  std::vector<AnimatorLayer> _layers;
  std::vector<AnimatorParameter> _parameters;
  AnimatorState _scratch{"", 1.0f, true};
};

}  // namespace engine
