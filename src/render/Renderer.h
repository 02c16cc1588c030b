#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/type_precision.hpp>

#include "render/RenderFrame.h"

namespace render {

class Window;

/// Quality knobs fixed when the renderer is made.
struct RendererOptions {
  int shadowMapSize = 2048;  ///< Texels per side of the sun's shadow map; clamped to 256..4096.
  int msaaSamples = 4;       ///< Multisampling of the scene; 0 or 1 turns it off, clamped to the GPU's limit.
};

/// An RGBA8 picture, top row first.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;

  /// Pixel at column x, row y (0 = top); no bounds check.
  [[nodiscard]] glm::u8vec4 At(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
  }
};

/// Counters of the last Render call.
struct RenderStats {
  int drawCalls = 0;         ///< Scene and shadow draws, post pass excluded.
  std::size_t triangles = 0;  ///< Scene triangles (shadow pass not counted).
  std::size_t uploads = 0;    ///< Meshes sent to the GPU this frame.
  std::size_t cachedMeshes = 0;
};

/// Draws a RenderFrame into the window: sun shadow map, lit flat-shaded meshes, transparent
/// items, then a colour-adjustment pass; Dear ImGui goes on top between BeginUi and EndUi.
/// Needs the window's GL context current on the calling thread.
class Renderer {
 public:
  /// Builds shaders and targets; null (and `error` filled) if the GPU refuses them.
  static std::unique_ptr<Renderer> Create(Window& window, const RendererOptions& options = {},
                                          std::string* error = nullptr);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  /// Renders the frame over the whole drawable. Meshes are uploaded on first sight and again when
  /// their version (or vertex/index count) changes; uploads unused for a few seconds are freed.
  void Render(const RenderFrame& frame);
  /// Starts a Dear ImGui frame; no-op when the window has no UI.
  void BeginUi();
  /// Finishes the Dear ImGui frame and draws it over the scene.
  void EndUi();

  /// The window's back buffer as drawn so far (call before Window::Present).
  [[nodiscard]] Image ReadPixels() const;
  /// Writes ReadPixels() as a PNG; false when the file cannot be written.
  bool SaveScreenshot(const std::string& path) const;
  /// Frees the GPU copy of `mesh` now (e.g. right before the mesh is destroyed, so a new mesh at
  /// the same address is not mistaken for it).
  void ForgetMesh(const engine::Mesh* mesh);

  /// Uploads `image` (rows top first, straight alpha) as a texture the UI can draw by its id
  /// (a Dear ImGui texture id); 0 when it cannot. Free it with DeleteTexture.
  [[nodiscard]] unsigned UploadTexture(const Image& image);
  /// Frees a texture made by UploadTexture (0 is ignored).
  void DeleteTexture(unsigned texture);

  [[nodiscard]] const RenderStats& stats() const { return stats_; }

 private:
  struct Impl;
  Renderer();
  std::unique_ptr<Impl> impl_;
  RenderStats stats_;
};

}  // namespace render
