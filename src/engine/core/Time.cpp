/*
 * Cleans and caps each frame's duration before any clock advances by it.
 */
#include "engine/core/Time.h"

#include <cmath>

namespace engine {

void Time::BeginFrame(float realDelta) {
  // A NaN added to the running sums would never leave them.
  if (!std::isfinite(realDelta) || realDelta < 0.0f) realDelta = 0.0f;
  if (realDelta > _maximumDeltaTime) realDelta = _maximumDeltaTime;
  _realDeltaTime = realDelta;
  _realtime += realDelta;
  if (_paused) {
    _unscaledDeltaTime = 0.0f;
    _deltaTime = 0.0f;
    return;
  }
  _unscaledDeltaTime = realDelta;
  _deltaTime = realDelta * _timeScale;
  _time += _deltaTime;
  _unscaledTime += _unscaledDeltaTime;
  ++_frameCount;
}

// Also puts a custom maximum delta back to 1/3 s.
void Time::Reset() { *this = Time{}; }

}  // namespace engine
