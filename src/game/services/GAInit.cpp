/*
 * Starts whichever analytics SDK is installed when the component wakes, so Install must have run
 * by then.
 */
#include "game/services/GAInit.h"

#include "game/services/AnalyticsSdk.h"

namespace game {

void GAInit::Awake() { AnalyticsSdk::Current()->Initialize(); }

}  // namespace game
