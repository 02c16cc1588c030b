/*
 * Drives a value, a path of offsets or a bare timer through time. The factories pair a Driver,
 * which reads and writes the property, with a duration; Advance uses up the delay, has Start
 * capture the start value, then applies the current progress or ends in Finish. Getters, setters
 * and callbacks are outside code that may kill the tween, so Usable is asked again before going
 * on. TweenHandle reaches a tween through a weak pointer, locked for the length of each call.
 */
#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>

#include "engine/tween/TweenManager.h"

namespace engine {
namespace {

// A loop end this close counts as reached: frame times such as 1/50 s are not exact in
// float, and fifty of them must still finish a one-second tween on the fiftieth frame.
constexpr double kEndTolerance = 1e-5;

float Interpolate(float a, float b, float k) { return a + (b - a) * k; }
// From 0 to 5 at k = 0.5 the value is 2.5, which becomes 2.
int Interpolate(int a, int b, float k) {
  // nearbyint follows the default rounding mode: to nearest, ties to even.
  return static_cast<int>(std::nearbyint(static_cast<float>(a) + (static_cast<float>(b) - static_cast<float>(a)) * k));
}
glm::vec3 Interpolate(const glm::vec3& a, const glm::vec3& b, float k) { return a + (b - a) * k; }
glm::vec4 Interpolate(const glm::vec4& a, const glm::vec4& b, float k) { return a + (b - a) * k; }
glm::quat Interpolate(const glm::quat& a, const glm::quat& b, float k) { return glm::slerp(a, b, k); }

}  // namespace

// Keeps the value's type out of Tween. Capture has to run before Apply or Snap, since both may use
// the value it stored; Start sees to that.
class Tween::Driver {
 public:
  virtual ~Driver() = default;
  /// Reads the start value.
  virtual void Capture() = 0;
  /// Writes the value at progress t in [0, 1] through the curve.
  virtual void Apply(float t, Ease ease) = 0;
  /// Writes the exact end (or start) value.
  virtual void Snap(bool atEnd) = 0;
};

namespace {

template <TweenValue T>
class ValueDriver final : public Tween::Driver {
 public:
  ValueDriver(TweenGetter<T> getter, TweenSetter<T> setter, T end)
      : _getter(std::move(getter)), _setter(std::move(setter)), _end(end) {}

  void Capture() override { _start = _getter(); }
  // The eased progress can leave [0, 1] with Back and Elastic, so the written value may pass _end
  // or fall short of _start.
  void Apply(float t, Ease ease) override { _setter(Interpolate(_start, _end, Evaluate(ease, t))); }
  // Skips the interpolation, so the end value is written without rounding error.
  void Snap(bool atEnd) override { _setter(atEnd ? _end : _start); }

 private:
  TweenGetter<T> _getter;
  TweenSetter<T> _setter;
  T _start{};
  T _end;
};

// Walks through points given relative to the captured origin, with an equal share of the time for
// each and the ease applied within each share.
class OffsetsDriver final : public Tween::Driver {
 public:
  OffsetsDriver(TweenGetter<glm::vec3> getter, TweenSetter<glm::vec3> setter, std::vector<glm::vec3> offsets)
      : _getter(std::move(getter)), _setter(std::move(setter)), _offsets(std::move(offsets)) {
    // One zero offset keeps count - 1 in Apply from wrapping around and gives the index something
    // to read.
    if (_offsets.empty()) _offsets.emplace_back(0.0f);
  }

  void Capture() override { _origin = _getter(); }

  void Apply(float t, Ease ease) override {
    const std::size_t count = _offsets.size();
    const float slices = std::clamp(t, 0.0f, 1.0f) * static_cast<float>(count);
    // With 4 offsets, t = 0.625 gives slices = 2.5, so i = 2 and u = 0.5: halfway from the second
    // offset to the third. The min matters at t = 1, where slices equals count; a yoyo loop
    // turning back can ask for that.
    const std::size_t i = std::min(static_cast<std::size_t>(slices), count - 1);
    const float u = slices - static_cast<float>(i);
    const glm::vec3 from = i == 0 ? glm::vec3(0.0f) : _offsets[i - 1];
    _setter(_origin + from + (_offsets[i] - from) * Evaluate(ease, u));
  }

  // The path starts and ends on the captured value.
  void Snap(bool /*atEnd*/) override { _setter(_origin); }

 private:
  TweenGetter<glm::vec3> _getter;
  TweenSetter<glm::vec3> _setter;
  std::vector<glm::vec3> _offsets;
  glm::vec3 _origin{0.0f};
};

}  // namespace

template <TweenValue T>
std::shared_ptr<Tween> Tween::Value(TweenGetter<T> getter, TweenSetter<T> setter, T endValue, float duration) {
  // The constructor is private, so std::make_shared could not call it.
  return std::shared_ptr<Tween>(
      new Tween(std::make_unique<ValueDriver<T>>(std::move(getter), std::move(setter), endValue), duration));
}

// These match the extern template declarations in the header. Another value type needs a pair of
// them, an Interpolate overload and a place in the TweenValue concept.
template std::shared_ptr<Tween> Tween::Value<float>(TweenGetter<float>, TweenSetter<float>, float, float);
template std::shared_ptr<Tween> Tween::Value<int>(TweenGetter<int>, TweenSetter<int>, int, float);
template std::shared_ptr<Tween> Tween::Value<glm::vec3>(TweenGetter<glm::vec3>, TweenSetter<glm::vec3>, glm::vec3,
                                                        float);
template std::shared_ptr<Tween> Tween::Value<glm::vec4>(TweenGetter<glm::vec4>, TweenSetter<glm::vec4>, glm::vec4,
                                                        float);
template std::shared_ptr<Tween> Tween::Value<glm::quat>(TweenGetter<glm::quat>, TweenSetter<glm::quat>, glm::quat,
                                                        float);

std::shared_ptr<Tween> Tween::Offsets(TweenGetter<glm::vec3> getter, TweenSetter<glm::vec3> setter,
                                      std::vector<glm::vec3> offsets, float duration) {
  return std::shared_ptr<Tween>(
      new Tween(std::make_unique<OffsetsDriver>(std::move(getter), std::move(setter), std::move(offsets)), duration));
}

std::shared_ptr<Tween> Tween::Empty(float duration) { return std::shared_ptr<Tween>(new Tween(nullptr, duration)); }

// A negative duration becomes 0, which makes the first step after the delay finish the tween.
Tween::Tween(std::unique_ptr<Driver> driver, float duration)
    : _driver(std::move(driver)), _duration(std::max(duration, 0.0f)) {}

Tween::~Tween() = default;

void Tween::SetId(std::string id) {
  // A managed tween is indexed by its id, so a rename has to go through the manager. Before that
  // the id is just stored, and TweenManager::Add indexes it.
  if (_manager) {
    _manager->Reindex(*this, std::move(id));
  } else {
    _id = std::move(id);
  }
}

void Tween::SetLoops(int count, LoopType type) {
  // Any negative count is stored as -1, the endless mark that Advance tests for; 0 becomes 1.
  _loops = count < 0 ? -1 : std::max(count, 1);
  _loopType = type;
}

void Tween::SetDelay(float seconds) {
  if (_started) return;
  _delayLeft = std::max(seconds, 0.0f);
  _delay = _delayLeft;
}

bool Tween::Restart() {
  // _finishing stays set once Finish has begun, so a callback of the final step cannot rewind the
  // tween.
  if (!IsActive() || _finishing || (_manager && _manager->_busy > 0)) return false;
  // Clearing _started makes the next step past the delay call Start, which captures the start
  // value afresh.
  _started = false;
  _elapsed = 0.0;
  _delayLeft = _delay;
  return true;
}

void Tween::SetLink(std::weak_ptr<const void> token) {
  _link = std::move(token);
  // A separate flag is needed because an empty weak pointer also reports itself expired; without
  // it, unlinked tweens would look dead.
  _linked = true;
}

bool Tween::IsActive() const { return !_killed && !_completed && !(_linked && _link.expired()); }

bool Tween::Usable() {
  if (_linked && !_killed && _link.expired()) _killed = true;
  return !_killed && !_completed;
}

bool Tween::Start() {
  // Set before the getter runs, so a SetDelay made from inside it is ignored.
  _started = true;
  _delayLeft = 0.0;
  if (_driver) _driver->Capture();
  return Usable();
}

void Tween::Advance(double dt) {
  if (!Usable()) return;
  dt = std::max(dt, 0.0);
  // With 0.01 s of delay left and dt = 0.03, the tween starts now and receives the remaining 0.02
  // s.
  if (_delayLeft > 0.0) {
    if (dt < _delayLeft) {
      _delayLeft -= dt;
      return;
    }
    // What is left of this frame after the delay already counts towards the tween.
    dt -= _delayLeft;
    _delayLeft = 0.0;
  }
  if (!_started && !Start()) return;

  _elapsed += dt;
  // A zero duration finishes even an endless tween, and keeps the division below from dividing by
  // zero. Three loops of 1 s finish once _elapsed reaches 2.99999.
  if (_duration <= 0.0f || (_loops > 0 && _elapsed >= static_cast<double>(_duration) * _loops - kEndTolerance)) {
    Finish();
    return;
  }
  const double duration = _duration;
  if (_loops < 0 && _elapsed >= 2.0 * duration) {
    // Keep endless tweens' clock small; an even number of loops keeps the yoyo direction.
    _elapsed = std::fmod(_elapsed, 2.0 * duration);
  }
  const double loopPosition = _elapsed / duration;
  const double loopIndex = std::floor(loopPosition);
  float t = static_cast<float>(loopPosition - loopIndex);
  // Odd loops run backwards: with a duration of 2 and _elapsed = 2.5, loopPosition is 1.25, so t =
  // 0.25 turns into 0.75.
  if (_loopType == LoopType::Yoyo && std::fmod(loopIndex, 2.0) == 1.0) t = 1.0f - t;

  if (_driver) _driver->Apply(t, _ease);
  // The setter may have killed the tween or ended its linked object; then no callback runs.
  if (Usable()) RunOnUpdate();
}

void Tween::Complete() {
  // The _finishing test stops a callback that completes its own tween from entering Finish a
  // second time.
  if (!Usable() || _finishing) return;
  // Start skips any delay left, but still has to capture: an even yoyo count ends on the start
  // value.
  if (!_started && !Start()) return;
  Finish();
}

void Tween::Finish() {
  _finishing = true;
  // An even number of yoyo loops comes back to where it began.
  const bool backAtStart = _loopType == LoopType::Yoyo && _loops > 0 && _loops % 2 == 0;
  if (_driver) _driver->Snap(!backAtStart);
  if (!Usable()) return;
  RunOnUpdate();
  if (!Usable()) return;  // killed from its own OnUpdate: no OnComplete
  // Set before the callback, so inside OnComplete the tween already counts as inactive.
  _completed = true;
  if (_onComplete) {
    // Moved out so the callback may replace it, and its captures are released afterwards.
    const std::function<void()> onComplete = std::move(_onComplete);
    _onComplete = nullptr;
    onComplete();
  }
}

void Tween::RunOnUpdate() {
  if (!_onUpdate) return;
  // Run from a local so the callback can safely install a new OnUpdate on its own tween.
  std::function<void()> onUpdate = std::move(_onUpdate);
  // Empty during the call, so a callback that completes its own tween is not entered again from
  // Finish.
  _onUpdate = nullptr;
  onUpdate();
  if (!_onUpdate) _onUpdate = std::move(onUpdate);
}

bool TweenHandle::IsActive() const {
  const std::shared_ptr<Tween> tween = _tween.lock();
  return tween && tween->IsActive();
}

void TweenHandle::Kill(bool complete) {
  // The local shared pointer keeps the tween alive while Complete runs callbacks, even if its
  // owner lets go of it meanwhile.
  const std::shared_ptr<Tween> tween = _tween.lock();
  if (!tween) return;
  if (complete) tween->Complete();
  tween->Kill();
}

bool TweenHandle::Restart() {
  const std::shared_ptr<Tween> tween = _tween.lock();
  return tween && tween->Restart();
}

// Like the other setters, returns the handle even when the tween is gone, so a chain of calls
// carries on harmlessly.
TweenHandle& TweenHandle::SetEase(Ease ease) {
  if (const std::shared_ptr<Tween> tween = _tween.lock()) tween->SetEase(ease);
  return *this;
}

TweenHandle& TweenHandle::SetLoops(int count, LoopType type) {
  if (const std::shared_ptr<Tween> tween = _tween.lock()) tween->SetLoops(count, type);
  return *this;
}

TweenHandle& TweenHandle::SetDelay(float seconds) {
  if (const std::shared_ptr<Tween> tween = _tween.lock()) tween->SetDelay(seconds);
  return *this;
}

TweenHandle& TweenHandle::SetUpdateWhilePaused() {
  // TweenManager::Update tests this flag first, so it outranks SetUpdate whichever is called last.
  if (const std::shared_ptr<Tween> tween = _tween.lock()) tween->SetWhilePaused(true);
  return *this;
}

TweenHandle& TweenHandle::SetUpdate(bool unscaled) {
  if (const std::shared_ptr<Tween> tween = _tween.lock()) tween->SetUnscaled(unscaled);
  return *this;
}

TweenHandle& TweenHandle::SetId(std::string id) {
  if (const std::shared_ptr<Tween> tween = _tween.lock()) tween->SetId(std::move(id));
  return *this;
}

TweenHandle& TweenHandle::OnUpdate(std::function<void()> fn) {
  if (const std::shared_ptr<Tween> tween = _tween.lock()) tween->SetOnUpdate(std::move(fn));
  return *this;
}

TweenHandle& TweenHandle::OnComplete(std::function<void()> fn) {
  if (const std::shared_ptr<Tween> tween = _tween.lock()) tween->SetOnComplete(std::move(fn));
  return *this;
}

// The token is held weakly, so the tween does not prolong the life of what it is tied to.
TweenHandle& TweenHandle::SetLink(std::weak_ptr<const void> token) {
  if (const std::shared_ptr<Tween> tween = _tween.lock()) tween->SetLink(std::move(token));
  return *this;
}

}  // namespace engine
