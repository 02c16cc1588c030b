/*
 * Keeps the process-wide analytics SDK in one function-local slot, created on first use and never
 * left null, so callers can use Current() unchecked.
 */
#include "game/services/AnalyticsSdk.h"

namespace game {
namespace {
std::shared_ptr<AnalyticsSdk>& Slot() {
  static std::shared_ptr<AnalyticsSdk> sdk = std::make_shared<NullAnalyticsSdk>();
  return sdk;
}
}  // namespace

// Returns a shared owner, so an SDK fetched here stays alive for its holder after Install replaces
// it.
std::shared_ptr<AnalyticsSdk> AnalyticsSdk::Current() { return Slot(); }

void AnalyticsSdk::Install(std::shared_ptr<AnalyticsSdk> sdk) {
  Slot() = sdk ? std::move(sdk) : std::make_shared<NullAnalyticsSdk>();
}

}  // namespace game
