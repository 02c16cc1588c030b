/*
 * Draws Dear ImGui's output with OpenGL ES 3. NewFrame creates the program, buffers and font
 * texture when they are needed, and Draw does nothing until that has succeeded. Draw joins the
 * vertices and indices of the UI's lists into two arrays, uploads them once, then walks the
 * commands and merges neighbours that share texture and clip. A GL context must be current for
 * these calls and for the destructor.
 */
#include "render/UiDrawBackend.h"

#include <cstring>

#include <GLES3/gl3.h>
#include <imgui.h>

#include "render/GlProgram.h"

namespace render {
namespace {

// Dear ImGui's own ES 3 shader, so the UI looks as it did with its back end.
constexpr const char* kVertex = R"(#version 300 es
precision highp float;
layout (location = 0) in vec2 Position;
layout (location = 1) in vec2 UV;
layout (location = 2) in vec4 Color;
uniform mat4 ProjMtx;
out vec2 Frag_UV;
out vec4 Frag_Color;
void main() {
  Frag_UV = UV;
  Frag_Color = Color;
  gl_Position = ProjMtx * vec4(Position.xy, 0, 1);
}
)";

// Dear ImGui paints plain shapes through a white pixel in its font texture, so one shader serves
// both text and filled areas.
constexpr const char* kFragment = R"(#version 300 es
precision mediump float;
uniform sampler2D Texture;
in vec2 Frag_UV;
in vec4 Frag_Color;
layout (location = 0) out vec4 Out_Color;
void main() {
  Out_Color = Frag_Color * texture(Texture, Frag_UV.st);
}
)";

// Sends `bytes` to the bound buffer, growing it (by half again) only when it does not fit.
void Upload(GLenum target, const void* bytes, std::size_t size, std::size_t& capacity) {
  // Needing 1000 bytes with less in place allocates 1500, so small growth in later frames costs no
  // new storage. The capacity passed in must belong to the buffer now bound to target.
  if (size > capacity) {
    capacity = size + size / 2;
    glBufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(target, 0, static_cast<GLsizeiptr>(size), bytes);
}

}  // namespace

// Dear ImGui may be shut down before this object, so its context is checked first. Clearing the
// font id matters because NewFrame takes a null id as the sign that a texture has to be made.
UiDrawBackend::~UiDrawBackend() {
  if (_fontTexture) {
    glDeleteTextures(1, &_fontTexture);
    if (ImGui::GetCurrentContext()) ImGui::GetIO().Fonts->SetTexID(nullptr);
  }
  if (_vao) glDeleteVertexArrays(1, &_vao);
  const GLuint buffers[] = {_vertexBuffer, _indexBuffer};
  // Both buffers are created together, so testing one covers the pair.
  if (_vertexBuffer) glDeleteBuffers(2, buffers);
  if (_program) glDeleteProgram(_program);
}

// The GL objects are built once; if linking fails, the program stays zero and the next call tries
// again. The font check runs on each successful call.
bool UiDrawBackend::NewFrame(std::string* error) {
  if (!_program) {
    std::string log;
    _program = LinkProgram(kVertex, kFragment, log);
    if (!_program) {
      if (error) *error = "UI shaders: " + log;
      return false;
    }
    _projection = glGetUniformLocation(_program, "ProjMtx");
    _sampler = glGetUniformLocation(_program, "Texture");
    glGenVertexArrays(1, &_vao);
    glGenBuffers(1, &_vertexBuffer);
    glGenBuffers(1, &_indexBuffer);
    glBindVertexArray(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    // The vertex array remembers this index buffer binding, so Draw gets it back by binding the
    // array. The plain vertex buffer binding isn't remembered, which is why Draw binds that one
    // itself.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    constexpr auto stride = static_cast<GLsizei>(sizeof(ImDrawVert));
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ImDrawVert, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(ImDrawVert, uv)));
    glEnableVertexAttribArray(2);
    // Normalised, so colour bytes 0 to 255 reach the shader as 0 to 1.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(ImDrawVert, col)));
    // The vertex array is released first, so that later changes to bindings don't alter what it
    // recorded.
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    ImGuiIO& io = ImGui::GetIO();
    io.BackendRendererName = "whirl_gles3";
  }
  ImFontAtlas& fonts = *ImGui::GetIO().Fonts;
  // A null id means the atlas has no texture yet or lost it, so an older texture of ours is
  // deleted before the new upload.
  if (fonts.TexID == nullptr) {
    if (_fontTexture) glDeleteTextures(1, &_fontTexture);
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    fonts.GetTexDataAsRGBA32(&pixels, &width, &height);
    glGenTextures(1, &_fontTexture);
    glBindTexture(GL_TEXTURE_2D, _fontTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glBindTexture(GL_TEXTURE_2D, 0);
    // Carries the texture's number inside Dear ImGui's pointer-like id; Draw casts it back the
    // same way before binding.
    fonts.SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(_fontTexture)));
  }
  return true;
}

// Returns the number of draw calls made. The size check also protects the projection, which
// divides by width and height.
int UiDrawBackend::Draw(const ImDrawData& data, int framebufferHeight) {
  const ImVec2 scale = data.FramebufferScale;
  if (!_program || data.CmdListsCount == 0 || data.DisplaySize.x <= 0.0f || data.DisplaySize.y <= 0.0f) return 0;

  // One upload of each kind for the whole UI: the lists' vertices one after the other, their
  // indices moved along with them.
  std::size_t vertexCount = 0, indexCount = 0;
  // Counted beforehand so each array is sized once and the copies below write into storage that
  // doesn't move.
  for (int n = 0; n < data.CmdListsCount; ++n) {
    vertexCount += static_cast<std::size_t>(data.CmdLists[n]->VtxBuffer.Size);
    indexCount += static_cast<std::size_t>(data.CmdLists[n]->IdxBuffer.Size);
  }
  _vertices.resize(vertexCount * sizeof(ImDrawVert));
  _indices.resize(indexCount);
  std::size_t vertexBase = 0, indexBase = 0;
  for (int n = 0; n < data.CmdListsCount; ++n) {
    const ImDrawList& list = *data.CmdLists[n];
    std::memcpy(_vertices.data() + vertexBase * sizeof(ImDrawVert), list.VtxBuffer.Data,
                static_cast<std::size_t>(list.VtxBuffer.Size) * sizeof(ImDrawVert));
    const auto base = static_cast<std::uint32_t>(vertexBase);
    std::uint32_t* out = _indices.data() + indexBase;
    // Indices start from zero in each list. After a list of 100 vertices, index 5 of the next
    // becomes 105. They are widened to 32 bits because the joined total can pass what a 16-bit
    // index reaches.
    for (int i = 0; i < list.IdxBuffer.Size; ++i) out[i] = base + list.IdxBuffer.Data[i];
    vertexBase += static_cast<std::size_t>(list.VtxBuffer.Size);
    indexBase += static_cast<std::size_t>(list.IdxBuffer.Size);
  }

  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  // Colour blends by source alpha, while alpha itself adds up as coverage; using source alpha for
  // both would leave the target too transparent.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);
  glEnable(GL_SCISSOR_TEST);
  glUseProgram(_program);
  const float l = data.DisplayPos.x, r = data.DisplayPos.x + data.DisplaySize.x;
  const float t = data.DisplayPos.y, b = data.DisplayPos.y + data.DisplaySize.y;
  // Stored column by column. For an 800 by 600 display at the origin, x from 0 to 800 maps to -1
  // to 1 and y from 0 to 600 maps to 1 to -1, putting the top of the UI at the top.
  const float projection[16] = {
      2.0f / (r - l), 0.0f, 0.0f, 0.0f,  //
      0.0f, 2.0f / (t - b), 0.0f, 0.0f,  //
      0.0f, 0.0f, -1.0f, 0.0f,           //
      (r + l) / (l - r), (t + b) / (b - t), 0.0f, 1.0f,
  };
  glUniformMatrix4fv(_projection, 1, GL_FALSE, projection);
  glUniform1i(_sampler, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(_vao);
  glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
  Upload(GL_ARRAY_BUFFER, _vertices.data(), _vertices.size(), _vertexCapacity);
  Upload(GL_ELEMENT_ARRAY_BUFFER, _indices.data(), _indices.size() * sizeof(std::uint32_t), _indexCapacity);

  // Commands that follow on in the index buffer under the same texture and clip are drawn as
  // one: the same triangles in the same order, so the same picture, with fewer draws (each
  // window's list would otherwise begin a draw of its own).
  int draws = 0;
  ImTextureID bound = nullptr;
  // Needed besides the id because a null texture is a possible value and must still be bound the
  // first time.
  bool anyBound = false;
  // Box widths and heights below are never negative, so this start value matches none and the
  // first run sets its scissor.
  int scissor[4] = {-1, -1, -1, -1};
  struct Run {
    ImTextureID texture = nullptr;
    int box[4] = {};
    std::size_t first = 0, count = 0;
  } run;
  // Draws the pending run, touching scissor and texture only where they differ from the last draw.
  // With nothing pending it does nothing, so extra calls are harmless.
  const auto flush = [&] {
    if (run.count == 0) return;
    if (std::memcmp(run.box, scissor, sizeof(scissor)) != 0) {
      glScissor(run.box[0], run.box[1], run.box[2], run.box[3]);
      std::memcpy(scissor, run.box, sizeof(scissor));
    }
    if (!anyBound || run.texture != bound) {
      glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<std::intptr_t>(run.texture)));
      bound = run.texture;
      anyBound = true;
    }
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(run.count), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(run.first * sizeof(std::uint32_t)));
    ++draws;
    run.count = 0;
  };
  // Reused from the copy loop and counted up the same way, so it points at each list's place in
  // the joined indices.
  indexBase = 0;
  for (int n = 0; n < data.CmdListsCount; ++n) {
    const ImDrawList& list = *data.CmdLists[n];
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      if (cmd.UserCallback) {  // the game draws no callbacks; Dear ImGui's own reset does nothing here
        if (cmd.UserCallback != ImDrawCallback_ResetRenderState) {
          // What came before the callback must be on screen before it runs. The remembered scissor
          // and texture aren't reset afterwards, so a callback has to leave GL state as it found
          // it.
          flush();
          cmd.UserCallback(&list, &cmd);
        }
        continue;
      }
      const float x0 = (cmd.ClipRect.x - data.DisplayPos.x) * scale.x;
      const float y0 = (cmd.ClipRect.y - data.DisplayPos.y) * scale.y;
      const float x1 = (cmd.ClipRect.z - data.DisplayPos.x) * scale.x;
      const float y1 = (cmd.ClipRect.w - data.DisplayPos.y) * scale.y;
      // A skipped command leaves a gap in the indices, which keeps the commands on either side
      // from being merged over it.
      if (x1 <= x0 || y1 <= y0 || cmd.ElemCount == 0) continue;
      // glScissor counts from the bottom. In a framebuffer 1200 high, a clip from y 100 to 300
      // gives a box starting at 900 with height 200.
      const int box[4] = {static_cast<int>(x0), static_cast<int>(static_cast<float>(framebufferHeight) - y1),
                          static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
      const std::size_t first = indexBase + cmd.IdxOffset;
      // A run at 0 with 300 indices is extended by a command starting at 300 with equal texture
      // and box; anything else draws it and begins a new run.
      if (run.count == 0 || cmd.TextureId != run.texture || std::memcmp(box, run.box, sizeof(box)) != 0 ||
          first != run.first + run.count) {
        flush();
        run.texture = cmd.TextureId;
        std::memcpy(run.box, box, sizeof(box));
        run.first = first;
      }
      run.count += cmd.ElemCount;
    }
    // Moves on by the list's full index count, including commands that were skipped.
    indexBase += static_cast<std::size_t>(list.IdxBuffer.Size);
  }
  // The last run has no following command to push it out.
  flush();
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glUseProgram(0);
  // Scissor and blending are switched off again, but culling, depth and stencil tests stay
  // disabled, so a later pass that needs them must enable them.
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  return draws;
}

}  // namespace render
