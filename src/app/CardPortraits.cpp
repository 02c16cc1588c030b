#include "app/CardPortraits.h"

#include <algorithm>
#include <cmath>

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

}  // namespace

render::Image CardPortraits::Unmatte(const render::Image& overBlack, const render::Image& overWhite, int size) {
  render::Image out;
  const int side = std::min(overBlack.width, overBlack.height);
  if (size <= 0 || side <= 0 || overWhite.width != overBlack.width || overWhite.height != overBlack.height) return out;
  out.width = out.height = size;
  out.rgba.assign(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4, 0);
  const int x0 = (overBlack.width - side) / 2, y0 = (overBlack.height - side) / 2;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Average the source pixels under this one (a box filter on the way down).
      const int ax = x0 + x * side / size, bx = std::max(ax + 1, x0 + (x + 1) * side / size);
      const int ay = y0 + y * side / size, by = std::max(ay + 1, y0 + (y + 1) * side / size);
      glm::vec3 black(0.0f), white(0.0f);
      for (int sy = ay; sy < by; ++sy) {
        for (int sx = ax; sx < bx; ++sx) {
          black += glm::vec3(overBlack.At(sx, sy));
          white += glm::vec3(overWhite.At(sx, sy));
        }
      }
      const float n = static_cast<float>((bx - ax) * (by - ay)) * 255.0f;
      black /= n;
      white /= n;
      // Over black a pixel is a·c, over white a·c + (1 - a): the difference is what shows through.
      float alpha = std::clamp(1.0f - (white.r - black.r + white.g - black.g + white.b - black.b) / 3.0f, 0.0f, 1.0f);
      if (alpha < kClear) alpha = 0.0f;  // the frame's own grading shifts the two backgrounds a little
      const glm::vec3 colour = alpha > 1e-3f ? glm::clamp(black / alpha, 0.0f, 1.0f) : glm::vec3(0.0f);
      const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)) * 4;
      out.rgba[i] = static_cast<std::uint8_t>(std::lround(colour.r * 255.0f));
      out.rgba[i + 1] = static_cast<std::uint8_t>(std::lround(colour.g * 255.0f));
      out.rgba[i + 2] = static_cast<std::uint8_t>(std::lround(colour.b * 255.0f));
      out.rgba[i + 3] = static_cast<std::uint8_t>(std::lround(alpha * 255.0f));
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

render::Image CardPortraits::DrawNext(render::Renderer& renderer, render::SceneRenderer& scenes, glm::ivec2 drawable) {
  if (done()) return {};
  const int i = _next++;
  if (drawable.x < 16 || drawable.y < 16 || !_camera) return {};
  engine::Scene& scene = *_studio->activeScene();
  // Each look is drawn in a square of the drawable's corner half as big again as the portrait
  // (enough for the filter on the way down): a full screen of pixels sixteen times over kept a
  // phone's GPU, and the page waiting on it, busy for most of a second at start-up.
  const int square = std::min({drawable.x, drawable.y, _size * 3 / 2});
  _camera->fieldOfView = glm::degrees(2.0f * std::atan(0.5f * kShown / kDistance));
  const glm::ivec2 corner(0, drawable.y - square);  // the bottom left, from the top left
  const glm::vec3 aim = kAim + glm::vec3(kSpacing * static_cast<float>(i), 0.0f, 0.0f);
  // A little above and to the side of the face, as on a trading card.
  const glm::vec3 from = aim + glm::normalize(glm::vec3(0.35f, 0.25f, 1.0f)) * kDistance;
  _camera->transform().SetPosition(from);
  _camera->transform().SetRotation(render::CameraView::LookRotation(from, aim));
  render::RenderFrame frame;
  render::Image shots[2];
  for (int pass = 0; pass < 2; ++pass) {
    _camera->backgroundColor = pass == 0 ? glm::vec4(0, 0, 0, 1) : glm::vec4(1, 1, 1, 1);
    scenes.Build(scene, glm::vec2(static_cast<float>(square)), frame);
    renderer.Render(frame, glm::ivec2(square));
    shots[pass] = renderer.ReadPixels(corner, glm::ivec2(square));
  }
  return Unmatte(shots[0], shots[1], _size);
}

std::vector<render::Image> CardPortraits::Render(render::Renderer& renderer, render::SceneRenderer& scenes,
                                                 glm::ivec2 drawable, int size) {
  std::vector<render::Image> portraits;
  if (drawable.x < 16 || drawable.y < 16) return portraits;
  CardPortraits studio(size);
  while (!studio.done()) portraits.push_back(studio.DrawNext(renderer, scenes, drawable));
  return portraits;
}

}  // namespace app
