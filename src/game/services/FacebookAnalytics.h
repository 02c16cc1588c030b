#pragma once

#include <memory>

#include "engine/core/Component.h"

namespace game {

class SocialSdk;

/// Starts the social-network SDK and reports every activation of the app to it: once when
/// start-up succeeds, and on every return from the background while the SDK is ready.
class FacebookAnalytics : public engine::Component {
 public:
  /// On an iPhone the frame rate is set to 60 first; then the installed SDK
  /// (SocialSdk::Current) is started with FBInitCallback as its completion callback.
  void Awake() override;
  /// Start-up finished: reports an activation when the SDK says it is initialised.
  void FBInitCallback();
  /// Back from the background (false): reports an activation if the SDK is ready. Going to
  /// the background (true) reports nothing.
  void OnApplicationPause(bool paused) override;

 private:
  std::shared_ptr<SocialSdk> _sdk;  // the SDK this component started, even if another is installed later
};

}  // namespace game
