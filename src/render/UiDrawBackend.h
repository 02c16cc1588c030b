#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ImDrawData;

namespace render {

/// Draws Dear ImGui's lists over the window with GLES 3, in place of Dear ImGui's OpenGL back
/// end: the same shader, blending and clipping, but it reads no GL state back (each query is a
/// round trip to the GPU in a browser, which waits for the scene to finish), sends every list's
/// vertices and indices in one upload each, and binds a texture or a clip only when it changes.
/// It leaves blending, scissoring and its program switched off or unbound. Needs the window's GL
/// context current and a Dear ImGui context.
class UiDrawBackend {
 public:
  UiDrawBackend() = default;
  ~UiDrawBackend();
  UiDrawBackend(const UiDrawBackend&) = delete;
  UiDrawBackend& operator=(const UiDrawBackend&) = delete;

  /// Builds the program and buffers at the first call, and the font atlas' texture whenever the
  /// atlas has none (a new atlas clears its texture id); false (and `error`) if the GPU refuses.
  bool NewFrame(std::string* error = nullptr);
  /// Draws `data` into the bound framebuffer of `framebufferHeight` pixels; returns the draws.
  int Draw(const ImDrawData& data, int framebufferHeight);

 private:
  unsigned _program = 0;
  int _projection = -1;
  int _sampler = -1;
  unsigned _vao = 0;
  unsigned _vertexBuffer = 0;
  unsigned _indexBuffer = 0;
  std::size_t _vertexCapacity = 0;  // bytes
  std::size_t _indexCapacity = 0;
  unsigned _fontTexture = 0;
  std::vector<std::uint32_t> _indices;  // every list's indices, offset into the shared vertices
  std::vector<char> _vertices;
};

}  // namespace render
