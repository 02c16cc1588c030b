#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/type_precision.hpp>

#include "engine/graphics/GraphicsQuality.h"
#include "render/RenderFrame.h"

namespace render {

class Window;

/// Quality knobs; the defaults are the High tier.
struct RendererOptions {
  int shadowMapSize = 2048;  ///< Texels per side of the sun's shadow map; clamped to 256..4096.
  int msaaSamples = 4;       ///< Multisampling of the scene; 0 or 1 turns it off, clamped to the GPU's limit.
  float renderScale = 1.0f;  ///< Scene resolution as a fraction of the window's, 0.25..1; scaled up to fill it.

  /// The knobs of one quality tier: High is the full picture, Medium halves the shadow map and
  /// the multisampling and draws at 85 %, Low turns multisampling off, uses a 512 shadow map and
  /// draws at 70 %.
  static RendererOptions ForTier(engine::QualityTier tier);
  bool operator==(const RendererOptions&) const = default;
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
  int drawCalls = 0;            ///< Scene and shadow draws, post pass excluded.
  int shadowDrawCalls = 0;      ///< The shadow pass's share of drawCalls.
  std::size_t triangles = 0;    ///< Scene triangles, every instance counted (shadow pass not counted).
  std::size_t instances = 0;    ///< Items drawn in the scene pass.
  std::size_t shadowInstances = 0;  ///< Items drawn into the shadow map.
  std::size_t culled = 0;       ///< Items outside the camera's view, left out of the scene pass.
  int uiDrawCalls = 0;          ///< Dear ImGui's draws over the scene (EndUi), not in drawCalls.
  std::size_t uploads = 0;      ///< Meshes sent to the GPU this frame.
  std::size_t cachedMeshes = 0;
};

/// Draws a RenderFrame into the window: sun shadow map, lit flat-shaded meshes, transparent
/// items, then a colour-adjustment pass; Dear ImGui goes on top between BeginUi and EndUi.
/// Items sharing a mesh go to the GPU as one instanced draw with their own transform, colours
/// and blend weights; items outside the camera's view (or, for the shadow map, the sun's) are
/// not drawn at all. Needs the window's GL context current on the calling thread.
class Renderer {
 public:
  /// Builds shaders and targets; null (and `error` filled) if the GPU refuses them.
  static std::unique_ptr<Renderer> Create(Window& window, const RendererOptions& options = {},
                                          std::string* error = nullptr);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  /// Changes the quality knobs; the shadow map and scene targets are rebuilt at the next Render.
  void SetOptions(const RendererOptions& options);
  [[nodiscard]] const RendererOptions& options() const;

  /// Renders the frame over the whole drawable, or over its bottom left `area` pixels when given
  /// (a small picture costs the GPU only its own pixels). Meshes are uploaded on first sight and
  /// again when their version (or vertex/index count) changes; uploads unused for a few seconds
  /// are freed.
  void Render(const RenderFrame& frame, glm::ivec2 area = glm::ivec2(0));
  /// Renders the frame as Render does, into a picture `size` pixels big whose top left corner is
  /// `topLeft` on an offscreen sheet `sheet` pixels big (made on first use, again when its size
  /// changes) instead of the window: many small pictures drawn side by side and read back at once,
  /// since each read back waits for the GPU (in a browser, for everything queued before it).
  void RenderToSheet(const RenderFrame& frame, glm::ivec2 size, glm::ivec2 topLeft, glm::ivec2 sheet);
  /// The sheet's part `size` pixels wide and high from `topLeft` (from its top left), clipped to
  /// it; empty without a sheet.
  [[nodiscard]] Image ReadSheet(glm::ivec2 topLeft, glm::ivec2 size) const;
  /// Frees the sheet's GPU memory.
  void FreeSheet();
  /// Sends what has been drawn so far to the GPU without waiting for it to finish.
  void Flush();
  /// Starts a Dear ImGui frame; no-op when the window has no UI.
  void BeginUi();
  /// Finishes the Dear ImGui frame and draws it over the scene.
  void EndUi();

  /// The window's back buffer as drawn so far (call before Window::Present).
  [[nodiscard]] Image ReadPixels() const;
  /// The part of it `size` pixels wide and high whose top left corner is `topLeft` (from the
  /// top left of the back buffer), clipped to the back buffer.
  [[nodiscard]] Image ReadPixels(glm::ivec2 topLeft, glm::ivec2 size) const;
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

  [[nodiscard]] const RenderStats& stats() const { return _stats; }

 private:
  struct Impl;
  Renderer();
  void Draw(const RenderFrame& frame, glm::ivec2 size, unsigned target, glm::ivec2 origin);
  static Image ReadBack(unsigned framebuffer, glm::ivec2 drawable, glm::ivec2 topLeft, glm::ivec2 size);
  std::unique_ptr<Impl> _impl;
  RenderStats _stats;
};

}  // namespace render
