/*
 * Runs coroutines against the frame clock. Start runs a routine up to its first wait and stores an
 * entry, Schedule turns that wait into a frame and a time, and ResumeReady resumes the entries
 * that are due. Stopping only marks an entry; Compact later destroys the coroutine and, less
 * often, sweeps the list. _depth holds Compact back while a coroutine is on the stack, so places
 * in _entries stay valid during a pass.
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
  // Even a wait of 0 seconds taken in frame 10 cannot end before frame 11.
  e.earliestFrame = _time.frameCount() + 1;
  switch (w.kind) {
    case RoutineWait::Kind::NextFrame:
      e.realtime = false;
      e.resumeAt = 0.0;
      break;
    case RoutineWait::Kind::GameSeconds:
      e.realtime = false;
      e.resumeAt = _time.time() + w.seconds;
      break;
    case RoutineWait::Kind::RealSeconds:
      e.realtime = true;
      e.resumeAt = _time.unscaledTime() + w.seconds;
      break;
  }
}

// An empty routine gives id 0. One that ends before its first wait gets an id but no entry, so
// IsRunning is false for it at once.
RoutineHandle RoutineScheduler::Start(Routine routine, const void* owner, const LifeToken& ownerToken) {
  Routine::Handle h = routine.Release();
  if (!h) return {};
  std::uint64_t id = _nextId++;
  ++_depth;
  h.resume();  // runs up to its first wait, like the engines we follow
  --_depth;
  if (h.done()) {
    h.destroy();
    return {id};
  }
  Entry e{id, h, owner, ownerToken, 0.0, false, 0, false};
  Schedule(e);
  _index.emplace(id, _entries.size());
  _byOwner[owner].push_back(id);
  _entries.push_back(e);
  return {id};
}

RoutineScheduler::Entry* RoutineScheduler::Find(std::uint64_t id) {
  const auto it = _index.find(id);
  return it == _index.end() ? nullptr : &_entries[it->second];
}

const RoutineScheduler::Entry* RoutineScheduler::Find(std::uint64_t id) const {
  const auto it = _index.find(id);
  return it == _index.end() ? nullptr : &_entries[it->second];
}

// `e` must be an element of _entries, since its place comes from its address. The early return
// keeps a place from being listed twice.
void RoutineScheduler::MarkStopped(Entry& e) {
  if (e.stopped) return;
  e.stopped = true;
  _unreleased.push_back(static_cast<std::size_t>(&e - _entries.data()));
}

void RoutineScheduler::Stop(RoutineHandle handle) {
  if (Entry* e = Find(handle.id)) MarkStopped(*e);
  Compact();
}

void RoutineScheduler::StopAllOwnedBy(const void* owner) {
  const auto it = _byOwner.find(owner);
  if (it != _byOwner.end()) {
    for (const std::uint64_t id : it->second) {
      if (Entry* e = Find(id)) MarkStopped(*e);
    }
    _byOwner.erase(it);  // every one of them is stopped now
  }
  Compact();
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
  const Entry* e = Find(handle.id);
  return e && !e->stopped;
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
    // The token is tested before resuming, so a routine never continues after its owner's token
    // has expired.
    if (probe.ownerToken.expired()) {
      MarkStopped(probe);
      continue;
    }
    if (_time.frameCount() < probe.earliestFrame) continue;
    double now = probe.realtime ? _time.unscaledTime() : _time.time();
    if (now + kTimeEpsilon < probe.resumeAt) continue;
    Routine::Handle h = probe.handle;
    h.resume();  // may start routines (push_back): re-index afterwards
    Entry& e = _entries[i];
    if (h.done()) {
      MarkStopped(e);
    } else if (!e.stopped) {
      // A routine that stopped itself while running must not be given a new wait.
      Schedule(e);
    }
  }
  --_depth;
  Compact();
}

void RoutineScheduler::StopAll() {
  for (auto& e : _entries) MarkStopped(e);
  Compact();
}

void RoutineScheduler::Compact() {
  if (_depth > 0) return;
  if (!_unreleased.empty()) {
    // Destroyed in start order, as a walk along the list would meet them.
    std::sort(_unreleased.begin(), _unreleased.end());
    for (const std::size_t i : _unreleased) {
      Entry& e = _entries[i];
      if (e.handle) {
        e.handle.destroy();
        e.handle = {};
        ++_released;
      }
    }
    _unreleased.clear();
  }
  // With 10 entries, 4 released ones stay (8 < 10) and the fifth triggers the sweep. Erasing
  // shifts the places, so both maps are rebuilt from the entries left.
  if (_released == 0 || _released * 2 < _entries.size()) return;
  std::erase_if(_entries, [](const Entry& e) { return e.stopped; });
  _released = 0;
  _index.clear();
  _byOwner.clear();
  for (std::size_t i = 0; i < _entries.size(); ++i) {
    _index.emplace(_entries[i].id, i);
    _byOwner[_entries[i].owner].push_back(_entries[i].id);
  }
}

}  // namespace engine
