#include "render/Renderer.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>

#include <GLES3/gl3.h>
#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <stb/stb_image_write.h>

#include "engine/core/Log.h"
#include "render/Frustum.h"
#include "render/GlProgram.h"
#include "render/UiDrawBackend.h"
#include "render/Window.h"

namespace render {
namespace {

// Meshes not drawn for this many frames (about ten seconds) give their GPU memory back.
constexpr std::uint64_t kEvictAfterFrames = 600;
// Tied to the shaders: the deltas take attribute locations 3 to 6 and the weights fill one vec4.
// Location 7 already belongs to the instance data, so a larger value needs new locations as well.
constexpr int kMaxBlendShapes = 4;

// Prepended to both the scene and the shadow vertex shader, so the two passes place a blended
// vertex by the same formula. It holds the #version line, which must come first in a shader; the
// two bodies that follow it therefore have none.
constexpr const char* kBlendPrelude = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec3 aDelta0;
layout(location = 4) in vec3 aDelta1;
layout(location = 5) in vec3 aDelta2;
layout(location = 6) in vec3 aDelta3;
// One set per instance: local-to-world columns, base colour, emission, blend weights (0..1).
layout(location = 7) in vec4 iModel0;
layout(location = 8) in vec4 iModel1;
layout(location = 9) in vec4 iModel2;
layout(location = 10) in vec4 iModel3;
layout(location = 11) in vec4 iBaseColor;
layout(location = 12) in vec4 iEmission;
layout(location = 13) in vec4 iBlend;
mat4 Model() { return mat4(iModel0, iModel1, iModel2, iModel3); }
vec3 BlendedPosition() {
  return aPosition + aDelta0 * iBlend.x + aDelta1 * iBlend.y + aDelta2 * iBlend.z + aDelta3 * iBlend.w;
}
)";

// Worked case for the normal: a mirror with scale (-1, 1, 1) has cofactor diagonal (1, -1, -1) and
// determinant -1. The normal (0, 1, 0) becomes (0, -1, 0), and the sign turns it back to (0, 1,
// 0), while (1, 0, 0) rightly ends as (-1, 0, 0). Base colour and emission are flat because they
// are the same for a whole instance.
constexpr const char* kSceneVertex = R"(
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform float uNormalOffset;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec4 vShadow;
flat out vec4 vBaseColor;
flat out vec4 vEmission;
void main() {
  mat4 model = Model();
  vec4 world = model * vec4(BlendedPosition(), 1.0);
  // Normals go through the inverse transpose; the cofactor matrix is that times the
  // determinant, so after normalising only the determinant's sign is left to apply.
  mat3 m = mat3(model);
  mat3 cofactor = mat3(cross(m[1], m[2]), cross(m[2], m[0]), cross(m[0], m[1]));
  vec3 n = normalize(cofactor * aNormal * sign(dot(m[0], cofactor[0])));
  vWorld = world.xyz;
  vNormal = n;
  vColor = aColor;
  vBaseColor = iBaseColor;
  vEmission = iEmission;
  // Sampling the shadow map a little off the surface keeps lit faces free of acne.
  vShadow = uLightViewProj * vec4(world.xyz + n * uNormalOffset, 1.0);
  gl_Position = uViewProj * world;
}
)";

// Lights one pixel in linear colour. With a shadow strength of 0.8, a face at ndl = 0 gets diffuse
// 0.3 / 1.3 = 0.23, and visibility 0 leaves a fifth of that, about 0.05. The shoulder maps 1.0 to
// about 0.93 and meets the straight part at 0.8 with the same slope. uFog holds the start distance
// and one over the span: start 40 and end 140 give 0.5 at 90 metres. Fog changes the colour but
// leaves alpha alone.
constexpr const char* kSceneFragment = R"(#version 300 es
precision highp float;
precision highp sampler2DShadow;
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec4 vShadow;
flat in vec4 vBaseColor;
flat in vec4 vEmission;
uniform vec3 uToLight;
uniform vec3 uSunColor;
uniform vec3 uSky;
uniform vec3 uGround;
uniform float uShadowStrength;
uniform float uShadowOn;
uniform float uShadowTexel;
uniform sampler2DShadow uShadowMap;
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform vec2 uFog;
out vec4 oColor;

float SunVisibility() {
  vec3 p = vShadow.xyz / vShadow.w * 0.5 + 0.5;
  if (uShadowOn < 0.5 || p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  // 3x3 taps of the hardware's 2x2 comparison: a soft edge about four texels wide.
  float sum = 0.0;
  for (int y = -1; y <= 1; ++y) {
    for (int x = -1; x <= 1; ++x) {
      sum += texture(uShadowMap, vec3(p.xy + vec2(float(x), float(y)) * uShadowTexel * 1.25, p.z - 0.0004));
    }
  }
  // Fade out towards the map's border so the covered region never shows an edge.
  vec2 edge = min(p.xy, 1.0 - p.xy);
  return mix(1.0, sum / 9.0, smoothstep(0.0, 0.04, min(edge.x, edge.y)));
}

// Keeps bright colours from clipping flat: linear up to 0.8, then eases towards 1.
vec3 Shoulder(vec3 c) {
  vec3 eased = 0.8 + 0.2 * (1.0 - exp(-(c - 0.8) / 0.2));
  return mix(c, eased, step(vec3(0.8), c));
}

void main() {
  vec3 n = normalize(vNormal);
  vec4 albedo = vBaseColor * vColor;
  float ndl = dot(n, uToLight);
  // Wrapped diffuse: faces just past the terminator still catch a little sun, which reads softer.
  float diffuse = clamp((ndl + 0.3) / 1.3, 0.0, 1.0);
  // A face turned away from the sun shadows itself; the map is only asked about lit faces.
  float visibility = ndl > 0.02 ? SunVisibility() : 0.0;
  vec3 direct = uSunColor * diffuse * mix(1.0, visibility, uShadowStrength);
  vec3 ambient = mix(uGround, uSky, n.y * 0.5 + 0.5);
  vec3 color = albedo.rgb * (ambient + direct) + vEmission.rgb * vEmission.w;
  color = Shoulder(color);
  float fog = clamp((distance(vWorld, uCameraPos) - uFog.x) * uFog.y, 0.0, 1.0);
  oColor = vec4(mix(color, uFogColor, fog), albedo.a);
}
)";

// Uses the true surface position, without the normal offset. That offset is applied only when the
// scene shader looks the map up, so the stored depths stay exact.
constexpr const char* kShadowVertex = R"(
uniform mat4 uLightViewProj;
void main() {
  gl_Position = uLightViewProj * Model() * vec4(BlendedPosition(), 1.0);
}
)";

// Only depth is written, yet GLES will not link a program that lacks a fragment shader.
constexpr const char* kShadowFragment = R"(#version 300 es
precision mediump float;
void main() {}
)";

// Vertex ids 0, 1 and 2 give p = (0,0), (2,0) and (0,2), which become clip positions (-1,-1),
// (3,-1) and (-1,3). The part inside the screen has vUv running exactly from 0 to 1.
constexpr const char* kPostVertex = R"(#version 300 es
out vec2 vUv;
void main() {
  // One triangle covering the screen, no vertex buffer needed.
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
  vUv = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

constexpr const char* kPostFragment = R"(#version 300 es
precision highp float;
in vec2 vUv;
uniform sampler2D uScene;
uniform float uScaled;
uniform float uSaturation;
uniform float uVignette;
uniform ivec2 uOrigin;  // where the picture's bottom left pixel lands in its target
out vec4 oColor;
void main() {
  // At full size each pixel has its own texel: no filtering needed.
  vec3 c = uScaled > 0.5 ? texture(uScene, vUv).rgb : texelFetch(uScene, ivec2(gl_FragCoord.xy) - uOrigin, 0).rgb;
  float luma = dot(c, vec3(0.2126, 0.7152, 0.0722));
  c = max(mix(vec3(luma), c, uSaturation), 0.0);
  vec2 d = vUv - 0.5;
  c *= 1.0 - uVignette * smoothstep(0.1, 0.5, dot(d, d));
  c = clamp(c, 0.0, 1.0);
  // The window is not an sRGB surface: encode by hand. Three square roots follow the curve to
  // within a quarter of an 8-bit step and cost far less than pow where the GPU is software.
  vec3 s1 = sqrt(c), s2 = sqrt(s1), s3 = sqrt(s2);
  vec3 curve = 0.662002687 * s1 + 0.684122060 * s2 - 0.323583601 * s3 - 0.0225411470 * c;
  vec3 srgb = mix(c * 12.92, curve, step(vec3(0.0031308), c));
  oColor = vec4(srgb, 1.0);
}
)";

// Interleaved layout of attributes 0 to 2: ten floats, 40 bytes per vertex. Upload takes stride
// and offsets from this struct, so fields can move, but their component counts must match the
// attribute calls.
struct Vertex {
  float position[3];
  float normal[3];
  float color[4];
};

// Each pass's vertex array keeps its instance attributes pointed at one place in the frame's
// instance buffer, the mesh's slot there, which stays put from frame to frame while its
// instances fit: the seven pointers are set once, not before every draw.
struct InstanceSlot {
  std::size_t first = 0;     // instances
  std::size_t capacity = 0;
  std::uint64_t generation = 0;  // of the buffer's layout it was placed in; 0: none yet
  std::uint64_t stamp = 0;       // the frame's placement that used it last
};
constexpr std::size_t kNowhere = static_cast<std::size_t>(-1);

struct GpuMesh {
  GLuint vao = 0;
  GLuint shadowVao = 0;  // made at its first shadow draw
  std::size_t scenePointedAt = kNowhere;   // instance the vertex array's instance attributes start at
  std::size_t shadowPointedAt = kNowhere;
  InstanceSlot slots[2];  // the scene pass's, the shadow pass's
  GLuint vertexBuffer = 0;
  GLuint deltaBuffer = 0;
  GLuint indexBuffer = 0;
  GLsizei indexCount = 0;
  std::uint64_t version = 0;
  // Vertex and index counts at the last upload. Acquire compares them with the mesh to notice a
  // change of size even when the version stayed the same.
  std::size_t vertices = 0;
  std::size_t indices = 0;
  std::size_t uploads = 0;  // times sent; a mesh sent again is one that changes, kept in a dynamic buffer
  glm::vec3 lo{0.0f};       // local bounds of the rest shape
  glm::vec3 hi{0.0f};
  glm::vec3 reachLo{0.0f};  // local bounds with every blend shape at full weight too
  glm::vec3 reachHi{0.0f};
  // Frame in which an item last referred to this mesh. Being in the frame's list is enough, so a
  // mesh that is culled every frame stays cached.
  std::uint64_t lastFrame = 0;
  std::uint32_t rank = 0;  // of its first item in the list being batched, which keeps batches in list order
  std::uint64_t rankStamp = 0;
};

// What each instance carries, in attribute order 7..13.
struct Instance {
  // Seven vec4 without padding, 112 bytes: four matrix columns, then the three vectors below.
  // DrawBatches steps through it one vec4 per attribute, so a field of another size would shift
  // all that follow.
  glm::mat4 model;
  glm::vec4 baseColor;
  glm::vec4 emission;
  glm::vec4 blend;
};
constexpr GLuint kFirstInstanceAttribute = 7;
constexpr GLuint kInstanceAttributes = 7;

void DestroyGpuMesh(GpuMesh& m) {
  glDeleteVertexArrays(1, &m.vao);
  if (m.shadowVao) glDeleteVertexArrays(1, &m.shadowVao);
  const GLuint buffers[] = {m.vertexBuffer, m.deltaBuffer, m.indexBuffer};
  glDeleteBuffers(3, buffers);
  m = GpuMesh{};
}

// Points `vao`'s vertex attributes at the mesh's buffers; its instance attributes advance once
// per instance, and where they read from is set when it is drawn.
void SetUpVertexArray(GLuint vao, const GpuMesh& gpu) {
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, gpu.vertexBuffer);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, color)));
  if (gpu.deltaBuffer) {
    // Four deltas per vertex side by side.
    glBindBuffer(GL_ARRAY_BUFFER, gpu.deltaBuffer);
    for (int s = 0; s < kMaxBlendShapes; ++s) {
      glEnableVertexAttribArray(static_cast<GLuint>(3 + s));
      glVertexAttribPointer(static_cast<GLuint>(3 + s), 3, GL_FLOAT, GL_FALSE, sizeof(glm::vec3) * kMaxBlendShapes,
                            reinterpret_cast<void*>(sizeof(glm::vec3) * static_cast<std::size_t>(s)));
    }
  } else {
    // Disabled arrays read the constant attribute value, which the renderer keeps at zero.
    for (int s = 0; s < kMaxBlendShapes; ++s) glDisableVertexAttribArray(static_cast<GLuint>(3 + s));
  }
  for (GLuint a = 0; a < kInstanceAttributes; ++a) {
    glEnableVertexAttribArray(kFirstInstanceAttribute + a);
    glVertexAttribDivisor(kFirstInstanceAttribute + a, 1);
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indexBuffer);
}

void Upload(const engine::Mesh& mesh, GpuMesh& gpu) {
  if (!gpu.vao) {
    glGenVertexArrays(1, &gpu.vao);
    glGenBuffers(1, &gpu.vertexBuffer);
    glGenBuffers(1, &gpu.indexBuffer);
  }
  // A mesh sent more than once (a sword trail every frame) lives in a buffer meant for it.
  const GLenum usage = gpu.uploads > 0 ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
  ++gpu.uploads;
  const std::size_t n = mesh.VertexCount();
  std::vector<Vertex> vertices(n);
  gpu.lo = n ? mesh.positions[0] : glm::vec3(0.0f);
  gpu.hi = gpu.lo;
  for (std::size_t i = 0; i < n; ++i) {
    const glm::vec3 p = mesh.positions[i];
    const glm::vec3 nrm = i < mesh.normals.size() ? mesh.normals[i] : glm::vec3(0, 1, 0);
    const glm::vec4 c = i < mesh.colors.size() ? mesh.colors[i] : glm::vec4(1.0f);
    vertices[i] = {{p.x, p.y, p.z}, {nrm.x, nrm.y, nrm.z}, {c.r, c.g, c.b, c.a}};
    gpu.lo = glm::min(gpu.lo, p);
    gpu.hi = glm::max(gpu.hi, p);
  }
  gpu.reachLo = gpu.lo;
  gpu.reachHi = gpu.hi;
  glBindVertexArray(gpu.vao);
  glBindBuffer(GL_ARRAY_BUFFER, gpu.vertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(), usage);

  const std::size_t shapes = std::min<std::size_t>(mesh.blendShapes.size(), kMaxBlendShapes);
  if (shapes > 0) {
    // Shapes past the mesh's count stay zero.
    std::vector<glm::vec3> deltas(n * kMaxBlendShapes, glm::vec3(0.0f));
    for (std::size_t s = 0; s < shapes; ++s) {
      const auto& d = mesh.blendShapes[s].deltaPositions;
      for (std::size_t i = 0; i < std::min(n, d.size()); ++i) deltas[i * kMaxBlendShapes + s] = d[i];
    }
    // Weights run 0..1 each, so a vertex reaches at most its rest place plus every delta's
    // reach in each direction: culling must keep a blended mesh wherever it can go.
    for (std::size_t i = 0; i < n; ++i) {
      glm::vec3 lo = mesh.positions[i], hi = lo;
      for (std::size_t s = 0; s < shapes; ++s) {
        lo += glm::min(deltas[i * kMaxBlendShapes + s], glm::vec3(0.0f));
        hi += glm::max(deltas[i * kMaxBlendShapes + s], glm::vec3(0.0f));
      }
      gpu.reachLo = glm::min(gpu.reachLo, lo);
      gpu.reachHi = glm::max(gpu.reachHi, hi);
    }
    if (!gpu.deltaBuffer) glGenBuffers(1, &gpu.deltaBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.deltaBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(deltas.size() * sizeof(glm::vec3)), deltas.data(), usage);
  } else if (gpu.deltaBuffer) {
    glDeleteBuffers(1, &gpu.deltaBuffer);
    gpu.deltaBuffer = 0;
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indexBuffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)),
               mesh.indices.data(), usage);
  SetUpVertexArray(gpu.vao, gpu);
  if (gpu.shadowVao) SetUpVertexArray(gpu.shadowVao, gpu);
  glBindVertexArray(0);
  gpu.vertices = n;
  gpu.indices = mesh.indices.size();
  gpu.indexCount = static_cast<GLsizei>(mesh.indices.size());
}

// Create fills this by position, so the order of the fields here must match its list of names. A
// uniform the driver dropped has location -1, and GL ignores writes to it.
struct SceneUniforms {
  GLint viewProj, lightViewProj, normalOffset;
  GLint toLight, sunColor, sky, ground, shadowStrength, shadowOn, shadowTexel, shadowMap;
  GLint cameraPos, fogColor, fog;
};

// An item with its GPU mesh, where it is and how far along the view.
struct Prepared {
  // Points into the frame's item list, so it holds only during the Render call that filled it.
  const DrawItem* item;
  // Points into the mesh cache. An unordered_map keeps its elements in place when it grows, so
  // acquiring more meshes does not break it; erasing the mesh does.
  GpuMesh* gpu;
  glm::vec3 centre;  // world bounds, blend shapes' reach included
  glm::vec3 extent;
  float depth;       // of the rest shape's centre along the camera's view, for sorting transparent items
};

// Instances [first, first + count) of the frame's instance list, all of one mesh, drawn from
// instance `at` of the instance buffer.
struct Batch {
  GpuMesh* gpu;
  std::size_t first;
  std::size_t count;
  std::size_t at = 0;
  bool shadow = false;  // drawn with the mesh's shadow vertex array
  bool loose = false;   // after the slots (`at` counts from their end until they are all placed)
};

// Turns the 0..100 weights into 0..1: 25 becomes 0.25 and 130 becomes 1. The clamp also upholds
// the culling bounds, which assume no shape goes past full weight.
glm::vec4 BlendOf(const DrawItem& item) {
  return glm::clamp(glm::vec4(item.blendWeights[0], item.blendWeights[1], item.blendWeights[2], item.blendWeights[3]) /
                        100.0f,
                    0.0f, 1.0f);
}

}  // namespace

// The values fill the options in declaration order. High takes the struct's own defaults, and the
// last return gives the same for a value outside the three cases.
RendererOptions RendererOptions::ForTier(engine::QualityTier tier) {
  switch (tier) {
    case engine::QualityTier::Low: return {512, 0, 0.7f};
    case engine::QualityTier::Medium: return {1024, 2, 0.85f};
    case engine::QualityTier::High: return {};
  }
  return {};
}

struct Renderer::Impl {
  Window* window = nullptr;
  RendererOptions options;
  std::unique_ptr<UiDrawBackend> ui;  // made at the first UI frame
  std::vector<int> verifiedSamples;   // scene targets found complete, by multisampling
  bool shadowVerified = false;        // a shadow map found complete
  bool uiRefused = false;             // its shaders failed (said once)

  GLuint sceneProgram = 0;
  GLuint shadowProgram = 0;
  GLuint postProgram = 0;
  SceneUniforms scene{};
  GLint shadowLightViewProj = -1;
  GLint postScene = -1, postScaled = -1, postSaturation = -1, postVignette = -1, postOrigin = -1;

  GLuint shadowFbo = 0;
  GLuint shadowTexture = 0;
  int shadowSize = 0;
  std::uint64_t shadowsDrawnAt = 0;  // the frame whose casters the shadow map holds (0: none)
  glm::mat4 shadowViewProj{1.0f};    // and the sun's view it was drawn from

  int maxSamples = 0;
  int samples = 0;
  glm::ivec2 targetSize{0};
  int targetSamples = -1;
  GLuint msaaFbo = 0, msaaColor = 0, msaaDepth = 0;
  GLuint resolveFbo = 0, resolveTexture = 0, resolveDepth = 0;
  GLuint emptyVao = 0;
  GLuint instanceBuffer = 0;
  GLuint sheetFbo = 0, sheetTexture = 0;  // the offscreen sheet pictures are drawn side by side on
  glm::ivec2 sheetSize{0};
  // The instance buffer's layout: the slots from the start, then the instances of batches that
  // have none (the see-through items, a mesh's second batch in a pass).
  std::uint64_t slotGeneration = 1;
  std::size_t slotsEnd = 0;
  std::uint64_t placeStamp = 0;
  std::vector<Instance> placed;  // the buffer's contents

  std::unordered_map<const engine::Mesh*, GpuMesh> meshes;
  std::uint64_t frame = 0;
  std::uint64_t rankStamp = 0;

  // Per-frame lists, kept to reuse their storage.
  std::vector<Prepared> prepared;
  // Shared working list of indices into `prepared`. GroupByMesh and SortTransparent reorder it and
  // Batches reads it, so each pass must be turned into batches before the next one refills it.
  std::vector<std::uint32_t> order;
  std::vector<std::uint32_t> standing, lying;  // opaque items that cast shadows, and those that do not
  std::vector<Instance> instances;
  std::vector<Batch> shadowBatches, opaqueBatches, transparentBatches;
  // One thing to sort among the transparent items. `depth` first collects a sum and then becomes
  // the mean; during the sort, `first` and `count` mark the unit's run in `keyed`.
  struct Unit {
    int order;
    float depth;
    std::uint32_t first, count;  // into `order`
  };
  std::vector<Unit> units;
  std::vector<std::uint32_t> unitOrder;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> keyed;  // (unit, prepared index)
  // Maps a non-zero group number to its index in `units`, for the current frame only.
  std::unordered_map<std::uint32_t, std::uint32_t> groupUnits;

  ~Impl() {
    for (auto& [mesh, gpu] : meshes) DestroyGpuMesh(gpu);
    DestroyTargets();
    DestroySheet();
    glDeleteFramebuffers(1, &shadowFbo);
    glDeleteTextures(1, &shadowTexture);
    glDeleteVertexArrays(1, &emptyVao);
    glDeleteBuffers(1, &instanceBuffer);
    glDeleteProgram(sceneProgram);
    glDeleteProgram(shadowProgram);
    glDeleteProgram(postProgram);
  }

  bool EnsureShadowMap(int size) {
    size = std::clamp(size, 256, 4096);
    if (size == shadowSize && shadowFbo) return true;
    shadowsDrawnAt = 0;
    glDeleteFramebuffers(1, &shadowFbo);
    glDeleteTextures(1, &shadowTexture);
    shadowSize = size;
    glGenTextures(1, &shadowTexture);
    glBindTexture(GL_TEXTURE_2D, shadowTexture);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_DEPTH_COMPONENT24, shadowSize, shadowSize);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture, 0);
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    const bool ok = shadowVerified || glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;  // as below
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!ok) engine::Log::Error("Renderer: the shadow framebuffer is incomplete");
    shadowVerified = ok;
    return ok;
  }

  // Clears the size and sample count along with the names, so that EnsureTargets cannot mistake
  // the deleted targets for usable ones.
  void DestroyTargets() {
    const GLuint fbos[] = {msaaFbo, resolveFbo};
    glDeleteFramebuffers(2, fbos);
    const GLuint rbs[] = {msaaColor, msaaDepth, resolveDepth};
    glDeleteRenderbuffers(3, rbs);
    glDeleteTextures(1, &resolveTexture);
    msaaFbo = msaaColor = msaaDepth = resolveFbo = resolveTexture = resolveDepth = 0;
    targetSize = glm::ivec2(0);
    targetSamples = -1;
  }

  void DestroySheet() {
    glDeleteFramebuffers(1, &sheetFbo);
    glDeleteTextures(1, &sheetTexture);
    sheetFbo = sheetTexture = 0;
    sheetSize = glm::ivec2(0);
  }

  void EnsureSheet(glm::ivec2 size) {
    if (size == sheetSize && sheetFbo) return;
    DestroySheet();
    sheetSize = size;
    glGenTextures(1, &sheetTexture);
    glBindTexture(GL_TEXTURE_2D, sheetTexture);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, size.x, size.y);
    glGenFramebuffers(1, &sheetFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, sheetFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, sheetTexture, 0);
    // A lone RGBA8 colour texture is always complete in GLES 3: no status round trip for it.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
  }

  bool EnsureTargets(glm::ivec2 size) {
    samples = options.msaaSamples > 1 ? std::min(options.msaaSamples, maxSamples) : 0;
    if (size == targetSize && samples == targetSamples && resolveFbo) return true;
    DestroyTargets();
    targetSize = size;
    targetSamples = samples;
    // sRGB storage keeps the linear colours' dark end from banding; blending stays linear.
    glGenTextures(1, &resolveTexture);
    glBindTexture(GL_TEXTURE_2D, resolveTexture);
    glTexStorage2D(GL_TEXTURE_2D, 1, GL_SRGB8_ALPHA8, size.x, size.y);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &resolveFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, resolveFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, resolveTexture, 0);
    if (samples > 1) {
      glGenRenderbuffers(1, &msaaColor);
      glBindRenderbuffer(GL_RENDERBUFFER, msaaColor);
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_SRGB8_ALPHA8, size.x, size.y);
      glGenRenderbuffers(1, &msaaDepth);
      glBindRenderbuffer(GL_RENDERBUFFER, msaaDepth);
      glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, size.x, size.y);
      glGenFramebuffers(1, &msaaFbo);
      glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColor);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msaaDepth);
    } else {
      glGenRenderbuffers(1, &resolveDepth);
      glBindRenderbuffer(GL_RENDERBUFFER, resolveDepth);
      glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, resolveDepth);
    }
    // Asking is a round trip that waits for the GPU (in a browser, for every frame queued):
    // once per kind of target, whatever its size, as the quality tier moves up and down.
    const bool ok = std::find(verifiedSamples.begin(), verifiedSamples.end(), samples) != verifiedSamples.end() ||
                    glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!ok) engine::Log::Error("Renderer: the scene framebuffer is incomplete");
    if (ok) verifiedSamples.push_back(samples);
    return ok;
  }

  // Finds or creates the GPU copy and uploads it when it is new, its version differs or its counts
  // do. The key is the mesh's address, so the counts also catch a different-sized mesh that now
  // lives at an old address. `uploads` is raised for the frame's statistics.
  GpuMesh* Acquire(const engine::Mesh& mesh, std::uint64_t version, std::size_t& uploads) {
    auto [it, fresh] = meshes.try_emplace(&mesh);
    GpuMesh& gpu = it->second;
    if (fresh || gpu.version != version || gpu.vertices != mesh.VertexCount() || gpu.indices != mesh.indices.size()) {
      Upload(mesh, gpu);
      gpu.version = version;
      ++uploads;
    }
    gpu.lastFrame = frame;
    return &gpu;
  }

  void EvictStale() {
    for (auto it = meshes.begin(); it != meshes.end();) {
      // A mesh last used in frame 100 stays through frame 700 and goes in frame 701. Erasing hands
      // back the next iterator, so the loop advances only in the other branch.
      if (frame - it->second.lastFrame > kEvictAfterFrames) {
        DestroyGpuMesh(it->second);
        it = meshes.erase(it);
      } else {
        ++it;
      }
    }
  }

  void Append(const DrawItem& item) {
    instances.push_back({item.model, item.baseColor, item.emission, BlendOf(item)});
  }

  // Turns `order` (prepared indices, already in draw order) into instances and batches appended
  // to `out`: a run of the same mesh is one batch.
  void Batches(std::vector<Batch>& out) {
    for (const std::uint32_t i : order) {
      const Prepared& p = prepared[i];
      // `first` counts from the start of the whole frame's instances, since all passes share one
      // buffer. Meshes A A B A starting at instance 0 give batches (0,2), (2,1) and (3,1). The
      // opaque list is filled by two calls in a row; a run may continue from one into the other
      // because nothing else is appended in between.
      if (out.empty() || out.back().gpu != p.gpu) out.push_back({p.gpu, instances.size(), 0});
      Append(*p.item);
      ++out.back().count;
    }
  }

  // Opaque and shadow passes: every mesh once, where its first item is in `order`, its items
  // in the order they came.
  void GroupByMesh() {
    // Meshes met in the order B A B get ranks B = 0 and A = 1, so the list becomes B B A. The
    // stable sort keeps each mesh's items near to far if they came that way, at the price of
    // drawing a mesh's far items along with its nearest.
    ++rankStamp;
    std::uint32_t next = 0;
    for (const std::uint32_t i : order) {
      GpuMesh& gpu = *prepared[i].gpu;
      if (gpu.rankStamp != rankStamp) {
        gpu.rankStamp = rankStamp;
        gpu.rank = next++;
      }
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return prepared[a].gpu->rank < prepared[b].gpu->rank; });
  }

  // Transparent items: units (a lone item, or every item of one group) by order, then back to
  // front; inside a unit its items back to front.
  void SortTransparent() {
    units.clear();
    keyed.clear();
    groupUnits.clear();
    for (const std::uint32_t i : order) {
      const DrawItem& item = *prepared[i].item;
      auto u = static_cast<std::uint32_t>(units.size());
      // `u` starts as the index a new unit would get. For a group already seen, try_emplace keeps
      // and returns the earlier index instead, so no new unit is made below.
      if (item.group != 0) u = groupUnits.try_emplace(item.group, u).first->second;
      // A group takes its draw order from the first of its items; the order of later ones is not
      // looked at.
      if (u == units.size()) units.push_back({item.order, 0.0f, 0, 0});
      units[u].depth += prepared[i].depth;
      ++units[u].count;
      keyed.emplace_back(u, i);
    }
    // Gathers each unit's items into one unbroken run, in unit order, which lets the loop below
    // hand out `first` by adding up counts.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::uint32_t at = 0;
    for (Unit& unit : units) {
      unit.first = at;
      at += unit.count;
      // A unit exists only because an item made it, so the count is at least 1. Pieces at depths 4
      // and 8 average 6, so that group draws before a lone item at depth 5 with the same order.
      unit.depth /= static_cast<float>(unit.count);
      const auto begin = keyed.begin() + unit.first;
      std::stable_sort(begin, begin + unit.count,
                       [&](const auto& a, const auto& b) { return prepared[a.second].depth > prepared[b.second].depth; });
    }
    unitOrder.resize(units.size());
    for (std::uint32_t u = 0; u < units.size(); ++u) unitOrder[u] = u;
    std::stable_sort(unitOrder.begin(), unitOrder.end(), [&](std::uint32_t a, std::uint32_t b) {
      if (units[a].order != units[b].order) return units[a].order < units[b].order;
      return units[a].depth > units[b].depth;
    });
    // `order` can be rewritten in place because `keyed` already holds the prepared indices.
    order.clear();
    for (const std::uint32_t u : unitOrder) {
      for (std::uint32_t k = 0; k < units[u].count; ++k) order.push_back(keyed[units[u].first + k].second);
    }
  }

  // Where each batch's instances go in the buffer: the first batch of a mesh in the shadow or
  // the opaque pass in the mesh's slot for it (a new, roomier one when they outgrew it), the
  // rest after the slots. Fills `placed`.
  void PlaceInstances(std::vector<Batch>& shadow, std::vector<Batch>& opaque, std::vector<Batch>& transparent) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      ++placeStamp;
      std::size_t inSlots = 0, loose = 0;
      const auto place = [&](std::vector<Batch>& batches, int pass) {
        for (Batch& b : batches) {
          b.shadow = pass == 1;
          InstanceSlot* slot = pass >= 0 ? &b.gpu->slots[pass] : nullptr;
          b.loose = !slot || slot->stamp == placeStamp;
          if (b.loose) {
            b.shadow = false;  // the scene's vertex array serves it, pointed afresh
            b.at = loose;
            loose += b.count;
            continue;
          }
          slot->stamp = placeStamp;
          if (slot->generation != slotGeneration || b.count > slot->capacity) {
            slot->generation = slotGeneration;
            slot->capacity = std::max<std::size_t>(4, b.count + b.count / 2);
            slot->first = slotsEnd;
            slotsEnd += slot->capacity;
          }
          b.at = slot->first;
          inSlots += slot->capacity;
        }
      };
      place(shadow, 1);
      place(opaque, 0);
      place(transparent, -1);
      // Slots of meshes no longer drawn, or outgrown, leave holes: past a point, lay out afresh.
      if (attempt == 0 && slotsEnd > 2 * inSlots + 1024) {
        ++slotGeneration;
        slotsEnd = 0;
        continue;
      }
      placed.resize(slotsEnd + loose);
      for (std::vector<Batch>* list : {&shadow, &opaque, &transparent}) {
        for (Batch& b : *list) {
          if (b.loose) b.at += slotsEnd;
          std::copy_n(instances.begin() + static_cast<std::ptrdiff_t>(b.first), b.count,
                      placed.begin() + static_cast<std::ptrdiff_t>(b.at));
        }
      }
      return;
    }
  }

  void DrawBatches(const std::vector<Batch>& batches, RenderStats& stats, bool scenePass) {
    for (const Batch& b : batches) {
      GpuMesh& gpu = *b.gpu;
      if (b.shadow && !gpu.shadowVao) {
        glGenVertexArrays(1, &gpu.shadowVao);
        SetUpVertexArray(gpu.shadowVao, gpu);
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
      }
      glBindVertexArray(b.shadow ? gpu.shadowVao : gpu.vao);
      std::size_t& pointedAt = b.shadow ? gpu.shadowPointedAt : gpu.scenePointedAt;
      if (pointedAt != b.at) {
        pointedAt = b.at;
        const std::size_t base = b.at * sizeof(Instance);
        for (GLuint a = 0; a < kInstanceAttributes; ++a) {
          glVertexAttribPointer(kFirstInstanceAttribute + a, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                reinterpret_cast<void*>(base + sizeof(glm::vec4) * a));
        }
      }
      glDrawElementsInstanced(GL_TRIANGLES, b.gpu->indexCount, GL_UNSIGNED_INT, nullptr,
                              static_cast<GLsizei>(b.count));
      ++stats.drawCalls;
      if (scenePass) {
        stats.instances += b.count;
        stats.triangles += static_cast<std::size_t>(b.gpu->indexCount / 3) * b.count;
      } else {
        ++stats.shadowDrawCalls;
        stats.shadowInstances += b.count;
      }
    }
  }
};

Renderer::Renderer() : _impl(std::make_unique<Impl>()) {}
// Defaulted here rather than where the class is declared, because the unique_ptr can only delete
// Impl where its full definition is known.
Renderer::~Renderer() = default;

std::unique_ptr<Renderer> Renderer::Create(Window& window, const RendererOptions& options, std::string* error) {
  std::unique_ptr<Renderer> r(new Renderer());
  Impl& s = *r->_impl;
  s.window = &window;
  s.options = options;
  std::string log;
  s.sceneProgram = LinkProgram(std::string(kBlendPrelude) + kSceneVertex, kSceneFragment, log);
  s.shadowProgram = LinkProgram(std::string(kBlendPrelude) + kShadowVertex, kShadowFragment, log);
  s.postProgram = LinkProgram(kPostVertex, kPostFragment, log);
  if (!s.sceneProgram || !s.shadowProgram || !s.postProgram) {
    if (error) *error = "Renderer shaders: " + log;
    return nullptr;
  }
  const auto u = [&](const char* name) { return glGetUniformLocation(s.sceneProgram, name); };
  s.scene = {u("uViewProj"),   u("uLightViewProj"), u("uNormalOffset"), u("uToLight"),
             u("uSunColor"),   u("uSky"),           u("uGround"),       u("uShadowStrength"),
             u("uShadowOn"),   u("uShadowTexel"),   u("uShadowMap"),    u("uCameraPos"),
             u("uFogColor"),   u("uFog")};
  s.shadowLightViewProj = glGetUniformLocation(s.shadowProgram, "uLightViewProj");
  s.postScene = glGetUniformLocation(s.postProgram, "uScene");
  s.postScaled = glGetUniformLocation(s.postProgram, "uScaled");
  s.postSaturation = glGetUniformLocation(s.postProgram, "uSaturation");
  s.postVignette = glGetUniformLocation(s.postProgram, "uVignette");
  s.postOrigin = glGetUniformLocation(s.postProgram, "uOrigin");

  if (!s.EnsureShadowMap(options.shadowMapSize)) {
    if (error) *error = "Renderer: shadow framebuffer incomplete";
    return nullptr;
  }
  glGetIntegerv(GL_MAX_SAMPLES, &s.maxSamples);
  glGenVertexArrays(1, &s.emptyVao);
  glGenBuffers(1, &s.instanceBuffer);
  if (!s.EnsureTargets(window.DrawableSize())) {
    if (error) *error = "Renderer: scene framebuffer incomplete";
    return nullptr;
  }
  return r;
}

// Only stores the values. The next Render compares them with the current targets and rebuilds what
// differs.
void Renderer::SetOptions(const RendererOptions& options) { _impl->options = options; }

const RendererOptions& Renderer::options() const { return _impl->options; }

void Renderer::Render(const RenderFrame& frame, glm::ivec2 area) {
  glm::ivec2 size = _impl->window->DrawableSize();
  if (area.x > 0 && area.y > 0) size = glm::min(area, size);
  Draw(frame, size, 0, glm::ivec2(0));
}

void Renderer::RenderToSheet(const RenderFrame& frame, glm::ivec2 size, glm::ivec2 topLeft, glm::ivec2 sheet) {
  if (sheet.x <= 0 || sheet.y <= 0) return;
  size = glm::min(size, sheet - topLeft);
  if (topLeft.x < 0 || topLeft.y < 0 || size.x <= 0 || size.y <= 0) return;
  _impl->EnsureSheet(sheet);
  Draw(frame, size, _impl->sheetFbo, glm::ivec2(topLeft.x, sheet.y - topLeft.y - size.y));
}

Image Renderer::ReadSheet(glm::ivec2 topLeft, glm::ivec2 size) const {
  const Impl& s = *_impl;
  if (!s.sheetFbo) return {};
  return ReadBack(s.sheetFbo, s.sheetSize, topLeft, size);
}

void Renderer::FreeSheet() { _impl->DestroySheet(); }

void Renderer::Flush() { glFlush(); }

void Renderer::Draw(const RenderFrame& frame, glm::ivec2 size, unsigned target, glm::ivec2 origin) {
  Impl& s = *_impl;
  _stats = RenderStats{};
  ++s.frame;
  if (size.x <= 0 || size.y <= 0) return;
  const float scale = std::clamp(s.options.renderScale, 0.25f, 1.0f);
  const glm::ivec2 sceneSize = glm::max(glm::ivec2(glm::round(glm::vec2(size) * scale)), glm::ivec2(1));
  if (!s.EnsureShadowMap(s.options.shadowMapSize) || !s.EnsureTargets(sceneSize)) return;

  const glm::mat4 view = frame.camera.View();
  const glm::mat4 proj = frame.camera.Projection(static_cast<float>(size.x) / static_cast<float>(size.y));
  const glm::mat4 viewProj = proj * view;
  const glm::vec3 forward = frame.camera.Forward();

  // Gather items, upload what changed, and measure the shadow casters.
  s.prepared.clear();
  glm::vec3 castLo(1e30f), castHi(-1e30f);
  bool anyCaster = false;
  for (const DrawItem& item : frame.items) {
    if (!item.mesh || item.mesh->Empty()) continue;
    GpuMesh* gpu = s.Acquire(*item.mesh, item.meshVersion, _stats.uploads);
    const glm::vec3 restCentre(item.model * glm::vec4((gpu->lo + gpu->hi) * 0.5f, 1.0f));
    // World box of the local box: centre moved, half-size through the absolute rotation-scale.
    const glm::mat3 m(item.model);
    const glm::vec3 reachCentre(item.model * glm::vec4((gpu->reachLo + gpu->reachHi) * 0.5f, 1.0f));
    const glm::vec3 half = (gpu->reachHi - gpu->reachLo) * 0.5f;
    const glm::vec3 extent = glm::abs(m[0]) * half.x + glm::abs(m[1]) * half.y + glm::abs(m[2]) * half.z;
    s.prepared.push_back({&item, gpu, reachCentre, extent, glm::dot(restCentre - frame.camera.position, forward)});
    if (item.castShadow) {
      anyCaster = true;
      for (int c = 0; c < 8; ++c) {
        const glm::vec3 corner((c & 1) ? gpu->hi.x : gpu->lo.x, (c & 2) ? gpu->hi.y : gpu->lo.y,
                               (c & 4) ? gpu->hi.z : gpu->lo.z);
        const glm::vec3 w(item.model * glm::vec4(corner, 1.0f));
        castLo = glm::min(castLo, w);
        castHi = glm::max(castHi, w);
      }
    }
  }

  // The sun's view: an orthographic box around the shadow area, snapped to whole texels so
  // shadows do not crawl as the area follows the camera.
  glm::vec3 toLight = -frame.light.direction;
  toLight = glm::dot(toLight, toLight) > 1e-12f ? glm::normalize(toLight) : glm::vec3(0, 1, 0);
  glm::vec3 areaCentre = frame.shadowArea.center;
  float areaRadius = frame.shadowArea.radius;
  if (areaRadius <= 0.0f && anyCaster) {
    areaCentre = (castLo + castHi) * 0.5f;
    areaRadius = std::max(0.5f * glm::length(castHi - castLo), 0.5f);
  }
  const bool shadowsOn = areaRadius > 0.0f && anyCaster && frame.light.shadowStrength > 0.0f;
  glm::mat4 lightViewProj(1.0f);
  float texelWorld = 0.0f;
  if (shadowsOn) {
    const glm::vec3 up = std::abs(toLight.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
    const glm::mat4 lightView = glm::lookAtLH(glm::vec3(0.0f), -toLight, up);
    glm::vec3 c(lightView * glm::vec4(areaCentre, 1.0f));
    texelWorld = 2.0f * areaRadius / static_cast<float>(s.shadowSize);
    c.x = std::floor(c.x / texelWorld) * texelWorld;
    c.y = std::floor(c.y / texelWorld) * texelWorld;
    // Receivers lie beyond the casters along the light, so the far plane reaches well past them.
    const glm::mat4 lightProj = glm::orthoLH_NO(c.x - areaRadius, c.x + areaRadius, c.y - areaRadius,
                                                c.y + areaRadius, c.z - areaRadius - 1.0f, c.z + 3.0f * areaRadius);
    lightViewProj = lightProj * lightView;
  }

  // What each pass sees, as instances: the shadow map's casters, then the camera's opaque and
  // transparent items. GL would clip whatever lies outside a pass's volume anyway.
  s.instances.clear();
  if (shadowsOn) {
    const Frustum sunView = Frustum::FromMatrix(lightViewProj);
    s.order.clear();
    for (std::uint32_t i = 0; i < s.prepared.size(); ++i) {
      const Prepared& p = s.prepared[i];
      if (p.item->castShadow && sunView.Intersects(p.centre, p.extent)) s.order.push_back(i);
    }
    s.GroupByMesh();
  }
  s.shadowBatches.clear();
  if (shadowsOn) s.Batches(s.shadowBatches);
  // Opaque items near to far, so what hides the ground is drawn before it and the ground hidden
  // behind them is never shaded. Items that cast no shadow are the flat ground things stand on
  // (the arena floor, its decor, water beds): they go after what stands on them.
  const Frustum cameraView = Frustum::FromMatrix(viewProj);
  s.standing.clear();
  s.lying.clear();
  s.order.clear();
  for (std::uint32_t i = 0; i < s.prepared.size(); ++i) {
    const Prepared& p = s.prepared[i];
    if (!cameraView.Intersects(p.centre, p.extent)) {
      ++_stats.culled;
    } else if (p.item->transparent) {
      s.order.push_back(i);
    } else {
      (p.item->castShadow ? s.standing : s.lying).push_back(i);
    }
  }
  s.SortTransparent();
  s.transparentBatches.clear();
  s.Batches(s.transparentBatches);
  s.opaqueBatches.clear();
  for (std::vector<std::uint32_t>* list : {&s.standing, &s.lying}) {
    std::swap(s.order, *list);
    std::stable_sort(s.order.begin(), s.order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return s.prepared[a].depth < s.prepared[b].depth; });
    s.GroupByMesh();
    s.Batches(s.opaqueBatches);
  }
  s.PlaceInstances(s.shadowBatches, s.opaqueBatches, s.transparentBatches);
  glBindBuffer(GL_ARRAY_BUFFER, s.instanceBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.placed.size() * sizeof(Instance)), s.placed.data(),
               GL_STREAM_DRAW);

  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_STENCIL_TEST);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
  // Our triangles wind clockwise seen from outside (left-handed world).
  glFrontFace(GL_CW);
  glDisable(GL_BLEND);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  for (int sIdx = 0; sIdx < kMaxBlendShapes; ++sIdx) glVertexAttrib3f(static_cast<GLuint>(3 + sIdx), 0, 0, 0);

  // Shadow pass: back faces only, so the depth stored sits behind every lit face. A frame whose
  // casters and sun are the last one's keeps the map that frame drew (a picture drawn again over
  // another background).
  const bool keepShadows = shadowsOn && frame.shadowsAsLast && s.shadowsDrawnAt != 0 && s.shadowsDrawnAt + 1 == s.frame &&
                           s.shadowViewProj == lightViewProj;
  if (shadowsOn) {
    s.shadowsDrawnAt = s.frame;
    s.shadowViewProj = lightViewProj;
  }
  if (shadowsOn && !keepShadows) {
    glBindFramebuffer(GL_FRAMEBUFFER, s.shadowFbo);
    glViewport(0, 0, s.shadowSize, s.shadowSize);
    glClear(GL_DEPTH_BUFFER_BIT);
    glCullFace(GL_FRONT);
    glUseProgram(s.shadowProgram);
    glUniformMatrix4fv(s.shadowLightViewProj, 1, GL_FALSE, &lightViewProj[0][0]);
    s.DrawBatches(s.shadowBatches, _stats, false);
    glCullFace(GL_BACK);
  }

  // Scene pass.
  glBindFramebuffer(GL_FRAMEBUFFER, s.samples > 1 ? s.msaaFbo : s.resolveFbo);
  glViewport(0, 0, sceneSize.x, sceneSize.y);
  glClearColor(frame.clearColor.r, frame.clearColor.g, frame.clearColor.b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glCullFace(GL_BACK);
  glUseProgram(s.sceneProgram);
  const SceneUniforms& u = s.scene;
  const DirectionalLight& light = frame.light;
  const glm::vec3 sun = light.color * light.intensity;
  const glm::vec3 sky = light.skyColor * light.ambientIntensity;
  const glm::vec3 ground = light.groundColor * light.ambientIntensity;
  const float fogSpan = frame.fog.end - frame.fog.start;
  const glm::vec2 fog(frame.fog.start, fogSpan > 0.0f ? 1.0f / fogSpan : 0.0f);
  glUniformMatrix4fv(u.viewProj, 1, GL_FALSE, &viewProj[0][0]);
  glUniformMatrix4fv(u.lightViewProj, 1, GL_FALSE, &lightViewProj[0][0]);
  glUniform1f(u.normalOffset, 1.5f * texelWorld);
  glUniform3fv(u.toLight, 1, &toLight[0]);
  glUniform3fv(u.sunColor, 1, &sun[0]);
  glUniform3fv(u.sky, 1, &sky[0]);
  glUniform3fv(u.ground, 1, &ground[0]);
  glUniform1f(u.shadowStrength, glm::clamp(light.shadowStrength, 0.0f, 1.0f));
  glUniform1f(u.shadowOn, shadowsOn ? 1.0f : 0.0f);
  glUniform1f(u.shadowTexel, 1.0f / static_cast<float>(s.shadowSize));
  glUniform3fv(u.cameraPos, 1, &frame.camera.position[0]);
  glUniform3fv(u.fogColor, 1, &frame.fog.color[0]);
  glUniform2fv(u.fog, 1, &fog[0]);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, s.shadowTexture);
  glUniform1i(u.shadowMap, 0);

  s.DrawBatches(s.opaqueBatches, _stats, true);
  if (!s.transparentBatches.empty()) {
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    s.DrawBatches(s.transparentBatches, _stats, true);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }
  glBindVertexArray(0);

  if (s.samples > 1) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.msaaFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s.resolveFbo);
    glBlitFramebuffer(0, 0, sceneSize.x, sceneSize.y, 0, 0, sceneSize.x, sceneSize.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Tiled mobile GPUs can then skip writing the multisampled buffers back to memory.
    const GLenum discard[] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT};
    glInvalidateFramebuffer(GL_READ_FRAMEBUFFER, 2, discard);
  }

  // Colour adjustment into the window (or the sheet), scaled up when the scene was drawn smaller.
  glBindFramebuffer(GL_FRAMEBUFFER, target);
  glViewport(origin.x, origin.y, size.x, size.y);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glUseProgram(s.postProgram);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, s.resolveTexture);
  glUniform1i(s.postScene, 0);
  glUniform1f(s.postScaled, sceneSize == size ? 0.0f : 1.0f);
  glUniform1f(s.postSaturation, 1.0f + glm::clamp(frame.saturation, -100.0f, 100.0f) / 100.0f);
  glUniform1f(s.postVignette, glm::clamp(frame.vignette, 0.0f, 1.0f));
  glUniform2i(s.postOrigin, origin.x, origin.y);
  glBindVertexArray(s.emptyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  glUseProgram(0);
  if (target != 0) glBindFramebuffer(GL_FRAMEBUFFER, 0);

  s.EvictStale();
  _stats.cachedMeshes = s.meshes.size();
}

void Renderer::BeginUi() {
  if (!_impl->window->ui()) return;
  if (!_impl->ui) _impl->ui = std::make_unique<UiDrawBackend>();
  std::string error;
  if (!_impl->ui->NewFrame(&error) && !_impl->uiRefused) {
    engine::Log::Error(error);
    _impl->uiRefused = true;
  }
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
}

void Renderer::EndUi() {
  if (!_impl->window->ui()) return;
  ImGui::Render();
  const glm::ivec2 size = _impl->window->DrawableSize();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, size.x, size.y);
  _stats.uiDrawCalls += _impl->ui->Draw(*ImGui::GetDrawData(), size.y);
}

Image Renderer::ReadPixels() const { return ReadPixels(glm::ivec2(0), _impl->window->DrawableSize()); }

Image Renderer::ReadPixels(glm::ivec2 topLeft, glm::ivec2 size) const {
  return ReadBack(0, _impl->window->DrawableSize(), topLeft, size);
}

Image Renderer::ReadBack(unsigned framebuffer, glm::ivec2 drawable, glm::ivec2 topLeft, glm::ivec2 size) {
  Image image;
  topLeft = glm::clamp(topLeft, glm::ivec2(0), drawable);
  size = glm::min(size, drawable - topLeft);
  if (size.x <= 0 || size.y <= 0) return image;
  image.width = size.x;
  image.height = size.y;
  const std::size_t row = static_cast<std::size_t>(size.x) * 4;
  image.rgba.resize(row * static_cast<std::size_t>(size.y));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(topLeft.x, drawable.y - topLeft.y - size.y, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
  if (framebuffer != 0) glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // GL hands the bottom row first.
  std::vector<std::uint8_t> spare(row);
  for (int y = 0; y < size.y / 2; ++y) {
    std::uint8_t* top = image.rgba.data() + row * static_cast<std::size_t>(y);
    std::uint8_t* bottom = image.rgba.data() + row * static_cast<std::size_t>(size.y - 1 - y);
    std::memcpy(spare.data(), top, row);
    std::memcpy(top, bottom, row);
    std::memcpy(bottom, spare.data(), row);
  }
  // The window is opaque whatever alpha the surface kept (the sheet's pictures are written opaque).
  if (framebuffer == 0) {
    for (std::size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
  }
  return image;
}

bool Renderer::SaveScreenshot(const std::string& path) const {
  const Image image = ReadPixels();
  if (image.rgba.empty()) return false;
  // Encoded in memory and written with every error checked: stb's own file writer reports success
  // even when the disk is full.
  std::string png;
  // The encoder may deliver the PNG in several pieces, so each call adds to the string.
  auto append = [](void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
  };
  if (stbi_write_png_to_func(append, &png, image.width, image.height, 4, image.rgba.data(), image.width * 4) == 0) {
    return false;
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  // Buffered data may fail to reach the disk only at the flush or the close, so both count. The
  // file is closed even after a failed write, because fclose stands first in the return
  // expression. A failure can leave a partial file behind.
  const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size() && std::fflush(file) == 0;
  return std::fclose(file) == 0 && written;
}

// Returns 0 for an empty image or one with too few bytes, which GL would otherwise read past. The
// caller owns the texture and gives it back through DeleteTexture.
unsigned Renderer::UploadTexture(const Image& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.rgba.size() < static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4) {
    return 0;
  }
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  // The default minifying filter expects mipmaps; with only one level uploaded the texture would
  // be incomplete without this line.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return texture;
}

void Renderer::DeleteTexture(unsigned texture) {
  if (texture == 0) return;
  const GLuint t = texture;
  glDeleteTextures(1, &t);
}

// Call this when a mesh is about to go away: a new mesh at the same address with equal version and
// counts would otherwise be drawn with the old data. The pointer serves only as a key, and an
// unknown one is ignored.
void Renderer::ForgetMesh(const engine::Mesh* mesh) {
  const auto it = _impl->meshes.find(mesh);
  if (it == _impl->meshes.end()) return;
  DestroyGpuMesh(it->second);
  _impl->meshes.erase(it);
}

}  // namespace render
