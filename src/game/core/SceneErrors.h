#pragma once

#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/SceneSystem.h"

namespace engine {
class Component;
}

namespace game {

/// Reports a broken scene set-up (a missing owner, template, collider or look) as one error
/// line naming the object, once per object and problem, so a guard that skips the work still
/// tells the reader why. Only for guards that never fire in a well-built arena: every line
/// goes into the event log.
class SceneErrors : public engine::SceneSystem {
 public:
  using engine::SceneSystem::SceneSystem;

  /// Logs "Scene error: <type> on '<object>' <problem>" the first time; false afterwards.
  bool Report(const engine::Component& who, std::string_view type, std::string_view problem);

 private:
  std::set<std::pair<int, std::string>> _reported;
};

/// Shorthand: the scene's SceneErrors reports `problem` for `who`.
void ReportSceneError(const engine::Component& who, std::string_view type, std::string_view problem);

}  // namespace game
