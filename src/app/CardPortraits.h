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
  /// Draws the next look's square picture of `size` pixels with `renderer` (on its offscreen
  /// sheet, freed once the last look is drawn). Empty when the drawable is too small, and while
  /// QueueRest's pictures wait to be taken.
  render::Image DrawNext(render::Renderer& renderer, render::SceneRenderer& scenes, glm::ivec2 drawable);
  /// Draws every look left at once, read back from the GPU in one go: their pictures in look
  /// order from next() (each empty when the drawable is too small).
  std::vector<render::Image> DrawRest(render::Renderer& renderer, render::SceneRenderer& scenes, glm::ivec2 drawable);
  /// DrawRest in two halves: the looks left drawn on the renderer's sheet and sent to the GPU
  /// without waiting for it ...
  void QueueRest(render::Renderer& renderer, render::SceneRenderer& scenes, glm::ivec2 drawable);
  /// ... and, after other work, their pictures read back, in look order from next() (none when
  /// nothing is queued).
  std::vector<render::Image> TakeQueued(render::Renderer& renderer);
  /// Whether pictures drawn by QueueRest wait to be taken.
  [[nodiscard]] bool queued() const { return _queued; }

  /// One square picture of `size` pixels per hero look, in look order, all at once.
  /// Empty when the drawable is too small.
  static std::vector<render::Image> Render(render::Renderer& renderer, render::SceneRenderer& scenes,
                                           glm::ivec2 drawable, int size = 192);
  /// A square of `size` pixels from the middle of two pictures of the same view, one drawn over
  /// black and one over white: colour where something covers the background, clear where not.
  static render::Image Unmatte(const render::Image& overBlack, const render::Image& overWhite, int size);
  /// The same from the `side` pixels squares whose top left corners are `black` in `overBlack`
  /// and `white` in `overWhite` (two places on one sheet, say); empty when one is not inside.
  static render::Image Unmatte(const render::Image& overBlack, glm::ivec2 black, const render::Image& overWhite,
                               glm::ivec2 white, int side, int size);

 private:
  // The side of the square each look is drawn in.
  [[nodiscard]] int Square(glm::ivec2 drawable) const;
  // Draws look `look` over black at `topLeft` on a sheet `sheet` pixels big, and over white beside it.
  void Shoot(render::Renderer& renderer, render::SceneRenderer& scenes, int look, int square, glm::ivec2 topLeft,
             glm::ivec2 sheet);

  std::unique_ptr<engine::Engine> _studio;
  engine::Camera* _camera = nullptr;
  int _size;
  int _count;
  int _next = 0;
  bool _queued = false;
  int _queuedFirst = 0;     // the first look on the sheet
  int _queuedSquare = 0;    // the side of each picture on it, 0 when none could be drawn
  glm::ivec2 _queuedSheet{0};
};

}  // namespace app
