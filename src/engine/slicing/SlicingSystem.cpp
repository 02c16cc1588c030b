/*
 * Hands cuts to the slice service and returns each result on a fixed frame. Submit records a job
 * with its delivery frame, Collect moves finished results onto their jobs by ticket, and
 * AfterUpdate drops jobs whose owner has expired, waits for overdue ones, then calls the due
 * deliveries.
 */
#include "engine/slicing/SlicingSystem.h"

#include <algorithm>

#include "engine/core/Scene.h"
#include "engine/core/Time.h"

namespace engine {

void SlicingSystem::Submit(Mesh mesh, const Plane& plane, const glm::vec4& capColor, const LifeToken& owner,
                           Delivery deliver) {
  SliceService::Ticket ticket = _service.Submit(std::move(mesh), plane, capColor, 0);
  // With kDeliveryFrames = 2, a cut asked for in frame 10 falls due in frame 12.
  _pending.push_back(Pending{ticket, scene().time().frameCount() + kDeliveryFrames, owner, std::move(deliver)});
}

void SlicingSystem::Collect() {
  for (SliceService::Completed& done : _service.Poll()) {
    auto it = std::find_if(_pending.begin(), _pending.end(), [&](const Pending& p) { return p.ticket == done.ticket; });
    // A result whose job has already been dropped finds no match and is discarded.
    if (it == _pending.end()) continue;
    it->done = true;
    it->result = std::move(done.result);
  }
}

void SlicingSystem::AfterUpdate(float /*deltaTime*/) {
  if (_pending.empty()) return;
  for (auto& p : _pending) {
    if (p.owner.expired() && p.ticket != 0) {
      _service.Cancel(p.ticket);  // its body is gone: nobody wants the pieces
      p.ticket = 0;
    }
  }
  std::erase_if(_pending, [](const Pending& p) { return p.ticket == 0; });
  const std::int64_t now = scene().time().frameCount();
  Collect();
  const bool late = std::any_of(_pending.begin(), _pending.end(), [now](const Pending& p) {
    return !p.done && p.deliverFrame <= now;
  });
  if (late) {
    // The worker is behind (a loaded machine): wait rather than let timing change the match.
    while (std::any_of(_pending.begin(), _pending.end(), [now](const Pending& p) { return !p.done && p.deliverFrame <= now; })) {
      _service.WaitIdle();
      Collect();
    }
  }
  // Due jobs leave _pending before any delivery runs: a delivery may call Submit, and its
  // push_back would invalidate the iterators of the loop below.
  std::vector<Pending> due;
  for (auto it = _pending.begin(); it != _pending.end();) {
    if (it->done && it->deliverFrame <= now) {
      due.push_back(std::move(*it));
      it = _pending.erase(it);
    } else {
      ++it;
    }
  }
  for (Pending& job : due) {
    // Checked again because an earlier delivery in this loop may have ended this owner.
    if (!job.owner.expired()) job.deliver(std::move(job.result));
  }
}

}  // namespace engine
