/*
 * Runs coroutines across frames. Start resumes a routine to its first wait, Schedule turns the
 * wait left in its promise into a due time, and ResumeReady resumes what is due once per pass.
 * Stopping only marks an entry; Compact destroys the frame once no routine is running, because
 * destroying a coroutine that is not suspended is undefined.
 */
#include "engine/core/Routine.h"

#include <algorithm>

#include "engine/core/Time.h"

namespace engine {
namespace {
// Frame sums of 1/60 s drift by a few ulps; a wait of exactly 1 s must still end on frame 60.
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

RoutineScheduler::~RoutineScheduler() { StopAll(); }

void RoutineScheduler::Schedule(Entry& e) {
  const RoutineWait& w = e.handle.promise().wait;
  // Holds even a wait of zero seconds back until the next frame.
  e.earliestFrame = _time.frameCount() + 1;
  switch (w.kind) {
    case RoutineWait::Kind::NextFrame:
      e.realtime = false;
      e.resumeAt = 0.0;
      break;
    case RoutineWait::Kind::GameSeconds:
      e.realtime = false;
      // A 0.25 s wait begun at 2.0 is due at 2.25 on the game clock.
      e.resumeAt = _time.time() + w.seconds;
      break;
    case RoutineWait::Kind::RealSeconds:
      e.realtime = true;
      e.resumeAt = _time.unscaledTime() + w.seconds;
      break;
  }
}

RoutineHandle RoutineScheduler::Start(Routine routine, const void* owner, const LifeToken& ownerToken) {
  // Ownership leaves the Routine here, so its destructor will not destroy the frame as well.
  Routine::Handle h = routine.Release();
  if (!h) return {};
  std::uint64_t id = _nextId++;
  ++_depth;
  h.resume();  // runs up to its first wait, like the engines we follow
  --_depth;
  // Finished without waiting: the id is valid, yet IsRunning reports false for it.
  if (h.done()) {
    h.destroy();
    return {id};
  }
  Entry e{id, h, owner, ownerToken, 0.0, false, 0, false};
  Schedule(e);
  _entries.push_back(e);
  return {id};
}

void RoutineScheduler::Stop(RoutineHandle handle) {
  for (auto& e : _entries) {
    if (e.id == handle.id) e.stopped = true;
  }
  Compact();
}

void RoutineScheduler::StopAllOwnedBy(const void* owner) {
  for (auto& e : _entries) {
    if (e.owner == owner) e.stopped = true;
  }
  Compact();
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
  return std::any_of(_entries.begin(), _entries.end(),
                     [&](const Entry& e) { return e.id == handle.id && !e.stopped; });
}

std::size_t RoutineScheduler::RunningCount() const {
  return static_cast<std::size_t>(
      std::count_if(_entries.begin(), _entries.end(), [](const Entry& e) { return !e.stopped; }));
}

void RoutineScheduler::ResumeReady() {
  ++_depth;
  const std::size_t count = _entries.size();  // routines started during the pass wait a frame
  for (std::size_t i = 0; i < count; ++i) {
    Entry& probe = _entries[i];
    if (probe.stopped) continue;
    // An empty token counts as expired too, so a routine started without one ends here.
    if (probe.ownerToken.expired()) {
      probe.stopped = true;
      continue;
    }
    if (_time.frameCount() < probe.earliestFrame) continue;
    double now = probe.realtime ? _time.unscaledTime() : _time.time();
    if (now + kTimeEpsilon < probe.resumeAt) continue;
    // Copied out, because growth of _entries during the resume would leave probe dangling.
    Routine::Handle h = probe.handle;
    h.resume();  // may start routines (push_back): re-index afterwards
    Entry& e = _entries[i];
    if (h.done()) {
      // The frame is suspended at its final point and is freed by Compact below.
      e.stopped = true;
    } else if (!e.stopped) {
      // Skipped when the routine was stopped while it ran, by itself or by what it called.
      Schedule(e);
    }
  }
  --_depth;
  Compact();
}

void RoutineScheduler::StopAll() {
  for (auto& e : _entries) e.stopped = true;
  Compact();
}

void RoutineScheduler::Compact() {
  // A nested call leaves the marked entries for a later Compact at depth zero.
  if (_depth > 0) return;
  for (auto& e : _entries) {
    if (e.stopped && e.handle) {
      e.handle.destroy();
      e.handle = {};
    }
  }
  std::erase_if(_entries, [](const Entry& e) { return e.stopped; });
}

}  // namespace engine
