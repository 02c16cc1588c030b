/*
 * Keeps a never-null backend in one static slot, which Install() replaces and Current()
 * dereferences unchecked.
 */
#include "engine/platform/HapticBackend.h"

namespace engine {
namespace {
std::shared_ptr<HapticBackend>& Slot() {
  static std::shared_ptr<HapticBackend> backend = std::make_shared<NullHapticBackend>();
  return backend;
}
}  // namespace

// The reference carries no ownership, so fetch it again after Install().
HapticBackend& HapticBackend::Current() { return *Slot(); }

void HapticBackend::Install(std::shared_ptr<HapticBackend> backend) {
  Slot() = backend ? std::move(backend) : std::make_shared<NullHapticBackend>();
}

}  // namespace engine
