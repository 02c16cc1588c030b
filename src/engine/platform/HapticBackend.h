#pragma once

#include <memory>

namespace engine {

/// The device's haptics facility. Phones back it with their vibration engine; the desktop
/// build rumbles a connected gamepad; headless runs and tests use the null backend or a fake.
class HapticBackend {
 public:
  enum class Preset { Selection, Success, Warning, Failure, LightImpact, MediumImpact, HeavyImpact, RigidImpact, SoftImpact };
  virtual ~HapticBackend() = default;
  /// Whether the device can play the presets at all.
  [[nodiscard]] virtual bool IsSupported() const = 0;
  virtual void Play(Preset preset) = 0;

  /// The process-wide backend (the null one until the window layer installs another).
  static HapticBackend& Current();
  /// Installs `backend` (nullptr restores the null backend).
  static void Install(std::shared_ptr<HapticBackend> backend);
};

/// No haptics: unsupported, plays nothing.
class NullHapticBackend final : public HapticBackend {
 public:
  [[nodiscard]] bool IsSupported() const override { return false; }
  void Play(Preset) override {}
};

}  // namespace engine
