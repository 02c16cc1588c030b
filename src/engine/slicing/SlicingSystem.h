#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/SceneSystem.h"
#include "engine/slicing/SliceService.h"

namespace engine {

/// The scene's cutting service: bodies are cut on the worker thread and their pieces handed
/// back in the frame loop (after Update), never in the frame that asked.
class SlicingSystem : public SceneSystem {
 public:
  using Delivery = std::function<void(std::optional<SliceResult>)>;

  explicit SlicingSystem(Scene& scene) : SceneSystem(scene) {}

  /// Queues a cut; `deliver` runs on the main thread in a later frame unless `owner` is gone.
  void Submit(Mesh mesh, const Plane& plane, const glm::vec4& capColor, const LifeToken& owner, Delivery deliver);
  [[nodiscard]] bool Busy() const { return _service.Busy() || !_pending.empty(); }
  /// Blocks until the worker is idle (tests); results still arrive through the frame loop.
  void WaitIdle() { _service.WaitIdle(); }

  void AfterUpdate(float deltaTime) override;

 private:
  struct Pending {
    SliceService::Ticket ticket;
    WeakLifeToken owner;
    Delivery deliver;
  };
  SliceService _service;
  std::vector<Pending> _pending;
};

}  // namespace engine
