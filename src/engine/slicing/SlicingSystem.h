#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/SceneSystem.h"
#include "engine/slicing/SliceService.h"

namespace engine {

/// The scene's cutting service: bodies are cut on the worker thread and their pieces handed
/// back in the frame loop (after Update), never in the frame that asked. The hand-over happens
/// a fixed number of frames after the request (waiting for the worker if it is late), so a
/// seeded match plays the same however busy the machine is.
class SlicingSystem : public SceneSystem {
 public:
  using Delivery = std::function<void(std::optional<SliceResult>)>;
  /// Frames between a request and the hand-over of its pieces.
  static constexpr std::int64_t kDeliveryFrames = 2;

  explicit SlicingSystem(Scene& scene) : SceneSystem(scene) {}

  /// Queues a cut; `deliver` runs on the main thread in a later frame unless `owner` is gone.
  void Submit(Mesh mesh, const Plane& plane, const glm::vec4& capColor, const LifeToken& owner, Delivery deliver);
  [[nodiscard]] bool Busy() const { return _service.Busy() || !_pending.empty(); }

  void AfterUpdate(float deltaTime) override;

 private:
  struct Pending {
    SliceService::Ticket ticket;
    std::int64_t deliverFrame;
    WeakLifeToken owner;
    Delivery deliver;
    bool done = false;
    std::optional<SliceResult> result;
  };
  void Collect();

  SliceService _service;
  std::vector<Pending> _pending;
};

}  // namespace engine
