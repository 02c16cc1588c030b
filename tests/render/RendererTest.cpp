#include "render/Renderer.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <imgui.h>
#include <stb/stb_image.h>

#include "engine/graphics/MeshFactory.h"
#include "render/Window.h"
#include "support/OffscreenWindow.h"

namespace {

using engine::Mesh;
using engine::MeshFactory;
using render::DrawItem;
using render::Image;
using render::RenderFrame;

glm::mat4 At(glm::vec3 p) { return glm::translate(glm::mat4(1.0f), p); }

float Luma(glm::vec3 c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

// Where the scene's landmarks sit; the checks look there.
constexpr glm::vec3 kHero(0.0f, 0.0f, 0.0f);
constexpr glm::vec3 kRedCrate(4.0f, 0.0f, 1.0f);      // 1.5 m cube on the ground, to the hero's right
constexpr glm::vec3 kPillar(-3.5f, 0.0f, 4.5f);       // 1.5 x 3 x 1.5 m, casts the shadow the tests look at
constexpr glm::vec3 kGem(2.0f, 1.2f, 5.5f);           // glowing, floating
constexpr glm::vec3 kMorphCrate(-3.2f, 0.0f, 0.5f);  // its blend shape slides it 2.5 m along -z
constexpr float kPillarHeight = 3.0f;

// A small bright arena: chequered grass, a hero capsule with a sword, crates, a pillar, a gem,
// trees around the edge and the hero's ring marker.
struct Scene {
  Mesh ground, hero, crate, pillar, gem, tree, ring, morph;

  Scene() {
    std::vector<MeshFactory::Part> tiles;
    const glm::vec4 grassA(0.20f, 0.52f, 0.13f, 1.0f), grassB(0.25f, 0.60f, 0.16f, 1.0f);
    for (int x = -8; x < 8; ++x) {
      for (int z = -8; z < 10; ++z) {
        tiles.push_back({MeshFactory::Plane({3.0f, 3.0f}, ((x + z) & 1) ? grassA : grassB),
                         At({x * 3.0f + 1.5f, 0.0f, z * 3.0f + 1.5f})});
      }
    }
    ground = MeshFactory::Merge(tiles);

    const glm::mat4 sword = glm::translate(glm::mat4(1.0f), {0.0f, 1.15f, 0.0f});
    hero = MeshFactory::Merge({
        {MeshFactory::Capsule(0.45f, 1.6f, 12, {1.0f, 0.36f, 0.04f, 1.0f}), At({0, 0.8f, 0})},
        {MeshFactory::Sphere(0.12f, 4, 6, {0.02f, 0.02f, 0.04f, 1.0f}), At({0.17f, 1.25f, 0.38f})},
        {MeshFactory::Sphere(0.12f, 4, 6, {0.02f, 0.02f, 0.04f, 1.0f}), At({-0.17f, 1.25f, 0.38f})},
        {MeshFactory::Box({0.35f, 0.2f, 0.2f}, {0.3f, 0.12f, 0.04f, 1.0f}), sword * At({0.6f, 0, 0})},
        {MeshFactory::Box({1.9f, 0.08f, 0.22f}, {0.8f, 0.85f, 0.92f, 1.0f}), sword * At({1.7f, 0, 0})},
        {MeshFactory::Wedge({0.22f, 0.08f, 0.3f}, {0.8f, 0.85f, 0.92f, 1.0f}),
         sword * At({2.76f, 0, 0}) * glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), {0, 1, 0})},
    });
    crate = MeshFactory::Box({1.5f, 1.5f, 1.5f});
    pillar = MeshFactory::Merge({
        {MeshFactory::Cylinder(0.75f, kPillarHeight - 0.3f, 8), At({0, (kPillarHeight - 0.3f) * 0.5f, 0})},
        {MeshFactory::Box({1.7f, 0.3f, 1.7f}), At({0, kPillarHeight - 0.15f, 0})},
    });
    MeshFactory::Gradient(pillar, {0.55f, 0.5f, 0.62f, 1}, {0.9f, 0.88f, 0.86f, 1});
    gem = MeshFactory::Icosphere(0.45f, 0);
    tree = MeshFactory::Merge({
        {MeshFactory::Cylinder(0.25f, 1.0f, 6, {0.3f, 0.14f, 0.05f, 1.0f}), At({0, 0.5f, 0})},
        {MeshFactory::Cone(1.3f, 2.2f, 7, {0.04f, 0.36f, 0.12f, 1.0f}), At({0, 2.0f, 0})},
        {MeshFactory::Cone(1.0f, 1.7f, 7, {0.07f, 0.45f, 0.16f, 1.0f}), At({0, 3.0f, 0})},
    });
    ring = MeshFactory::Torus(2.9f, 0.12f, 40, 4);
    morph = MeshFactory::Box({1.5f, 1.5f, 1.5f});
    morph.blendShapes.push_back({"slide", std::vector<glm::vec3>(morph.VertexCount(), {0.0f, 0.0f, -2.5f})});
  }

  RenderFrame Frame() const {
    RenderFrame f;
    f.camera.position = {0.0f, 12.5f, -10.5f};
    f.camera.rotation = render::CameraView::LookRotation(f.camera.position, {0.0f, 0.0f, 3.0f});
    f.camera.verticalFovDegrees = 52.0f;
    f.light.direction = {0.45f, -1.0f, 0.35f};
    f.shadowArea = {{0.0f, 0.0f, 3.0f}, 16.0f};
    f.fog = {f.clearColor, 28.0f, 70.0f};

    const auto add = [&](const Mesh& m, glm::mat4 model, glm::vec4 color = glm::vec4(1.0f)) -> DrawItem& {
      DrawItem item;
      item.mesh = &m;
      item.model = model;
      item.baseColor = color;
      f.items.push_back(item);
      return f.items.back();
    };
    add(ground, glm::mat4(1.0f)).castShadow = false;
    add(hero, At(kHero) * glm::rotate(glm::mat4(1.0f), glm::radians(150.0f), {0, 1, 0}));
    add(crate, At(kRedCrate + glm::vec3(0, 0.75f, 0)), {0.9f, 0.06f, 0.08f, 1.0f});
    add(crate, At({-1.5f, 0.75f, 8.0f}) * glm::rotate(glm::mat4(1.0f), 0.5f, {0, 1, 0}), {0.06f, 0.3f, 0.9f, 1});
    add(pillar, At(kPillar));
    add(gem, At(kGem), {0.55f, 0.3f, 0.02f, 1.0f}).emission = {1.0f, 0.6f, 0.08f, 0.7f};
    add(morph, At(kMorphCrate + glm::vec3(0, 0.75f, 0)), {0.45f, 0.1f, 0.85f, 1.0f});
    for (const glm::vec3 p : {glm::vec3(-8, 0, 10), glm::vec3(7, 0, 13), glm::vec3(-10, 0, 17), glm::vec3(11, 0, 6),
                              glm::vec3(-2, 0, 16), glm::vec3(3, 0, 19)}) {
      add(tree, At(p) * glm::rotate(glm::mat4(1.0f), p.x, {0, 1, 0}));
    }
    DrawItem& marker = add(ring, At(kHero + glm::vec3(0, 0.05f, 0)), {1.0f, 1.0f, 1.0f, 0.55f});
    marker.transparent = true;
    marker.castShadow = false;
    return f;
  }
};

// Averages a 5 x 5 patch around the image position of world point `p`.
glm::vec3 ColourAt(const Image& image, const RenderFrame& f, glm::vec3 p, glm::vec2* where = nullptr) {
  const float aspect = static_cast<float>(image.width) / static_cast<float>(image.height);
  const glm::vec4 clip = f.camera.Projection(aspect) * f.camera.View() * glm::vec4(p, 1.0f);
  const glm::vec2 ndc = glm::vec2(clip) / clip.w;
  const glm::vec2 px((ndc.x * 0.5f + 0.5f) * static_cast<float>(image.width),
                     (0.5f - ndc.y * 0.5f) * static_cast<float>(image.height));
  if (where) *where = px;
  glm::vec3 sum(0.0f);
  int n = 0;
  for (int dy = -2; dy <= 2; ++dy) {
    for (int dx = -2; dx <= 2; ++dx) {
      const int x = static_cast<int>(px.x) + dx, y = static_cast<int>(px.y) + dy;
      if (x < 0 || y < 0 || x >= image.width || y >= image.height) continue;
      sum += glm::vec3(image.At(x, y)) / 255.0f;
      ++n;
    }
  }
  return n ? sum / static_cast<float>(n) : glm::vec3(-1.0f);
}

class RendererTest : public render::test::OffscreenWindow {
 protected:
  static void SetUpTestSuite() {
    OpenWindow();
    scene_ = std::make_unique<Scene>();
  }
  static void TearDownTestSuite() {
    OffscreenWindow::TearDownTestSuite();
    scene_.reset();
  }

  static Image Draw(const RenderFrame& f) {
    renderer_->Render(f);
    Image image = renderer_->ReadPixels();
    window_->Present();
    return image;
  }

  static std::unique_ptr<Scene> scene_;
};

std::unique_ptr<Scene> RendererTest::scene_;

TEST_F(RendererTest, DrawsTheArenaLitShadowedAndLeftHanded) {
  const RenderFrame f = scene_->Frame();
  renderer_->Render(f);
  const Image image = renderer_->ReadPixels();
  const std::string path = std::string(WHIRL_BINARY_DIR) + "/render_screenshot.png";
  ASSERT_TRUE(renderer_->SaveScreenshot(path));
  window_->Present();
  ASSERT_EQ(image.width, 720);
  ASSERT_EQ(image.height, 1280);

  std::set<std::uint32_t> colours;
  for (std::size_t i = 0; i < image.rgba.size(); i += 4 * 97) {
    colours.insert(image.rgba[i] | (image.rgba[i + 1] << 8) | (image.rgba[i + 2] << 16));
  }
  EXPECT_GT(colours.size(), 200u) << "the picture is (nearly) blank";

  // +x is on the right of a camera looking along +z.
  glm::vec2 where;
  const glm::vec3 red = ColourAt(image, f, kRedCrate + glm::vec3(0, 1.5f, 0), &where);
  EXPECT_GT(where.x, image.width * 0.5f);
  EXPECT_GT(red.r, red.g + 0.3f) << "the red crate is not where +x should be";
  EXPECT_GT(red.r, red.b + 0.3f);

  // The pillar's shadow falls along the light onto the grass beside it, and only there.
  RenderFrame noPillarShadow = f;
  noPillarShadow.items[4].castShadow = false;
  ASSERT_EQ(noPillarShadow.items[4].mesh, &scene_->pillar);
  const Image unshadowed = Draw(noPillarShadow);
  const glm::vec3 lightStep = f.light.direction / -f.light.direction.y;
  const glm::vec3 inShadow = kPillar + glm::vec3(lightStep.x, 0, lightStep.z) * (kPillarHeight * 0.6f);
  const glm::vec3 sunSide = kPillar - glm::vec3(lightStep.x, 0, lightStep.z) * 1.8f;
  EXPECT_GT(Luma(ColourAt(unshadowed, f, inShadow)), Luma(ColourAt(image, f, inShadow)) * 1.25f)
      << "no visible shadow behind the pillar";
  EXPECT_NEAR(Luma(ColourAt(unshadowed, f, sunSide)), Luma(ColourAt(image, f, sunSide)), 0.01f)
      << "shadow on the side the sun comes from";

  // Its cap: the top faces the sun, the +x side faces away.
  const glm::vec3 top = ColourAt(image, f, kPillar + glm::vec3(0, kPillarHeight, 0));
  const glm::vec3 side = ColourAt(image, f, kPillar + glm::vec3(0.86f, kPillarHeight - 0.15f, 0));
  EXPECT_GT(Luma(top), Luma(side) * 1.2f) << "lit and unlit sides look alike";

  int w = 0, h = 0, channels = 0;
  stbi_uc* png = stbi_load(path.c_str(), &w, &h, &channels, 4);
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(w, 720);
  EXPECT_EQ(h, 1280);
  EXPECT_TRUE(std::equal(image.rgba.begin(), image.rgba.end(), png)) << "the PNG is not what was drawn";
  stbi_image_free(png);
}

TEST_F(RendererTest, SaturationAdjustsColourDownToGrey) {
  RenderFrame f = scene_->Frame();
  struct Case {
    float saturation;
    bool grey;
  };
  float chromaAt0 = 0.0f;
  for (const Case& tc : {Case{0.0f, false}, Case{-100.0f, true}, Case{60.0f, false}}) {
    SCOPED_TRACE(tc.saturation);
    f.saturation = tc.saturation;
    const Image image = Draw(f);
    float chroma = 0.0f;
    int maxSpread = 0;
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
      const int r = image.rgba[i], g = image.rgba[i + 1], b = image.rgba[i + 2];
      const int spread = std::max({r, g, b}) - std::min({r, g, b});
      maxSpread = std::max(maxSpread, spread);
      chroma += static_cast<float>(spread);
    }
    if (tc.grey) {
      EXPECT_LE(maxSpread, 1) << "a coloured pixel survived full desaturation";
    } else if (tc.saturation == 0.0f) {
      chromaAt0 = chroma;
    } else {
      EXPECT_GT(chroma, chromaAt0 * 1.2f) << "more saturation did not add colour";
    }
    const glm::vec3 hero = ColourAt(image, f, kHero + glm::vec3(0, 1.6f, 0));
    EXPECT_GT(Luma(hero), 0.2f) << "desaturation should keep the picture's brightness";
  }
}

TEST_F(RendererTest, EmissionBlendShapesAndTransparencyShow) {
  RenderFrame f = scene_->Frame();
  const Image base = Draw(f);
  // Items by their index in Scene::Frame.
  DrawItem& gem = f.items[5];
  DrawItem& morph = f.items[6];
  DrawItem& ring = f.items.back();
  ASSERT_EQ(gem.mesh, &scene_->gem);
  ASSERT_EQ(morph.mesh, &scene_->morph);
  ASSERT_EQ(ring.mesh, &scene_->ring);

  gem.emission = glm::vec4(0.0f);
  morph.blendWeights[0] = 100.0f;
  ring.baseColor.a = 0.0f;
  const Image changed = Draw(f);

  EXPECT_GT(Luma(ColourAt(base, f, kGem)), Luma(ColourAt(changed, f, kGem)) + 0.1f) << "emission adds no glow";

  // The crate slid 2.5 m towards the camera: grass where it stood, purple where it went.
  const glm::vec3 oldTop = kMorphCrate + glm::vec3(0, 1.5f, 0.5f);
  const glm::vec3 newTop = kMorphCrate + glm::vec3(0, 1.5f, -2.5f);
  const glm::vec3 before = ColourAt(base, f, newTop), after = ColourAt(changed, f, newTop);
  EXPECT_GT(after.b, after.g + 0.2f) << "blend shape did not move the crate";
  EXPECT_GT(before.g, before.b) << "grass expected there before the slide";
  EXPECT_GT(ColourAt(changed, f, oldTop).g, ColourAt(changed, f, oldTop).b);

  // The half-transparent ring lightens the grass under it without hiding it.
  const glm::vec3 ringSpot = kHero + glm::vec3(0, 0.13f, -2.9f);
  const glm::vec3 withRing = ColourAt(base, f, ringSpot), without = ColourAt(changed, f, ringSpot);
  EXPECT_GT(Luma(withRing), Luma(without) + 0.05f);
  EXPECT_GT(withRing.g, withRing.b) << "the ring should let the grass show through";
}

TEST_F(RendererTest, MeshCacheFollowsVersions) {
  Mesh box = MeshFactory::Box({6, 6, 6}, {1, 0, 0, 1});
  RenderFrame f = scene_->Frame();
  f.items.clear();
  DrawItem item;
  item.mesh = &box;
  item.model = At({0, 3, 3});
  f.items.push_back(item);
  const glm::vec3 face(0, 3, 0);

  renderer_->ForgetMesh(&box);
  Image image = Draw(f);
  EXPECT_EQ(renderer_->stats().uploads, 1u);
  EXPECT_GT(ColourAt(image, f, face).r, 0.5f);

  MeshFactory::Paint(box, {0, 0, 1, 1});
  image = Draw(f);
  EXPECT_EQ(renderer_->stats().uploads, 0u) << "same version, same GPU copy";
  EXPECT_GT(ColourAt(image, f, face).r, 0.5f);

  f.items[0].meshVersion = 1;
  image = Draw(f);
  EXPECT_EQ(renderer_->stats().uploads, 1u);
  EXPECT_GT(ColourAt(image, f, face).b, 0.5f);
  EXPECT_LT(ColourAt(image, f, face).r, 0.2f);

  // A different vertex count is a different mesh even under the same version.
  box = MeshFactory::Merge({{MeshFactory::Box({6, 6, 6}, {0, 1, 0, 1}), glm::mat4(1.0f)},
                            {MeshFactory::Box({1, 1, 1}, {0, 1, 0, 1}), At({0, 10, 0})}});
  image = Draw(f);
  EXPECT_EQ(renderer_->stats().uploads, 1u);
  EXPECT_GT(ColourAt(image, f, face).g, 0.5f);
  renderer_->ForgetMesh(&box);
}

TEST_F(RendererTest, UiDrawsOverTheScene) {
  const RenderFrame f = scene_->Frame();
  const Image plain = Draw(f);

  renderer_->Render(f);
  renderer_->BeginUi();
  ImGui::SetNextWindowPos({20, 20});
  ImGui::SetNextWindowSize({300, 120});
  ImGui::Begin("Score");
  ImGui::TextUnformatted("Kills 3");
  ImGui::End();
  renderer_->EndUi();
  const Image withUi = renderer_->ReadPixels();
  window_->Present();

  int differing = 0;
  for (int y = 30; y < 130; y += 4) {
    for (int x = 30; x < 310; x += 4) differing += plain.At(x, y) != withUi.At(x, y) ? 1 : 0;
  }
  EXPECT_GT(differing, 1000) << "the UI window did not appear";
  EXPECT_EQ(plain.At(600, 1200), withUi.At(600, 1200)) << "the UI spilled outside its window";
}

}  // namespace
