#include "app/CardPortraits.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/graphics/Camera.h"
#include "game/arena/Looks.h"
#include "render/RenderFrame.h"
#include "render/SceneRenderer.h"

namespace app {
namespace {

constexpr float kSpacing = 20.0f;            // metres between looks, so each stands alone in its shot
constexpr glm::vec3 kAim{0.0f, 0.5f, 0.0f};  // the middle of a look about 0.9 tall, its head large
constexpr float kDistance = 3.0f;
constexpr float kShown = 0.98f;  // metres of the look shown across the square
constexpr float kClear = 0.1f;   // cover below this is background

// std::lround for 0..255, the same byte, without a library call per channel (the page spent
// more time rounding the portraits than reading them back). Taking the whole part off a float
// this small is exact, so the half is judged as lround judges it.
std::uint8_t RoundByte(float v) {
  const int whole = static_cast<int>(v);
  return static_cast<std::uint8_t>(v - static_cast<float>(whole) >= 0.5f ? whole + 1 : whole);
}

}  // namespace

render::Image CardPortraits::Unmatte(const render::Image& overBlack, const render::Image& overWhite, int size) {
  const int side = std::min(overBlack.width, overBlack.height);
  if (overWhite.width != overBlack.width || overWhite.height != overBlack.height) return {};
  const glm::ivec2 middle((overBlack.width - side) / 2, (overBlack.height - side) / 2);
  return Unmatte(overBlack, middle, overWhite, middle, side, size);
}

render::Image CardPortraits::Unmatte(const render::Image& overBlack, glm::ivec2 black, const render::Image& overWhite,
                                     glm::ivec2 white, int side, int size) {
  render::Image out;
  if (size <= 0 || side <= 0 || black.x < 0 || black.y < 0 || white.x < 0 || white.y < 0 ||
      black.x + side > overBlack.width || black.y + side > overBlack.height || white.x + side > overWhite.width ||
      white.y + side > overWhite.height) {
    return out;
  }
  out.width = out.height = size;
  out.rgba.assign(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4, 0);
  // The source pixels under each picture pixel, the same span across as down (a box filter on
  // the way down).
  std::vector<int> from(static_cast<std::size_t>(size)), to(static_cast<std::size_t>(size));
  for (int i = 0; i < size; ++i) {
    from[static_cast<std::size_t>(i)] = i * side / size;
    to[static_cast<std::size_t>(i)] = std::max(from[static_cast<std::size_t>(i)] + 1, (i + 1) * side / size);
  }
  const auto pixel = [](const render::Image& image, glm::ivec2 at, int x, int y) {
    return image.rgba.data() + (static_cast<std::size_t>(at.y + y) * static_cast<std::size_t>(image.width) +
                                static_cast<std::size_t>(at.x + x)) * 4;
  };
  for (int y = 0; y < size; ++y) {
    const int ay = from[static_cast<std::size_t>(y)], by = to[static_cast<std::size_t>(y)];
    for (int x = 0; x < size; ++x) {
      const int ax = from[static_cast<std::size_t>(x)], bx = to[static_cast<std::size_t>(x)];
      // Whole sums, as exact as the floats they become.
      int b[3] = {0, 0, 0}, w[3] = {0, 0, 0};
      for (int sy = ay; sy < by; ++sy) {
        const std::uint8_t* pb = pixel(overBlack, black, ax, sy);
        const std::uint8_t* pw = pixel(overWhite, white, ax, sy);
        for (int sx = ax; sx < bx; ++sx, pb += 4, pw += 4) {
          for (int c = 0; c < 3; ++c) {
            b[c] += pb[c];
            w[c] += pw[c];
          }
        }
      }
      const float n = static_cast<float>((bx - ax) * (by - ay)) * 255.0f;
      glm::vec3 blackMean(static_cast<float>(b[0]), static_cast<float>(b[1]), static_cast<float>(b[2]));
      glm::vec3 whiteMean(static_cast<float>(w[0]), static_cast<float>(w[1]), static_cast<float>(w[2]));
      blackMean /= n;
      whiteMean /= n;
      // Over black a pixel is a·c, over white a·c + (1 - a): the difference is what shows through.
      float alpha = std::clamp(1.0f - (whiteMean.r - blackMean.r + whiteMean.g - blackMean.g + whiteMean.b - blackMean.b) / 3.0f,
                               0.0f, 1.0f);
      if (alpha < kClear) alpha = 0.0f;  // the frame's own grading shifts the two backgrounds a little
      const glm::vec3 colour = alpha > 1e-3f ? glm::clamp(blackMean / alpha, 0.0f, 1.0f) : glm::vec3(0.0f);
      const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)) * 4;
      out.rgba[i] = RoundByte(colour.r * 255.0f);
      out.rgba[i + 1] = RoundByte(colour.g * 255.0f);
      out.rgba[i + 2] = RoundByte(colour.b * 255.0f);
      out.rgba[i + 3] = RoundByte(alpha * 255.0f);
    }
  }
  return out;
}

CardPortraits::CardPortraits(int size)
    : _studio(std::make_unique<engine::Engine>()), _size(size), _count(game::kHeroLookCount) {
  _studio->AddScene({"Portraits", [this](engine::Scene& scene) {
                       for (int i = 0; i < game::kHeroLookCount; ++i) {
                         engine::GameObject& stand = scene.CreateGameObject("Stand");
                         stand.transform().SetPosition({kSpacing * static_cast<float>(i), 0.0f, 0.0f});
                         game::BuildHeroLook(scene, stand.transform(), i);
                       }
                       engine::GameObject& cam = scene.CreateGameObject("Main Camera");
                       cam.SetTag("MainCamera");
                       _camera = &cam.AddComponent<engine::Camera>();
                     }});
  _studio->LoadScene(0);
  _studio->StepFrames(1);  // the rigs take their idle pose
}

CardPortraits::~CardPortraits() = default;

int CardPortraits::Square(glm::ivec2 drawable) const {
  // Each look is drawn in a square half as big again as the portrait (enough for the filter on
  // the way down), no bigger than the drawable would hold.
  return std::min({drawable.x, drawable.y, _size * 3 / 2});
}

void CardPortraits::Shoot(render::Renderer& renderer, render::SceneRenderer& scenes, int look, int square,
                          glm::ivec2 topLeft, glm::ivec2 sheet) {
  engine::Scene& scene = *_studio->activeScene();
  _camera->fieldOfView = glm::degrees(2.0f * std::atan(0.5f * kShown / kDistance));
  const glm::vec3 aim = kAim + glm::vec3(kSpacing * static_cast<float>(look), 0.0f, 0.0f);
  // A little above and to the side of the face, as on a trading card.
  const glm::vec3 from = aim + glm::normalize(glm::vec3(0.35f, 0.25f, 1.0f)) * kDistance;
  _camera->transform().SetPosition(from);
  _camera->transform().SetRotation(render::CameraView::LookRotation(from, aim));
  render::RenderFrame frame;
  for (int pass = 0; pass < 2; ++pass) {
    _camera->backgroundColor = pass == 0 ? glm::vec4(0, 0, 0, 1) : glm::vec4(1, 1, 1, 1);
    scenes.Build(scene, glm::vec2(static_cast<float>(square)), frame);
    frame.shadowsAsLast = pass == 1;  // only the background changed: the same shadows
    // Over black on the left, over white beside it.
    renderer.RenderToSheet(frame, glm::ivec2(square), topLeft + glm::ivec2(pass * square, 0), sheet);
  }
}

render::Image CardPortraits::DrawNext(render::Renderer& renderer, render::SceneRenderer& scenes, glm::ivec2 drawable) {
  if (done() || _queued) return {};
  const int i = _next++;
  if (drawable.x < 16 || drawable.y < 16 || !_camera) return {};
  const int square = Square(drawable);
  Shoot(renderer, scenes, i, square, glm::ivec2(0), glm::ivec2(2 * square, square));
  const render::Image both = renderer.ReadSheet(glm::ivec2(0), glm::ivec2(2 * square, square));
  if (done()) renderer.FreeSheet();
  return Unmatte(both, glm::ivec2(0), both, glm::ivec2(square, 0), square, _size);
}

std::vector<render::Image> CardPortraits::DrawRest(render::Renderer& renderer, render::SceneRenderer& scenes,
                                                   glm::ivec2 drawable) {
  QueueRest(renderer, scenes, drawable);
  return TakeQueued(renderer);
}

void CardPortraits::QueueRest(render::Renderer& renderer, render::SceneRenderer& scenes, glm::ivec2 drawable) {
  if (_queued || done()) return;
  _queued = true;
  _queuedFirst = _next;
  _queuedSquare = drawable.x < 16 || drawable.y < 16 || !_camera ? 0 : Square(drawable);
  if (_queuedSquare == 0) return;
  // Two looks a row, each over black and over white, all drawn before any is read back: the
  // read back then waits for the GPU once, or not at all when it comes after other work.
  const int square = _queuedSquare;
  _queuedSheet = glm::ivec2(4 * square, (_count - _queuedFirst + 1) / 2 * square);
  for (int i = _queuedFirst; i < _count; ++i) {
    const int k = i - _queuedFirst;
    Shoot(renderer, scenes, i, square, glm::ivec2(k % 2 * 2 * square, k / 2 * square), _queuedSheet);
  }
  renderer.Flush();  // the GPU can start on them now
}

std::vector<render::Image> CardPortraits::TakeQueued(render::Renderer& renderer) {
  std::vector<render::Image> portraits;
  if (!_queued) return portraits;
  _queued = false;
  _next = _count;
  portraits.resize(static_cast<std::size_t>(_count - _queuedFirst));
  if (_queuedSquare == 0) return portraits;
  const int square = _queuedSquare;
  const render::Image all = renderer.ReadSheet(glm::ivec2(0), _queuedSheet);
  renderer.FreeSheet();
  for (int k = 0; k < _count - _queuedFirst; ++k) {
    const glm::ivec2 at(k % 2 * 2 * square, k / 2 * square);
    portraits[static_cast<std::size_t>(k)] = Unmatte(all, at, all, at + glm::ivec2(square, 0), square, _size);
  }
  return portraits;
}

std::vector<render::Image> CardPortraits::Render(render::Renderer& renderer, render::SceneRenderer& scenes,
                                                 glm::ivec2 drawable, int size) {
  if (drawable.x < 16 || drawable.y < 16) return {};
  CardPortraits studio(size);
  return studio.DrawRest(renderer, scenes, drawable);
}

}  // namespace app
