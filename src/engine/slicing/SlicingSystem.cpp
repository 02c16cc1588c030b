#include "engine/slicing/SlicingSystem.h"

#include <algorithm>

namespace engine {

void SlicingSystem::Submit(Mesh mesh, const Plane& plane, const glm::vec4& capColor, const LifeToken& owner,
                           Delivery deliver) {
  SliceService::Ticket ticket = _service.Submit(std::move(mesh), plane, capColor, 0);
  _pending.push_back(Pending{ticket, owner, std::move(deliver)});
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
  for (SliceService::Completed& done : _service.Poll()) {
    auto it = std::find_if(_pending.begin(), _pending.end(), [&](const Pending& p) { return p.ticket == done.ticket; });
    if (it == _pending.end()) continue;
    Pending job = std::move(*it);
    _pending.erase(it);
    if (!job.owner.expired()) job.deliver(std::move(done.result));
  }
}

}  // namespace engine
