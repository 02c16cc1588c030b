/*
 * Links the app's life cycle to the installed social SDK. Awake fetches and starts the SDK, whose
 * callback reports the first activation; later ones come from OnApplicationPause. Both paths ask
 * IsInitialized first, so with the null SDK nothing is reported.
 */
#include "game/services/FacebookAnalytics.h"

#if defined(__APPLE__)
#include <TargetConditionals.h>
#endif

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "game/services/SocialSdk.h"

namespace game {
namespace {

// Apple's header defines TARGET_OS_IPHONE as 0 on a Mac, so the value is tested and not just its
// presence.
constexpr bool RunsOnIPhone() {
#if defined(__APPLE__) && defined(TARGET_OS_IPHONE) && TARGET_OS_IPHONE
  return true;
#else
  return false;
#endif
}

}  // namespace

void FacebookAnalytics::Awake() {
  if (RunsOnIPhone()) scene().engine().targetFrameRate = 60;
  // Stored before Init because an SDK may run the callback inside Init, as the desktop one does,
  // and FBInitCallback reads _sdk.
  _sdk = SocialSdk::Current();
  // The SDK may finish after this component is gone (a scene change): then nobody reports.
  engine::Ref<FacebookAnalytics> self(this);
  _sdk->Init([self] {
    if (FacebookAnalytics* live = self.Get()) live->FBInitCallback();
  });
}

void FacebookAnalytics::FBInitCallback() {
  if (_sdk && _sdk->IsInitialized()) _sdk->ActivateApp();
}

void FacebookAnalytics::OnApplicationPause(bool paused) {
  // A return to the foreground during start-up is skipped here; the completion callback reports
  // the activation instead.
  if (!paused && _sdk && _sdk->IsInitialized()) _sdk->ActivateApp();
}

}  // namespace game
