#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "render/Renderer.h"

namespace render {
class SceneRenderer;
}

namespace app {

/// Pictures of the hero looks for their cards, made once at start-up: each look stands alone
/// in a small studio scene, drawn by the game's own scene and mesh renderers, over black and
/// over white; the two pictures give each pixel its colour and its cover, so the portrait has
/// a clear background (and a tint can turn it into a silhouette).
class CardPortraits {
 public:
  /// One square picture of `size` pixels per hero look, in look order, drawn with `renderer`
  /// into the window's back buffer (call before the first real frame; it is overwritten).
  /// Empty when the drawable is too small.
  static std::vector<render::Image> Render(render::Renderer& renderer, render::SceneRenderer& scenes,
                                           glm::ivec2 drawable, int size = 192);
  /// A square of `size` pixels from the middle of two pictures of the same view, one drawn over
  /// black and one over white: colour where something covers the background, clear where not.
  static render::Image Unmatte(const render::Image& overBlack, const render::Image& overWhite, int size);
};

}  // namespace app
