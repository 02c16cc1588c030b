/*
 * Turns a guard's complaint into one log line per object and problem text, with the pairs already
 * told kept in a set on the scene system.
 */
#include "game/core/SceneErrors.h"

#include <fmt/format.h>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"

namespace game {

bool SceneErrors::Report(const engine::Component& who, std::string_view type, std::string_view problem) {
  const engine::GameObject& object = who.gameObject();
  // The type is not part of the key.
  if (!_reported.emplace(object.GetInstanceID(), std::string(problem)).second) return false;
  engine::Log::Error(fmt::format("Scene error: {} on '{}' {}", type, object.name(), problem), &object);
  return true;
}

void ReportSceneError(const engine::Component& who, std::string_view type, std::string_view problem) {
  who.scene().GetSystem<SceneErrors>().Report(who, type, problem);
}

}  // namespace game
