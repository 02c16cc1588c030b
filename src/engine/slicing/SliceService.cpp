/*
 * Queues mesh cuts, runs them on a worker thread or inside the submitting call, and hands the
 * results back in submission order. Submit appends a job, Work takes the oldest queued one, cuts
 * it with the mutex released and stores the result by ticket, and Poll removes finished jobs from
 * the front. One mutex guards the queue and its counters; _wake rouses the worker and _idle rouses
 * callers of WaitIdle.
 */
#include "engine/slicing/SliceService.h"

#include <algorithm>
#include <exception>
#include <string>
#include <utility>

#include "engine/core/Log.h"

namespace engine {

SliceService::SliceService(Mode mode) {
  // Started here, once every member exists.
  if (mode == Mode::Worker) _worker = std::jthread([this](std::stop_token stop) { Work(std::move(stop)); });
}

SliceService::~SliceService() {
  {
    // Under the lock, so the worker cannot miss the wake-up between its check and its wait.
    std::lock_guard lock(_mutex);
    _worker.request_stop();
  }
  _wake.notify_all();
  // In Inline mode no thread was started, so the stop request does nothing and there is nothing to
  // join.
  if (_worker.joinable()) _worker.join();
}

// An exception leaving the worker's thread function would end the program, so a failed cut is
// logged and becomes an empty result, which Poll delivers like a plane that missed.
std::optional<SliceResult> SliceService::Cut(const Mesh& mesh, const Plane& plane, glm::vec4 capColor) {
  try {
    return MeshSlicer::Slice(mesh, plane, capColor);
  } catch (const std::exception& error) {
    Log::Error(std::string("Mesh slice failed: ") + error.what());
  }
  return std::nullopt;
}

SliceService::Ticket SliceService::Submit(Mesh mesh, Plane plane, glm::vec4 capColor, std::uint64_t userData) {
  const bool inlineCut = !_worker.joinable();
  std::optional<SliceResult> result;
  if (inlineCut) {
    result = Cut(mesh, plane, capColor);
    mesh = Mesh{};
  }
  Ticket ticket = 0;
  {
    std::lock_guard lock(_mutex);
    ticket = _nextTicket++;
    Job& job = _jobs.emplace_back();
    job.ticket = ticket;
    job.userData = userData;
    // Submitted when _polls is 5, a job gets 7: the next Poll raises the count to 6 and holds it
    // back, the one after reaches 7 and may deliver it.
    job.deliverFromPoll = _polls + 2;  // cut inline or on the worker, handed out two frames on
    job.plane = plane;
    job.capColor = capColor;
    if (inlineCut) {
      job.result = std::move(result);
      job.state = State::Done;
    } else {
      job.mesh = std::move(mesh);
      ++_active;
    }
  }
  if (!inlineCut) _wake.notify_one();
  return ticket;
}

std::vector<SliceService::Completed> SliceService::Poll() {
  std::vector<Completed> done;
  std::lock_guard lock(_mutex);
  ++_polls;
  // Only the front is tested, so a finished job waits behind an older unfinished one.
  while (!_jobs.empty() && _jobs.front().state == State::Done && _jobs.front().deliverFromPoll <= _polls) {
    Job& job = _jobs.front();
    done.push_back(Completed{job.ticket, job.userData, std::move(job.result)});
    _jobs.pop_front();
  }
  return done;
}

bool SliceService::Cancel(Ticket ticket) {
  bool nowIdle = false;
  {
    std::lock_guard lock(_mutex);
    const auto it = std::find_if(_jobs.begin(), _jobs.end(), [ticket](const Job& job) { return job.ticket == ticket; });
    if (it == _jobs.end()) return false;
    // A running job stays counted until the worker is done with it; its result then finds no home.
    if (it->state == State::Queued) {
      // The worker will never see this job, so its count is dropped here and any WaitIdle caller
      // woken below.
      --_active;
      nowIdle = _active == 0;
    }
    _jobs.erase(it);
  }
  if (nowIdle) _idle.notify_all();
  return true;
}

bool SliceService::Busy() const {
  std::lock_guard lock(_mutex);
  return _active > 0;
}

void SliceService::WaitIdle() {
  std::unique_lock lock(_mutex);
  _idle.wait(lock, [this] { return _active == 0; });
}

SliceService::Job* SliceService::NextQueued() {
  const auto it = std::find_if(_jobs.begin(), _jobs.end(), [](const Job& job) { return job.state == State::Queued; });
  return it == _jobs.end() ? nullptr : &*it;
}

void SliceService::Work(std::stop_token stop) {
  std::unique_lock lock(_mutex);
  while (true) {
    _wake.wait(lock, [&] { return stop.stop_requested() || NextQueued() != nullptr; });
    if (stop.stop_requested()) break;
    Job* job = NextQueued();
    job->state = State::Running;
    // Keep the ticket, not the job pointer: while the lock is released, Cancel may erase this job.
    const Ticket ticket = job->ticket;
    Mesh mesh = std::move(job->mesh);
    const Plane plane = job->plane;
    const glm::vec4 capColor = job->capColor;
    lock.unlock();

    std::optional<SliceResult> result = Cut(mesh, plane, capColor);
    mesh = Mesh{};  // free the copy before taking the lock again

    lock.lock();
    const auto it = std::find_if(_jobs.begin(), _jobs.end(), [ticket](const Job& j) { return j.ticket == ticket; });
    if (it != _jobs.end()) {
      it->result = std::move(result);
      it->state = State::Done;
    }
    // Counted down only after the result is stored, so when WaitIdle returns, Poll can find every
    // finished job.
    if (--_active == 0) _idle.notify_all();
  }
}

}  // namespace engine
