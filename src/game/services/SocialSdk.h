#pragma once

#include <functional>
#include <memory>

namespace game {

/// The social-network service: started once per launch, told about every activation of the
/// app. Phones back it with the vendor's SDK, the desktop build writes its calls to a local
/// file (DesktopSdks), tests install a fake. Everything, the completion callback included,
/// runs on the main thread.
class SocialSdk {
 public:
  using InitCallback = std::function<void()>;

  virtual ~SocialSdk() = default;
  /// Starts the SDK. `onInitComplete` runs once start-up has finished, at once or in a later
  /// frame; the SDK may still have failed (ask IsInitialized). An SDK that never finishes
  /// never calls it.
  virtual void Init(InitCallback onInitComplete) = 0;
  /// True once start-up has succeeded.
  [[nodiscard]] virtual bool IsInitialized() const = 0;
  /// Reports one activation of the app (a launch or a return to the foreground).
  virtual void ActivateApp() = 0;

  /// The process-wide SDK: the null one until the app installs another.
  static std::shared_ptr<SocialSdk> Current();
  /// Installs `sdk`; nullptr restores the null SDK.
  static void Install(std::shared_ptr<SocialSdk> sdk);
};

/// No social network (switched off, or a build without the service): never initialised, so
/// nothing is ever reported.
class NullSocialSdk final : public SocialSdk {
 public:
  void Init(InitCallback) override {}
  [[nodiscard]] bool IsInitialized() const override { return false; }
  void ActivateApp() override {}
};

}  // namespace game
