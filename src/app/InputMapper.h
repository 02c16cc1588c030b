#pragma once

namespace engine {
class Scene;
}

namespace app {

/// Maps what the window heard this frame onto the scene's command record: the drawn joystick's
/// deflection (dragged by a finger or the mouse, pushed by the keys or a gamepad) becomes the
/// record's stick while the player fills it. When the autopilot or a replay fills the record,
/// the joystick shows the stick the match last took instead, and nothing the window heard
/// reaches the match.
void MapStick(engine::Scene& scene);

}  // namespace app
