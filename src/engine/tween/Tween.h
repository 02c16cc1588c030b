#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/tween/Ease.h"

namespace engine {

class TweenManager;

/// What a looping tween does at the end of each loop: jump back to the start, or play backwards.
enum class LoopType { Restart, Yoyo };

/// Reads the tweened property; called once, when the tween starts (after its delay).
template <class T>
using TweenGetter = std::function<T()>;

/// Writes the tweened property; called on every update while the tween runs.
template <class T>
using TweenSetter = std::function<void(const T&)>;

/// The kinds of value a tween can drive. Ints are interpolated as floats and rounded half to
/// even; quaternions are slerped along the shorter arc.
template <class T>
concept TweenValue = std::same_as<T, float> || std::same_as<T, int> || std::same_as<T, glm::vec3> ||
                     std::same_as<T, glm::vec4> || std::same_as<T, glm::quat>;

/// One running tween: timing, loops, callbacks and the driver that writes its value. Owned by a
/// TweenManager; game code holds a TweenHandle instead of touching this directly.
class Tween {
 public:
  /// Writes the value for a given progress; defined in Tween.cpp.
  class Driver;

  /// A tween from the getter's value at start to `endValue` over `duration` seconds.
  template <TweenValue T>
  static std::shared_ptr<Tween> Value(TweenGetter<T> getter, TweenSetter<T> setter, T endValue,
                                      float duration);

  /// A tween along `offsets` (added to the value at start, last one zero) in equal time
  /// slices; each slice is eased on its own. Shakes and punches are made of these.
  static std::shared_ptr<Tween> Offsets(TweenGetter<glm::vec3> getter, TweenSetter<glm::vec3> setter,
                                        std::vector<glm::vec3> offsets, float duration);

  /// A tween that writes nothing: only its timing and callbacks (delayed calls).
  static std::shared_ptr<Tween> Empty(float duration);

  ~Tween();
  Tween(const Tween&) = delete;
  Tween& operator=(const Tween&) = delete;

  /// Curve applied to each loop's progress (default OutQuad).
  void SetEase(Ease ease) { _ease = ease; }
  /// Number of loops (negative = forever, 0 counts as 1) and how each one starts.
  void SetLoops(int count, LoopType type);
  /// Seconds to wait before starting; ignored once the tween has started. Negative means 0.
  void SetDelay(float seconds);
  /// True: advanced by the unscaled clock (no time scale, still stopped by a pause); false
  /// (default): by scaled game time.
  void SetUnscaled(bool unscaled) { _unscaled = unscaled; }
  /// True: advanced by the real clock, paused or not (menus over a paused game).
  void SetWhilePaused(bool whilePaused) { _whilePaused = whilePaused; }
  /// Name for TweenManager::IsTweening / Kill; an empty id matches nothing.
  void SetId(std::string id);
  /// Runs after every value write, the final one included.
  void SetOnUpdate(std::function<void()> fn) { _onUpdate = std::move(fn); }
  /// Runs once after the final loop (never for infinite loops unless completed by a kill).
  void SetOnComplete(std::function<void()> fn) { _onComplete = std::move(fn); }
  /// Once `token` expires the tween dies silently: no more writes, no callbacks.
  void SetLink(std::weak_ptr<const void> token);

  [[nodiscard]] bool unscaled() const { return _unscaled; }
  [[nodiscard]] bool whilePaused() const { return _whilePaused; }
  [[nodiscard]] const std::string& id() const { return _id; }

  /// Still running or waiting on its delay: not killed, not completed, link (if any) alive.
  [[nodiscard]] bool IsActive() const;

  /// Moves the tween on by `dt` seconds (negative counts as 0): consumes the delay, captures
  /// the start value on the first step after it, writes the value and runs callbacks.
  void Advance(double dt);
  /// Jumps to the final value (capturing the start first if needed), runs OnUpdate and
  /// OnComplete. No-op on an inactive tween.
  void Complete();
  /// Stops the tween where it is, silently.
  void Kill() { _killed = true; }
  /// Starts an active tween over as a new one with the same settings would: the delay runs
  /// again, the start value is read again on the first step after it. False (and nothing
  /// changes) for an inactive tween, or while its manager runs tween callbacks (an update, a
  /// completing kill): a tween made then waits for the next frame, one started over might not.
  bool Restart();

 private:
  friend class TweenManager;
  Tween(std::unique_ptr<Driver> driver, float duration);

  bool Usable();  // IsActive(), and turns an expired link into a kill
  bool Start();   // captures the start value; false when the tween died doing it
  void Finish();
  void RunOnUpdate();

  std::unique_ptr<Driver> _driver;
  std::function<void()> _onUpdate;
  std::function<void()> _onComplete;
  std::weak_ptr<const void> _link;
  std::string _id;
  TweenManager* _manager = nullptr;  // set while the manager holds the tween: it indexes the id
  std::uint64_t _serial = 0;         // creation order within the manager
  double _elapsed = 0.0;  // seconds since start, over all loops; double so frames add up exactly enough
  double _delayLeft = 0.0;
  double _delay = 0.0;  // as set, for Restart
  float _duration;
  int _loops = 1;
  LoopType _loopType = LoopType::Restart;
  Ease _ease = Ease::OutQuad;
  bool _unscaled = false;
  bool _whilePaused = false;
  bool _linked = false;
  bool _started = false;
  bool _finishing = false;
  bool _completed = false;
  bool _killed = false;
};

extern template std::shared_ptr<Tween> Tween::Value<float>(TweenGetter<float>, TweenSetter<float>, float,
                                                           float);
extern template std::shared_ptr<Tween> Tween::Value<int>(TweenGetter<int>, TweenSetter<int>, int, float);
extern template std::shared_ptr<Tween> Tween::Value<glm::vec3>(TweenGetter<glm::vec3>,
                                                               TweenSetter<glm::vec3>, glm::vec3, float);
extern template std::shared_ptr<Tween> Tween::Value<glm::vec4>(TweenGetter<glm::vec4>,
                                                               TweenSetter<glm::vec4>, glm::vec4, float);
extern template std::shared_ptr<Tween> Tween::Value<glm::quat>(TweenGetter<glm::quat>,
                                                               TweenSetter<glm::quat>, glm::quat, float);

/// A weak reference to a tween, with fluent settings: `tweens.To(...).SetEase(Ease::Linear)
/// .SetLoops(2, LoopType::Yoyo)`. A default handle, or one whose tween has ended or whose
/// manager is gone, is inert: every call is a safe no-op.
class TweenHandle {
 public:
  TweenHandle() = default;

  /// True while the tween runs or waits on its delay.
  [[nodiscard]] bool IsActive() const;
  /// Stops the tween; with `complete` it first jumps to the end value and runs OnComplete.
  void Kill(bool complete = false);
  /// Starts the tween over in place (see Tween::Restart): the cheap way to kill a tween and
  /// make the same one again. False when that cannot be done here and now.
  bool Restart();

  /// Curve for each loop, or for each slice of a shake or punch (default OutQuad).
  TweenHandle& SetEase(Ease ease);
  /// `count` loops (-1 = forever); Yoyo plays every second loop backwards.
  TweenHandle& SetLoops(int count, LoopType type = LoopType::Restart);
  /// Seconds before the tween starts and captures its start value; only before it starts.
  TweenHandle& SetDelay(float seconds);
  /// True: runs on unscaled time (slow motion's own dip); false (default): on scaled game time.
  /// Either way it stops while the game is paused.
  TweenHandle& SetUpdate(bool unscaled);
  /// Runs on the real clock and keeps running while the game is paused (pause menus).
  TweenHandle& SetUpdateWhilePaused();
  /// Name used by TweenManager::IsTweening and Kill.
  TweenHandle& SetId(std::string id);
  /// Runs after every value write.
  TweenHandle& OnUpdate(std::function<void()> fn);
  /// Runs once after the last loop.
  TweenHandle& OnComplete(std::function<void()> fn);
  /// Ties the tween to an object's lifetime: once `token` expires the tween dies without
  /// touching its setter or callbacks again.
  TweenHandle& SetLink(std::weak_ptr<const void> token);

 private:
  friend class TweenManager;
  explicit TweenHandle(std::weak_ptr<Tween> tween) : _tween(std::move(tween)) {}

  std::weak_ptr<Tween> _tween;
};

}  // namespace engine
