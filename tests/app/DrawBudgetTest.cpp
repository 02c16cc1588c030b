#include <algorithm>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "game/arena/ArenaLoader.h"
#include "game/sim/GameSession.h"
#include "game/ui/MenuFlow.h"
#include "render/Renderer.h"
#include "render/SceneRenderer.h"
#include "render/Window.h"
#include "support/OffscreenWindow.h"

// What a real match costs the GPU in draws: the shipped arena, the autopilot fighting, the
// game's own camera, shadows and all. Counted, not timed, so it holds on any machine.
namespace {

class DrawBudgetTest : public render::test::OffscreenWindow {
 protected:
  static void SetUpTestSuite() {
    // The portrait shape the game ships in, small: the count depends on the view, not the pixels.
    render::WindowOptions options;
    options.width = 180;
    options.height = 320;
    options.ui = false;
    OpenWindow(options);
  }
};

TEST_F(DrawBudgetTest, AMatchInTheShippedArenaStaysWithinBudget) {
  render::Renderer& renderer = *renderer_;

  const game::ArenaLoadResult arena = game::ArenaLoader::LoadFile(game::ArenaLoader::DefaultArenaPath());
  ASSERT_TRUE(arena.ok()) << arena.error;
  game::SessionOptions session;
  session.seed = 7;
  session.arena = *arena.data;
  session.autopilot = true;
  session.loadingTime = 1;
  game::GameSession game(session);
  game.Boot();
  ASSERT_TRUE(game.RunUntilArena());
  engine::Engine& engine = game.engine();
  engine.StepFrames(2);
  auto* flow = engine.activeScene()->FindObjectOfType<game::MenuFlow>();
  ASSERT_TRUE(flow);
  flow->Play();

  render::SceneRenderer collector;
  render::RenderFrame frame;
  int most = 0, sceneItems = 0;
  std::size_t culled = 0, instances = 0;
  // Twenty seconds of fighting, looked at twice a second.
  for (int i = 0; i < 40; ++i) {
    engine.StepFrames(30);
    collector.Build(*engine.activeScene(), {180.0f, 320.0f}, frame);
    renderer.Render(frame);
    window_->Present();
    collector.ReleaseUnused([&](const engine::Mesh* m) { renderer.ForgetMesh(m); });
    const render::RenderStats& s = renderer.stats();
    if (s.drawCalls > most) {
      most = s.drawCalls;
      sceneItems = static_cast<int>(frame.items.size());
    }
    culled += s.culled;
    instances += s.instances;
  }
  RecordProperty("mostDrawCalls", most);
  EXPECT_LE(most, 150) << "the busiest frame (" << sceneItems << " items) made " << most << " draws";
  EXPECT_GT(culled, 0u) << "the game's camera never looks at the whole arena: something must be culled";
  EXPECT_GT(instances, static_cast<std::size_t>(most)) << "nothing was drawn";
}

}  // namespace
