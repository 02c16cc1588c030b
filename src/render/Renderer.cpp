#include "render/Renderer.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_map>

#include <GLES3/gl3.h>
#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>
#include <stb/stb_image_write.h>

#include "engine/core/Log.h"
#include "render/Window.h"

namespace render {
namespace {

// Meshes not drawn for this many frames (about ten seconds) give their GPU memory back.
constexpr std::uint64_t kEvictAfterFrames = 600;
constexpr int kMaxBlendShapes = 4;

constexpr const char* kBlendPrelude = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec3 aDelta0;
layout(location = 4) in vec3 aDelta1;
layout(location = 5) in vec3 aDelta2;
layout(location = 6) in vec3 aDelta3;
uniform mat4 uModel;
uniform vec4 uBlend;
vec3 BlendedPosition() {
  return aPosition + aDelta0 * uBlend.x + aDelta1 * uBlend.y + aDelta2 * uBlend.z + aDelta3 * uBlend.w;
}
)";

constexpr const char* kSceneVertex = R"(
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform mat3 uNormalMatrix;
uniform float uNormalOffset;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out vec4 vShadow;
void main() {
  vec4 world = uModel * vec4(BlendedPosition(), 1.0);
  vec3 n = normalize(uNormalMatrix * aNormal);
  vWorld = world.xyz;
  vNormal = n;
  vColor = aColor;
  // Sampling the shadow map a little off the surface keeps lit faces free of acne.
  vShadow = uLightViewProj * vec4(world.xyz + n * uNormalOffset, 1.0);
  gl_Position = uViewProj * world;
}
)";

constexpr const char* kSceneFragment = R"(#version 300 es
precision highp float;
precision highp sampler2DShadow;
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
in vec4 vShadow;
uniform vec4 uBaseColor;
uniform vec4 uEmission;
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
  vec4 albedo = uBaseColor * vColor;
  float ndl = dot(n, uToLight);
  // Wrapped diffuse: faces just past the terminator still catch a little sun, which reads softer.
  float diffuse = clamp((ndl + 0.3) / 1.3, 0.0, 1.0);
  // A face turned away from the sun shadows itself; the map is only asked about lit faces.
  float visibility = ndl > 0.02 ? SunVisibility() : 0.0;
  vec3 direct = uSunColor * diffuse * mix(1.0, visibility, uShadowStrength);
  vec3 ambient = mix(uGround, uSky, n.y * 0.5 + 0.5);
  vec3 color = albedo.rgb * (ambient + direct) + uEmission.rgb * uEmission.w;
  color = Shoulder(color);
  float fog = clamp((distance(vWorld, uCameraPos) - uFog.x) * uFog.y, 0.0, 1.0);
  oColor = vec4(mix(color, uFogColor, fog), albedo.a);
}
)";

constexpr const char* kShadowVertex = R"(
uniform mat4 uLightViewProj;
void main() {
  gl_Position = uLightViewProj * uModel * vec4(BlendedPosition(), 1.0);
}
)";

constexpr const char* kShadowFragment = R"(#version 300 es
precision mediump float;
void main() {}
)";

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
uniform float uSaturation;
uniform float uVignette;
out vec4 oColor;
void main() {
  vec3 c = texture(uScene, vUv).rgb;
  float luma = dot(c, vec3(0.2126, 0.7152, 0.0722));
  c = max(mix(vec3(luma), c, uSaturation), 0.0);
  vec2 d = vUv - 0.5;
  c *= 1.0 - uVignette * smoothstep(0.1, 0.5, dot(d, d));
  c = clamp(c, 0.0, 1.0);
  // The window is not an sRGB surface: encode by hand.
  vec3 srgb = mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c));
  oColor = vec4(srgb, 1.0);
}
)";

struct Vertex {
  float position[3];
  float normal[3];
  float color[4];
};

GLuint CompileShader(GLenum type, const std::string& source, std::string& log) {
  const GLuint shader = glCreateShader(type);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    std::array<char, 2048> buffer{};
    glGetShaderInfoLog(shader, static_cast<GLsizei>(buffer.size()), nullptr, buffer.data());
    log += buffer.data();
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

GLuint LinkProgram(const std::string& vertex, const std::string& fragment, std::string& log) {
  const GLuint vs = CompileShader(GL_VERTEX_SHADER, vertex, log);
  const GLuint fs = CompileShader(GL_FRAGMENT_SHADER, fragment, log);
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return 0;
  }
  const GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    std::array<char, 2048> buffer{};
    glGetProgramInfoLog(program, static_cast<GLsizei>(buffer.size()), nullptr, buffer.data());
    log += buffer.data();
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

struct GpuMesh {
  GLuint vao = 0;
  GLuint vertexBuffer = 0;
  GLuint deltaBuffer = 0;
  GLuint indexBuffer = 0;
  GLsizei indexCount = 0;
  std::uint64_t version = 0;
  std::size_t vertices = 0;
  std::size_t indices = 0;
  glm::vec3 lo{0.0f};
  glm::vec3 hi{0.0f};
  std::uint64_t lastFrame = 0;
};

void DestroyGpuMesh(GpuMesh& m) {
  glDeleteVertexArrays(1, &m.vao);
  const GLuint buffers[] = {m.vertexBuffer, m.deltaBuffer, m.indexBuffer};
  glDeleteBuffers(3, buffers);
  m = GpuMesh{};
}

void Upload(const engine::Mesh& mesh, GpuMesh& gpu) {
  if (!gpu.vao) {
    glGenVertexArrays(1, &gpu.vao);
    glGenBuffers(1, &gpu.vertexBuffer);
    glGenBuffers(1, &gpu.indexBuffer);
  }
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
  glBindVertexArray(gpu.vao);
  glBindBuffer(GL_ARRAY_BUFFER, gpu.vertexBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(Vertex)), vertices.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, color)));

  const std::size_t shapes = std::min<std::size_t>(mesh.blendShapes.size(), kMaxBlendShapes);
  if (shapes > 0) {
    // Four deltas per vertex side by side; shapes past the mesh's count stay zero.
    std::vector<glm::vec3> deltas(n * kMaxBlendShapes, glm::vec3(0.0f));
    for (std::size_t s = 0; s < shapes; ++s) {
      const auto& d = mesh.blendShapes[s].deltaPositions;
      for (std::size_t i = 0; i < std::min(n, d.size()); ++i) deltas[i * kMaxBlendShapes + s] = d[i];
    }
    if (!gpu.deltaBuffer) glGenBuffers(1, &gpu.deltaBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.deltaBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(deltas.size() * sizeof(glm::vec3)), deltas.data(),
                 GL_STATIC_DRAW);
    for (int s = 0; s < kMaxBlendShapes; ++s) {
      glEnableVertexAttribArray(static_cast<GLuint>(3 + s));
      glVertexAttribPointer(static_cast<GLuint>(3 + s), 3, GL_FLOAT, GL_FALSE, sizeof(glm::vec3) * kMaxBlendShapes,
                            reinterpret_cast<void*>(sizeof(glm::vec3) * static_cast<std::size_t>(s)));
    }
  } else {
    // Disabled arrays read the constant attribute value, which the renderer keeps at zero.
    for (int s = 0; s < kMaxBlendShapes; ++s) glDisableVertexAttribArray(static_cast<GLuint>(3 + s));
    if (gpu.deltaBuffer) {
      glDeleteBuffers(1, &gpu.deltaBuffer);
      gpu.deltaBuffer = 0;
    }
  }
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indexBuffer);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(std::uint32_t)),
               mesh.indices.data(), GL_STATIC_DRAW);
  glBindVertexArray(0);
  gpu.vertices = n;
  gpu.indices = mesh.indices.size();
  gpu.indexCount = static_cast<GLsizei>(mesh.indices.size());
}

struct SceneUniforms {
  GLint model, blend, viewProj, lightViewProj, normalMatrix, normalOffset;
  GLint baseColor, emission, toLight, sunColor, sky, ground, shadowStrength, shadowOn, shadowTexel, shadowMap;
  GLint cameraPos, fogColor, fog;
};

struct Prepared {
  const DrawItem* item;
  GpuMesh* gpu;
  float depth;  // along the camera's view, for sorting transparent items
};

}  // namespace

struct Renderer::Impl {
  Window* window = nullptr;
  RendererOptions options;

  GLuint sceneProgram = 0;
  GLuint shadowProgram = 0;
  GLuint postProgram = 0;
  SceneUniforms scene{};
  GLint shadowModel = -1, shadowBlend = -1, shadowLightViewProj = -1;
  GLint postScene = -1, postSaturation = -1, postVignette = -1;

  GLuint shadowFbo = 0;
  GLuint shadowTexture = 0;
  int shadowSize = 0;

  int samples = 0;
  glm::ivec2 targetSize{0};
  GLuint msaaFbo = 0, msaaColor = 0, msaaDepth = 0;
  GLuint resolveFbo = 0, resolveTexture = 0, resolveDepth = 0;
  GLuint emptyVao = 0;

  std::unordered_map<const engine::Mesh*, GpuMesh> meshes;
  std::uint64_t frame = 0;

  ~Impl() {
    for (auto& [mesh, gpu] : meshes) DestroyGpuMesh(gpu);
    DestroyTargets();
    glDeleteFramebuffers(1, &shadowFbo);
    glDeleteTextures(1, &shadowTexture);
    glDeleteVertexArrays(1, &emptyVao);
    glDeleteProgram(sceneProgram);
    glDeleteProgram(shadowProgram);
    glDeleteProgram(postProgram);
  }

  void DestroyTargets() {
    const GLuint fbos[] = {msaaFbo, resolveFbo};
    glDeleteFramebuffers(2, fbos);
    const GLuint rbs[] = {msaaColor, msaaDepth, resolveDepth};
    glDeleteRenderbuffers(3, rbs);
    glDeleteTextures(1, &resolveTexture);
    msaaFbo = msaaColor = msaaDepth = resolveFbo = resolveTexture = resolveDepth = 0;
    targetSize = glm::ivec2(0);
  }

  bool EnsureTargets(glm::ivec2 size) {
    if (size == targetSize && resolveFbo) return true;
    DestroyTargets();
    targetSize = size;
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
    const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!ok) engine::Log::Error("Renderer: the scene framebuffer is incomplete");
    return ok;
  }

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
      if (frame - it->second.lastFrame > kEvictAfterFrames) {
        DestroyGpuMesh(it->second);
        it = meshes.erase(it);
      } else {
        ++it;
      }
    }
  }
};

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
Renderer::~Renderer() = default;

std::unique_ptr<Renderer> Renderer::Create(Window& window, const RendererOptions& options, std::string* error) {
  std::unique_ptr<Renderer> r(new Renderer());
  Impl& s = *r->impl_;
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
  s.scene = {u("uModel"),     u("uBlend"),     u("uViewProj"),       u("uLightViewProj"), u("uNormalMatrix"),
             u("uNormalOffset"), u("uBaseColor"), u("uEmission"),    u("uToLight"),       u("uSunColor"),
             u("uSky"),       u("uGround"),    u("uShadowStrength"), u("uShadowOn"),      u("uShadowTexel"),
             u("uShadowMap"), u("uCameraPos"), u("uFogColor"),       u("uFog")};
  s.shadowModel = glGetUniformLocation(s.shadowProgram, "uModel");
  s.shadowBlend = glGetUniformLocation(s.shadowProgram, "uBlend");
  s.shadowLightViewProj = glGetUniformLocation(s.shadowProgram, "uLightViewProj");
  s.postScene = glGetUniformLocation(s.postProgram, "uScene");
  s.postSaturation = glGetUniformLocation(s.postProgram, "uSaturation");
  s.postVignette = glGetUniformLocation(s.postProgram, "uVignette");

  s.shadowSize = std::clamp(options.shadowMapSize, 256, 4096);
  glGenTextures(1, &s.shadowTexture);
  glBindTexture(GL_TEXTURE_2D, s.shadowTexture);
  glTexStorage2D(GL_TEXTURE_2D, 1, GL_DEPTH_COMPONENT24, s.shadowSize, s.shadowSize);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &s.shadowFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, s.shadowFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, s.shadowTexture, 0);
  const GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  const bool shadowOk = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!shadowOk) {
    if (error) *error = "Renderer: shadow framebuffer incomplete";
    return nullptr;
  }

  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  s.samples = options.msaaSamples > 1 ? std::min(options.msaaSamples, static_cast<int>(maxSamples)) : 0;
  glGenVertexArrays(1, &s.emptyVao);
  if (!s.EnsureTargets(window.DrawableSize())) {
    if (error) *error = "Renderer: scene framebuffer incomplete";
    return nullptr;
  }
  return r;
}

void Renderer::Render(const RenderFrame& frame) {
  Impl& s = *impl_;
  stats_ = RenderStats{};
  ++s.frame;
  const glm::ivec2 size = s.window->DrawableSize();
  if (size.x <= 0 || size.y <= 0 || !s.EnsureTargets(size)) return;

  const glm::mat4 view = frame.camera.View();
  const glm::mat4 proj = frame.camera.Projection(static_cast<float>(size.x) / static_cast<float>(size.y));
  const glm::mat4 viewProj = proj * view;
  const glm::vec3 forward = frame.camera.Forward();

  // Gather items, upload what changed, and measure the shadow casters.
  std::vector<Prepared> opaque, transparent;
  glm::vec3 castLo(1e30f), castHi(-1e30f);
  bool anyCaster = false;
  for (const DrawItem& item : frame.items) {
    if (!item.mesh || item.mesh->Empty()) continue;
    GpuMesh* gpu = s.Acquire(*item.mesh, item.meshVersion, stats_.uploads);
    const glm::vec3 centre(item.model * glm::vec4((gpu->lo + gpu->hi) * 0.5f, 1.0f));
    const Prepared p{&item, gpu, glm::dot(centre - frame.camera.position, forward)};
    (item.transparent ? transparent : opaque).push_back(p);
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
  std::sort(transparent.begin(), transparent.end(),
            [](const Prepared& a, const Prepared& b) { return a.depth > b.depth; });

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

  const auto blendOf = [](const DrawItem& item) {
    return glm::clamp(glm::vec4(item.blendWeights[0], item.blendWeights[1], item.blendWeights[2],
                                item.blendWeights[3]) / 100.0f, 0.0f, 1.0f);
  };

  // Shadow pass: back faces only, so the depth stored sits behind every lit face.
  glBindFramebuffer(GL_FRAMEBUFFER, s.shadowFbo);
  glViewport(0, 0, s.shadowSize, s.shadowSize);
  glClear(GL_DEPTH_BUFFER_BIT);
  if (shadowsOn) {
    glCullFace(GL_FRONT);
    glUseProgram(s.shadowProgram);
    glUniformMatrix4fv(s.shadowLightViewProj, 1, GL_FALSE, &lightViewProj[0][0]);
    for (const std::vector<Prepared>* list : {&opaque, &transparent}) {
      for (const Prepared& p : *list) {
        if (!p.item->castShadow) continue;
        const glm::vec4 blend = blendOf(*p.item);
        glUniformMatrix4fv(s.shadowModel, 1, GL_FALSE, &p.item->model[0][0]);
        glUniform4fv(s.shadowBlend, 1, &blend[0]);
        glBindVertexArray(p.gpu->vao);
        glDrawElements(GL_TRIANGLES, p.gpu->indexCount, GL_UNSIGNED_INT, nullptr);
        ++stats_.drawCalls;
      }
    }
    glCullFace(GL_BACK);
  }

  // Scene pass.
  glBindFramebuffer(GL_FRAMEBUFFER, s.samples > 1 ? s.msaaFbo : s.resolveFbo);
  glViewport(0, 0, size.x, size.y);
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

  const auto draw = [&](const Prepared& p) {
    const DrawItem& item = *p.item;
    const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(item.model)));
    const glm::vec4 blend = blendOf(item);
    glUniformMatrix4fv(u.model, 1, GL_FALSE, &item.model[0][0]);
    glUniformMatrix3fv(u.normalMatrix, 1, GL_FALSE, &normalMatrix[0][0]);
    glUniform4fv(u.blend, 1, &blend[0]);
    glUniform4fv(u.baseColor, 1, &item.baseColor[0]);
    glUniform4fv(u.emission, 1, &item.emission[0]);
    glBindVertexArray(p.gpu->vao);
    glDrawElements(GL_TRIANGLES, p.gpu->indexCount, GL_UNSIGNED_INT, nullptr);
    ++stats_.drawCalls;
    stats_.triangles += static_cast<std::size_t>(p.gpu->indexCount / 3);
  };
  for (const Prepared& p : opaque) draw(p);
  if (!transparent.empty()) {
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (const Prepared& p : transparent) draw(p);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }
  glBindVertexArray(0);

  if (s.samples > 1) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, s.msaaFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s.resolveFbo);
    glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Tiled mobile GPUs can then skip writing the multisampled buffers back to memory.
    const GLenum discard[] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT};
    glInvalidateFramebuffer(GL_READ_FRAMEBUFFER, 2, discard);
  }

  // Colour adjustment into the window.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, size.x, size.y);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glUseProgram(s.postProgram);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, s.resolveTexture);
  glUniform1i(s.postScene, 0);
  glUniform1f(s.postSaturation, 1.0f + glm::clamp(frame.saturation, -100.0f, 100.0f) / 100.0f);
  glUniform1f(s.postVignette, glm::clamp(frame.vignette, 0.0f, 1.0f));
  glBindVertexArray(s.emptyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  glUseProgram(0);

  s.EvictStale();
  stats_.cachedMeshes = s.meshes.size();
}

void Renderer::BeginUi() {
  if (!impl_->window->ui()) return;
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
}

void Renderer::EndUi() {
  if (!impl_->window->ui()) return;
  ImGui::Render();
  const glm::ivec2 size = impl_->window->DrawableSize();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, size.x, size.y);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

Image Renderer::ReadPixels() const {
  Image image;
  const glm::ivec2 size = impl_->window->DrawableSize();
  if (size.x <= 0 || size.y <= 0) return image;
  image.width = size.x;
  image.height = size.y;
  const std::size_t row = static_cast<std::size_t>(size.x) * 4;
  std::vector<std::uint8_t> bottomUp(row * static_cast<std::size_t>(size.y));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  image.rgba.resize(bottomUp.size());
  for (int y = 0; y < size.y; ++y) {
    std::copy_n(bottomUp.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(size.y - 1 - y)),
                row, image.rgba.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(y)));
  }
  // The window is opaque whatever alpha the surface kept.
  for (std::size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
  return image;
}

bool Renderer::SaveScreenshot(const std::string& path) const {
  const Image image = ReadPixels();
  if (image.rgba.empty()) return false;
  // Encoded in memory and written with every error checked: stb's own file writer reports success
  // even when the disk is full.
  std::string png;
  auto append = [](void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
  };
  if (stbi_write_png_to_func(append, &png, image.width, image.height, 4, image.rgba.data(), image.width * 4) == 0) {
    return false;
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size() && std::fflush(file) == 0;
  return std::fclose(file) == 0 && written;
}

void Renderer::ForgetMesh(const engine::Mesh* mesh) {
  const auto it = impl_->meshes.find(mesh);
  if (it == impl_->meshes.end()) return;
  DestroyGpuMesh(it->second);
  impl_->meshes.erase(it);
}

}  // namespace render
