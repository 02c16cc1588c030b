#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>
#include <unordered_map>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

/// What a suspended routine waits for.
struct RoutineWait {
  enum class Kind { NextFrame, GameSeconds, RealSeconds };
  Kind kind = Kind::NextFrame;
  float seconds = 0.0f;
};

/// A timed routine: a C++20 coroutine owned by a component, resumed by the frame loop.
/// Write `co_await WaitForSeconds{0.25f};`, `co_await WaitForSecondsRealtime{2};` or
/// `co_await NextFrame{};`. It stops when its owner is destroyed or its object deactivated.
class Routine {
 public:
  struct promise_type {
    RoutineWait wait;
    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }  // nothing is thrown in game code
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : _handle(h) {}
  Routine(Routine&& o) noexcept : _handle(std::exchange(o._handle, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (_handle) _handle.destroy();
      _handle = std::exchange(o._handle, {});
    }
    return *this;
  }
  ~Routine() {
    if (_handle) _handle.destroy();
  }
  /// Hands the coroutine frame over (to the scheduler).
  Handle Release() { return std::exchange(_handle, {}); }

 private:
  Handle _handle;
};

/// Resume in the next frame's routine pass.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept { h.promise().wait = {RoutineWait::Kind::NextFrame, 0.0f}; }
  void await_resume() const noexcept {}
};
/// Resume once `seconds` of game (scaled) time have passed.
struct WaitForSeconds {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept { h.promise().wait = {RoutineWait::Kind::GameSeconds, seconds}; }
  void await_resume() const noexcept {}
};
/// Resume once `seconds` of real (unscaled) time have passed.
struct WaitForSecondsRealtime {
  float seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept { h.promise().wait = {RoutineWait::Kind::RealSeconds, seconds}; }
  void await_resume() const noexcept {}
};

class Time;

/// Handle to a started routine, for StopCoroutine.
struct RoutineHandle {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

/// Runs the scene's routines: a started routine runs at once up to its first wait, then resumes
/// in the routine pass of the frame in which its wait is over (never in the frame it waited).
class RoutineScheduler {
 public:
  explicit RoutineScheduler(const Time& time) : _time(time) {}
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  RoutineHandle Start(Routine routine, const void* owner, const LifeToken& ownerToken);
  void Stop(RoutineHandle handle);
  void StopAllOwnedBy(const void* owner);
  [[nodiscard]] bool IsRunning(RoutineHandle handle) const;
  [[nodiscard]] std::size_t RunningCount() const;
  /// The frame's routine pass.
  void ResumeReady();
  void StopAll();

 private:
  struct Entry {
    std::uint64_t id;
    Routine::Handle handle;
    const void* owner;
    WeakLifeToken ownerToken;
    double resumeAt;  // in the clock the wait names
    bool realtime;
    std::int64_t earliestFrame;
    bool stopped;
  };
  void Schedule(Entry& e);
  void MarkStopped(Entry& e);
  /// Destroys the stopped routines (in start order) unless a pass is resuming; drops their
  /// entries once they are at least half of the list, so a stop costs the same however many
  /// routines run.
  void Compact();
  [[nodiscard]] Entry* Find(std::uint64_t id);
  [[nodiscard]] const Entry* Find(std::uint64_t id) const;

  const Time& _time;
  std::vector<Entry> _entries;  // in start order; stopped ones stay until the next sweep
  std::unordered_map<std::uint64_t, std::size_t> _index;  // id -> place in _entries
  // The ids each owner started (some may have ended since), for StopAllOwnedBy.
  std::unordered_map<const void*, std::vector<std::uint64_t>> _byOwner;
  std::vector<std::size_t> _unreleased;  // places of stopped entries whose routine is not destroyed yet
  std::size_t _released = 0;    // stopped entries whose routine is destroyed, waiting for the sweep
  std::uint64_t _nextId = 1;
  int _depth = 0;  // > 0 while resuming: destruction waits for Compact
};

}  // namespace engine
