#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

#include <glm/vec4.hpp>

#include "engine/core/Platform.h"
#include "engine/graphics/Mesh.h"
#include "engine/slicing/MeshSlicer.h"
#include "engine/slicing/Plane.h"

namespace engine {

/// Cuts meshes on one worker thread so a death never stalls a frame. The main thread submits a
/// baked copy of the body, keeps the ticket, and picks the two pieces up from Poll in a later
/// frame. The worker only ever touches the copy it was handed. Every method is thread-safe.
/// Where the platform has no threads the cut runs inside Submit instead, and its result is
/// still handed out on the same schedule, so the game sees no difference.
class SliceService {
 public:
  /// Where cuts run: on the service's worker thread, or inline in Submit.
  enum class Mode { Worker, Inline };
  /// Worker where the platform has threads, Inline where it has none (the web build).
  static constexpr Mode PlatformMode() { return kThreadsAvailable ? Mode::Worker : Mode::Inline; }

  /// Names one submitted job; never 0.
  using Ticket = std::uint64_t;

  /// A job handed back by Poll; `result` is empty for a cut that yielded nothing.
  struct Completed {
    Ticket ticket = 0;                  ///< As returned by Submit.
    std::uint64_t userData = 0;         ///< As passed to Submit.
    std::optional<SliceResult> result;  ///< The two pieces, or empty when the plane missed.
  };

  /// Starts the worker thread (Worker mode only).
  explicit SliceService(Mode mode = PlatformMode());
  /// Drops queued jobs, lets a job being cut finish and discards it, then joins the worker.
  ~SliceService();
  SliceService(const SliceService&) = delete;
  SliceService& operator=(const SliceService&) = delete;

  /// Queues a cut of `mesh` (taken by value and moved to the worker) along `plane`, capping with
  /// `capColor`; `userData` comes back untouched with the result. Runs the cut inline only in
  /// Inline mode.
  Ticket Submit(Mesh mesh, Plane plane, glm::vec4 capColor, std::uint64_t userData);

  /// Call once per frame. Returns the finished jobs in submission order, stopping at the first
  /// one still being worked on. A job is handed out no earlier than the second Poll after its
  /// Submit, so it always lands in a later frame wherever the caller polls in its frame.
  std::vector<Completed> Poll();

  /// Forgets a queued, running or finished-but-undelivered job so Poll never returns it (its
  /// owner went away). Returns false for a ticket already delivered, cancelled or never issued.
  bool Cancel(Ticket ticket);

  /// True while any submitted job is waiting for or being cut by the worker.
  [[nodiscard]] bool Busy() const;

  /// Blocks until the worker has nothing left to cut (results may still wait for Poll).
  void WaitIdle();

 private:
  enum class State { Queued, Running, Done };

  struct Job {
    Ticket ticket = 0;
    std::uint64_t userData = 0;
    std::uint64_t deliverFromPoll = 0;
    State state = State::Queued;
    Mesh mesh;
    Plane plane;
    glm::vec4 capColor{1.0f};
    std::optional<SliceResult> result;
  };

  static std::optional<SliceResult> Cut(const Mesh& mesh, const Plane& plane, glm::vec4 capColor);
  void Work(std::stop_token stop);
  Job* NextQueued();

  mutable std::mutex _mutex;
  std::condition_variable _wake;
  std::condition_variable _idle;
  std::deque<Job> _jobs;  // submission order, until delivered or cancelled
  Ticket _nextTicket = 1;
  std::uint64_t _polls = 0;
  std::size_t _active = 0;  // queued plus the one being cut, even if that one was cancelled
  std::jthread _worker;     // last: joins before anything above goes; none in Inline mode
};

}  // namespace engine
