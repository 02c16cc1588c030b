/*
 * Holds the process-wide social SDK in a lazily created slot that is never null; Install swaps it,
 * while earlier holders keep theirs alive.
 */
#include "game/services/SocialSdk.h"

namespace game {
namespace {
std::shared_ptr<SocialSdk>& Slot() {
  static std::shared_ptr<SocialSdk> sdk = std::make_shared<NullSocialSdk>();
  return sdk;
}
}  // namespace

std::shared_ptr<SocialSdk> SocialSdk::Current() { return Slot(); }

void SocialSdk::Install(std::shared_ptr<SocialSdk> sdk) { Slot() = sdk ? std::move(sdk) : std::make_shared<NullSocialSdk>(); }

}  // namespace game
