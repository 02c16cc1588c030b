// One frame of a busy scene's tweens: floats, positions, colours and shakes, all looping so
// the set stays the same size from frame to frame.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/tween/TweenManager.h"

namespace {

struct Props {
  std::vector<float> floats;
  std::vector<glm::vec3> positions;
  std::vector<glm::vec4> colours;
};

void BM_TweenManagerUpdate(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  engine::TweenManager tweens(7);
  Props props{std::vector<float>(static_cast<std::size_t>(count)),
              std::vector<glm::vec3>(static_cast<std::size_t>(count)),
              std::vector<glm::vec4>(static_cast<std::size_t>(count), glm::vec4(1.0f))};
  int updates = 0;
  for (int i = 0; i < count; ++i) {
    const auto index = static_cast<std::size_t>(i);
    switch (i % 4) {
      case 0:
        tweens.To([&props, index] { return props.floats[index]; }, [&props, index](float v) { props.floats[index] = v; },
                  10.0f, 0.5f + 0.01f * static_cast<float>(i % 50))
            .SetLoops(-1, engine::LoopType::Yoyo)
            .OnUpdate([&updates] { ++updates; });
        break;
      case 1:
        tweens.To([&props, index] { return props.positions[index]; },
                  [&props, index](const glm::vec3& v) { props.positions[index] = v; }, glm::vec3(1.0f, 2.0f, 3.0f), 0.7f)
            .SetEase(engine::Ease::OutBack)
            .SetLoops(-1, engine::LoopType::Restart);
        break;
      case 2:
        tweens.To([&props, index] { return props.colours[index]; },
                  [&props, index](const glm::vec4& v) { props.colours[index] = v; }, glm::vec4(1.0f, 0.0f, 0.0f, 0.5f),
                  0.3f)
            .SetLoops(-1, engine::LoopType::Yoyo)
            .SetUpdate(true);
        break;
      default:
        tweens.ShakeRotation([&props, index] { return props.positions[index]; },
                             [&props, index](const glm::vec3& v) { props.positions[index] = v; }, 0.5f,
                             glm::vec3(0.0f, 15.0f, 0.0f))
            .SetLoops(-1, engine::LoopType::Restart);
        break;
    }
  }
  for (auto _ : state) {
    tweens.Update(1.0f / 60.0f, 1.0f / 60.0f);
    benchmark::DoNotOptimize(props.floats.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * count);
  benchmark::DoNotOptimize(updates);
}
BENCHMARK(BM_TweenManagerUpdate)->Arg(50)->Arg(200)->Arg(1000);

// A frame in which every one of `count` health bars is re-aimed: it kills its pair of glides by
// id and starts a new pair, then the tweens move. The cost per bar should not grow with the
// number of bars.
void BM_TweenManagerReaim(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  engine::TweenManager tweens(7);
  std::vector<float> red(static_cast<std::size_t>(count)), white(static_cast<std::size_t>(count));
  std::vector<std::string> ids;
  for (int i = 0; i < count; ++i) ids.push_back("HW" + std::to_string(i));
  float aim = 0.0f;
  for (auto _ : state) {
    aim = aim > 0.5f ? 0.0f : aim + 0.01f;
    for (std::size_t i = 0; i < ids.size(); ++i) {
      tweens.Kill(ids[i]);
      tweens.To([&red, i] { return red[i]; }, [&red, i](float v) { red[i] = v; }, aim, 0.3f).SetId(ids[i]);
      tweens.To([&white, i] { return white[i]; }, [&white, i](float v) { white[i] = v; }, aim, 0.5f).SetId(ids[i]);
    }
    tweens.Update(1.0f / 60.0f, 1.0f / 60.0f);
    benchmark::DoNotOptimize(red.data());
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_TweenManagerReaim)->Arg(30)->Arg(300);

}  // namespace
