#include "app/InputMapper.h"

#include "engine/core/Scene.h"
#include "engine/ui/Joystick.h"
#include "game/core/CommandRecord.h"
#include "game/ui/UIManager.h"

namespace app {

void MapStick(engine::Scene& scene) {
  auto& record = scene.GetSystem<game::CommandRecord>();
  engine::Joystick* stick = game::UIManager::HasIn(scene) ? game::UIManager::In(scene).joystick.Get() : nullptr;
  if (game::PlayerCommands* commands = record.nextFrom(game::CommandSource::Player)) {
    commands->stick = stick ? glm::vec2(stick->Horizontal(), stick->Vertical()) : glm::vec2(0.0f);
  } else if (stick) {
    stick->SetInput(record.taken().stick);
  }
}

}  // namespace app
