#pragma once

#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "render/Renderer.h"

namespace engine {
class Camera;
class Engine;
}  // namespace engine

namespace render {
class SceneRenderer;
}

namespace app {

/// Pictures of the hero looks for their cards, made at start-up: each look stands alone
/// in a small studio scene, drawn by the game's own scene and mesh renderers, over black and
/// over white; the two pictures give each pixel its colour and its cover, so the portrait has
/// a clear background (and a tint can turn it into a silhouette).
class CardPortraits {
 public:
  /// The studio with every look in it, posed; nothing drawn yet.
  explicit CardPortraits(int size = 192);
  ~CardPortraits();
  CardPortraits(const CardPortraits&) = delete;
  CardPortraits& operator=(const CardPortraits&) = delete;

  /// Whether every look has its portrait.
  [[nodiscard]] bool done() const { return _next >= _count; }
  /// The look the next DrawNext draws.
  [[nodiscard]] int next() const { return _next; }
  /// Draws the next look's square picture of `size` pixels with `renderer` into the window's back
  /// buffer (overwritten by the frame drawn after it). Empty when the drawable is too small.
  render::Image DrawNext(render::Renderer& renderer, render::SceneRenderer& scenes, glm::ivec2 drawable);

  /// One square picture of `size` pixels per hero look, in look order, all at once.
  /// Empty when the drawable is too small.
  static std::vector<render::Image> Render(render::Renderer& renderer, render::SceneRenderer& scenes,
                                           glm::ivec2 drawable, int size = 192);
  /// A square of `size` pixels from the middle of two pictures of the same view, one drawn over
  /// black and one over white: colour where something covers the background, clear where not.
  static render::Image Unmatte(const render::Image& overBlack, const render::Image& overWhite, int size);

 private:
  std::unique_ptr<engine::Engine> _studio;
  engine::Camera* _camera = nullptr;
  int _size;
  int _count;
  int _next = 0;
};

}  // namespace app
