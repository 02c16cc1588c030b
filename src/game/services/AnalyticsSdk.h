#pragma once

#include <memory>

namespace game {

/// The analytics service the game starts at launch. Phones back it with the vendor's SDK, the
/// desktop build writes its calls to a local file (DesktopSdks), tests install a fake.
class AnalyticsSdk {
 public:
  virtual ~AnalyticsSdk() = default;
  /// Starts the SDK with the keys it was configured with; safe to call more than once.
  virtual void Initialize() = 0;

  /// The process-wide SDK: the null one until the app installs another.
  static std::shared_ptr<AnalyticsSdk> Current();
  /// Installs `sdk`; nullptr restores the null SDK.
  static void Install(std::shared_ptr<AnalyticsSdk> sdk);
};

/// No analytics (switched off, or a build without the service): does nothing.
class NullAnalyticsSdk final : public AnalyticsSdk {
 public:
  void Initialize() override {}
};

}  // namespace game
