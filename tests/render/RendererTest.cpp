/*
 * Renders a small built scene into an offscreen window and judges the result by its pixels and by
 * the renderer's counters. Scene owns the meshes and makes a RenderFrame from them; a test alters
 * a copy of that frame, draws it, and looks up colours by projecting world points into the picture
 * or compares two pictures channel by channel. The window, renderer and scene are shared by the
 * tests, so changed options have to be put back and meshes local to a test have to be forgotten
 * before they die. The mesh cache, instance buffer, shadow map and sheet keep state between draws,
 * which is why several tests depend on the exact order of their frames.
 */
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
#include "render/Frustum.h"
#include "render/Window.h"
#include "support/OffscreenWindow.h"

namespace {

using engine::Mesh;
using engine::MeshFactory;
using render::DrawItem;
using render::Image;
using render::RenderFrame;

glm::mat4 At(glm::vec3 p) { return glm::translate(glm::mat4(1.0f), p); }

// Brightness as the eye weighs it, green most and blue least. The weights add up to 1, so white
// gives 1.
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
  // Frames point at these meshes and do not own them, so the Scene has to stay in place for as
  // long as a frame made from it is drawn.
  Mesh ground, hero, crate, pillar, gem, tree, ring, morph;

  Scene() {
    std::vector<MeshFactory::Part> tiles;
    const glm::vec4 grassA(0.20f, 0.52f, 0.13f, 1.0f), grassB(0.25f, 0.60f, 0.16f, 1.0f);
    // 16 x 18 tiles of 3 m cover x from -24 to 24 and z from -24 to 30. The extra 1.5 m moves a
    // tile's centre so that its edges fall on multiples of 3.
    for (int x = -8; x < 8; ++x) {
      for (int z = -8; z < 10; ++z) {
        // The lowest bit of x + z alternates between neighbours, for negative indices as well, so
        // the chequers run on across the origin.
        tiles.push_back({MeshFactory::Plane({3.0f, 3.0f}, ((x + z) & 1) ? grassA : grassB),
                         At({x * 3.0f + 1.5f, 0.0f, z * 3.0f + 1.5f})});
      }
    }
    ground = MeshFactory::Merge(tiles);

    const glm::mat4 sword = glm::translate(glm::mat4(1.0f), {0.0f, 1.15f, 0.0f});
    // The parts are placed so that the model's origin lies between the feet: a 1.6 m capsule
    // lifted by 0.8 m stands on y = 0.
    hero = MeshFactory::Merge({
        {MeshFactory::Capsule(0.45f, 1.6f, 12, {1.0f, 0.36f, 0.04f, 1.0f}), At({0, 0.8f, 0})},
        {MeshFactory::Sphere(0.12f, 4, 6, {0.02f, 0.02f, 0.04f, 1.0f}), At({0.17f, 1.25f, 0.38f})},
        {MeshFactory::Sphere(0.12f, 4, 6, {0.02f, 0.02f, 0.04f, 1.0f}), At({-0.17f, 1.25f, 0.38f})},
        {MeshFactory::Box({0.35f, 0.2f, 0.2f}, {0.3f, 0.12f, 0.04f, 1.0f}), sword * At({0.6f, 0, 0})},
        {MeshFactory::Box({1.9f, 0.08f, 0.22f}, {0.8f, 0.85f, 0.92f, 1.0f}), sword * At({1.7f, 0, 0})},
        {MeshFactory::Wedge({0.22f, 0.08f, 0.3f}, {0.8f, 0.85f, 0.92f, 1.0f}),
         sword * At({2.76f, 0, 0}) * glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), {0, 1, 0})},
    });
    // Centred on its origin, unlike the pillar and the hero, so a frame must lift it by 0.75 m to
    // rest it on the ground.
    crate = MeshFactory::Box({1.5f, 1.5f, 1.5f});
    // The shaft is 2.7 m high and the cap 0.3 m, so the cap's top lies at exactly kPillarHeight.
    // The shadow checks work out their sample points from that height.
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
    // One offset for each vertex, all alike, so the shape moves the whole box without bending it.
    // A blend weight of 100 applies it in full.
    morph.blendShapes.push_back({"slide", std::vector<glm::vec3>(morph.VertexCount(), {0.0f, 0.0f, -2.5f})});
  }

  // The order of the items is fixed, and tests pick them by index: ground 0, hero 1, red crate 2,
  // blue crate 3, pillar 4, gem 5, morphing crate 6, then six trees and the ring last. New items
  // belong between the trees and the ring, or those indices must follow.
  RenderFrame Frame() const {
    RenderFrame f;
    f.camera.position = {0.0f, 12.5f, -10.5f};
    f.camera.rotation = render::CameraView::LookRotation(f.camera.position, {0.0f, 0.0f, 3.0f});
    f.camera.verticalFovDegrees = 52.0f;
    // With y at -1, x and z tell how far a shadow moves for each metre of height. A check further
    // down repeats 0.45 and 0.35 as plain numbers, so change them together.
    f.light.direction = {0.45f, -1.0f, 0.35f};
    f.shadowArea = {{0.0f, 0.0f, 3.0f}, 16.0f};
    f.fog = {f.clearColor, 28.0f, 70.0f};

    // The returned reference points into the vector and may dangle after the next add, so it is
    // used at once. The ring's can be kept because nothing is added after it.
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
      // Turning each tree by its own x position, taken as radians, gives them different angles
      // without random numbers, so the picture stays repeatable.
      add(tree, At(p) * glm::rotate(glm::mat4(1.0f), p.x, {0, 1, 0}));
    }
    // Raised slightly above the ground so the two surfaces do not fight over the same depth.
    DrawItem& marker = add(ring, At(kHero + glm::vec3(0, 0.05f, 0)), {1.0f, 1.0f, 1.0f, 0.55f});
    marker.transparent = true;
    marker.castShadow = false;
    return f;
  }
};

// Averages a 5 x 5 patch around the image position of world point `p`.
glm::vec3 ColourAt(const Image& image, const RenderFrame& f, glm::vec3 p, glm::vec2* where = nullptr) {
  const float aspect = static_cast<float>(image.width) / static_cast<float>(image.height);
  // From world to clip space, then after the divide by w to the range -1 to 1, then to pixels.
  // Image rows count downwards, so y is flipped: in a 720 x 1280 picture (0, 0) becomes pixel
  // (360, 640) and y = 1 becomes row 0. The point has to lie in front of the camera. Nothing
  // checks that it is visible: the patch holds whatever was drawn there.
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
      // Pixels outside the picture are left out of the average. If the whole patch is outside, the
      // result is -1 in each channel, which no real colour can be.
      if (x < 0 || y < 0 || x >= image.width || y >= image.height) continue;
      sum += glm::vec3(image.At(x, y)) / 255.0f;
      ++n;
    }
  }
  return n ? sum / static_cast<float>(n) : glm::vec3(-1.0f);
}

// Each test must leave the renderer with default options, because the next one uses the same
// renderer.
class RendererTest : public render::test::OffscreenWindow {
 protected:
  static void SetUpTestSuite() {
    OpenWindow();
    scene_ = std::make_unique<Scene>();
  }
  // The base class closes first and the scene is released after it, so the meshes outlive that
  // step.
  static void TearDownTestSuite() {
    OffscreenWindow::TearDownTestSuite();
    scene_.reset();
  }

  // The pixels are read before Present, since the back buffer need not keep its contents once it
  // has been shown.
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
  // Drawn by hand instead of with Draw, because the screenshot has to be saved from the same
  // picture before Present. The PNG is compared with these pixels at the end.
  renderer_->Render(f);
  const Image image = renderer_->ReadPixels();
  const std::string path = std::string(WHIRL_BINARY_DIR) + "/render_screenshot.png";
  ASSERT_TRUE(renderer_->SaveScreenshot(path));
  window_->Present();
  ASSERT_EQ(image.width, 720);
  ASSERT_EQ(image.height, 1280);

  std::set<std::uint32_t> colours;
  // Looks at every 97th pixel, about 9500 of them. 97 does not divide the width of 720, so the
  // samples wander across the columns.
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
  // The same frame without the pillar's shadow is the reference: comparing one spot in two
  // pictures cancels out the grass colour there, which differs from tile to tile.
  noPillarShadow.items[4].castShadow = false;
  ASSERT_EQ(noPillarShadow.items[4].mesh, &scene_->pillar);
  const Image unshadowed = Draw(noPillarShadow);
  const glm::vec3 lightStep = f.light.direction / -f.light.direction.y;
  // The spot where the shadow of the pillar's axis at 1.8 m height lands: 1.8 x (0.45, 0.35) from
  // its foot, so about (-2.69, 5.13). The point on the sunny side lies equally far the other way.
  const glm::vec3 inShadow = kPillar + glm::vec3(lightStep.x, 0, lightStep.z) * (kPillarHeight * 0.6f);
  const glm::vec3 sunSide = kPillar - glm::vec3(lightStep.x, 0, lightStep.z) * 1.8f;
  EXPECT_GT(Luma(ColourAt(unshadowed, f, inShadow)), Luma(ColourAt(image, f, inShadow)) * 1.25f)
      << "no visible shadow behind the pillar";
  EXPECT_NEAR(Luma(ColourAt(unshadowed, f, sunSide)), Luma(ColourAt(image, f, sunSide)), 0.01f)
      << "shadow on the side the sun comes from";

  // Its cap: the top faces the sun, the +x side faces away.
  const glm::vec3 top = ColourAt(image, f, kPillar + glm::vec3(0, kPillarHeight, 0));
  // The cap is 1.7 m wide, so 0.86 lies just outside its face at 0.85, at mid-height of the cap.
  const glm::vec3 side = ColourAt(image, f, kPillar + glm::vec3(0.86f, kPillarHeight - 0.15f, 0));
  EXPECT_GT(Luma(top), Luma(side) * 1.2f) << "lit and unlit sides look alike";

  int w = 0, h = 0, channels = 0;
  // Asking for 4 channels makes the loaded data RGBA whatever the file holds, so it lines up byte
  // for byte with the picture in memory.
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
  // Zero comes first because the last case compares itself with the colour measured there.
  for (const Case& tc : {Case{0.0f, false}, Case{-100.0f, true}, Case{60.0f, false}}) {
    SCOPED_TRACE(tc.saturation);
    f.saturation = tc.saturation;
    const Image image = Draw(f);
    float chroma = 0.0f;
    int maxSpread = 0;
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
      const int r = image.rgba[i], g = image.rgba[i + 1], b = image.rgba[i + 2];
      // The gap between the strongest and the weakest channel is 0 for any grey and grows with
      // colour. One step is allowed below for rounding to 8 bits.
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

  // The three changes share one second picture, since each is checked at a spot of its own.
  gem.emission = glm::vec4(0.0f);
  morph.blendWeights[0] = 100.0f;
  ring.baseColor.a = 0.0f;
  const Image changed = Draw(f);

  EXPECT_GT(Luma(ColourAt(base, f, kGem)), Luma(ColourAt(changed, f, kGem)) + 0.1f) << "emission adds no glow";

  // The crate slid 2.5 m towards the camera: grass where it stood, purple where it went.
  const glm::vec3 oldTop = kMorphCrate + glm::vec3(0, 1.5f, 0.5f);
  // The crate's centre moves from z = 0.5 to z = -2, so this is the middle of its top after the
  // slide. oldTop lies at z = 1, well clear of the slid crate, whose far side ends at -1.25.
  const glm::vec3 newTop = kMorphCrate + glm::vec3(0, 1.5f, -2.5f);
  const glm::vec3 before = ColourAt(base, f, newTop), after = ColourAt(changed, f, newTop);
  EXPECT_GT(after.b, after.g + 0.2f) << "blend shape did not move the crate";
  EXPECT_GT(before.g, before.b) << "grass expected there before the slide";
  EXPECT_GT(ColourAt(changed, f, oldTop).g, ColourAt(changed, f, oldTop).b);

  // The half-transparent ring lightens the grass under it without hiding it.
  const glm::vec3 ringSpot = kHero + glm::vec3(0, 0.13f, -2.9f);
  // The ring has a radius of 2.9 m, so this spot is on its near side. With alpha 0 in the second
  // picture the same pixels show the bare grass.
  const glm::vec3 withRing = ColourAt(base, f, ringSpot), without = ColourAt(changed, f, ringSpot);
  EXPECT_GT(Luma(withRing), Luma(without) + 0.05f);
  EXPECT_GT(withRing.g, withRing.b) << "the ring should let the grass show through";
}

// The renderer keeps a GPU copy of a mesh and looks at its address, the caller's version number
// and its vertex count to decide whether to upload again. The upload counter is that of the last
// frame.
TEST_F(RendererTest, MeshCacheFollowsVersions) {
  Mesh box = MeshFactory::Box({6, 6, 6}, {1, 0, 0, 1});
  RenderFrame f = scene_->Frame();
  f.items.clear();
  DrawItem item;
  item.mesh = &box;
  item.model = At({0, 3, 3});
  f.items.push_back(item);
  // The middle of the side facing the camera: a 6 m box centred at z = 3 begins at z = 0.
  const glm::vec3 face(0, 3, 0);

  // The box lives on the stack, where an earlier mesh may have had the same address, so a leftover
  // copy is dropped before uploads are counted.
  renderer_->ForgetMesh(&box);
  Image image = Draw(f);
  EXPECT_EQ(renderer_->stats().uploads, 1u);
  EXPECT_GT(ColourAt(image, f, face).r, 0.5f);

  // Repaints the mesh in memory without raising the version, so the picture must stay red. This is
  // the rule callers live by: an edited mesh shows only after a new version number.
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
  // The box is about to go out of scope, and another mesh could later get its address.
  renderer_->ForgetMesh(&box);
}

TEST_F(RendererTest, UiDrawsOverTheScene) {
  const RenderFrame f = scene_->Frame();
  const Image plain = Draw(f);

  // The UI goes between Render and Present, on top of the finished scene, and the pixels are read
  // after EndUi so that they include it.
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
  // A grid of 25 x 70 = 1750 points inside the 300 x 120 window at (20, 20). More than 1000 must
  // change, which text alone could not do, so the window's background has to be there.
  for (int y = 30; y < 130; y += 4) {
    for (int x = 30; x < 310; x += 4) differing += plain.At(x, y) != withUi.At(x, y) ? 1 : 0;
  }
  EXPECT_GT(differing, 1000) << "the UI window did not appear";
  EXPECT_EQ(plain.At(600, 1200), withUi.At(600, 1200)) << "the UI spilled outside its window";
}

}  // namespace

namespace {

// Copies of a scene's items where every item gets a mesh of its own, so nothing shares a draw.
struct OwnMeshes {
  // Held by pointer so that the meshes keep their addresses as the vector grows. A split frame can
  // be drawn only while this object lives.
  std::vector<std::unique_ptr<Mesh>> meshes;
  RenderFrame Split(RenderFrame f) {
    for (DrawItem& item : f.items) {
      meshes.push_back(std::make_unique<Mesh>(*item.mesh));
      item.mesh = meshes.back().get();
    }
    return f;
  }
};

// Largest channel difference and how many pixels differ by more than `tolerance`.
std::pair<int, int> Difference(const Image& a, const Image& b, int tolerance) {
  // Each channel byte is counted on its own, so one pixel can add up to four to `over`, and the
  // limits in the tests are counts of channel values. Both pictures must have the same size.
  int largest = 0, over = 0;
  for (std::size_t i = 0; i < a.rgba.size(); ++i) {
    const int d = std::abs(static_cast<int>(a.rgba[i]) - static_cast<int>(b.rgba[i]));
    largest = std::max(largest, d);
    over += d > tolerance ? 1 : 0;
  }
  return {largest, over};
}

}  // namespace

TEST_F(RendererTest, InstancedCratesLookLikeCratesDrawnOneByOne) {
  // One crate mesh, many crates: each its own colour, turn, squash, glow and blend weight.
  RenderFrame f = scene_->Frame();
  f.items.resize(1);  // the ground
  for (int i = 0; i < 24; ++i) {
    DrawItem item;
    // Every third crate uses the morphing mesh, giving 16 plain and 8 morphing ones mixed in the
    // list. Items of one mesh must end up in one draw although they are not next to each other.
    item.mesh = (i % 3 == 2) ? &scene_->morph : &scene_->crate;
    const glm::vec3 at(-3.2f + 1.3f * static_cast<float>(i % 6), 0.75f, 0.5f + 1.6f * static_cast<float>(i / 6));
    item.model = At(at) * glm::rotate(glm::mat4(1.0f), 0.4f * static_cast<float>(i), {0, 1, 0}) *
                 glm::scale(glm::mat4(1.0f), {0.5f + 0.05f * static_cast<float>(i % 5), 0.6f, 0.45f});
    item.baseColor = {0.2f + 0.03f * static_cast<float>(i), 0.9f - 0.03f * static_cast<float>(i), 0.4f, 1.0f};
    if (i % 4 == 0) item.emission = {1.0f, 0.5f, 0.1f, 0.5f};
    item.blendWeights[0] = 10.0f * static_cast<float>(i % 5);
    f.items.push_back(item);
  }
  const Image instanced = Draw(f);
  const render::RenderStats shared = renderer_->stats();
  // The reference draws the same items with nothing to share, so any difference comes from how the
  // per-instance values are passed on.
  OwnMeshes own;
  const RenderFrame single = own.Split(f);
  const Image oneByOne = Draw(single);
  const render::RenderStats apart = renderer_->stats();

  EXPECT_EQ(shared.instances, 25u) << "every crate in view";
  EXPECT_EQ(apart.instances, 25u);
  // Items with the same mesh go into one draw call: 3 where single meshes need 25. The ground
  // casts no shadow, so the shadow pass has 2 against 24.
  EXPECT_EQ(shared.drawCalls - shared.shadowDrawCalls, 3) << "ground, crates, morphing crates";
  EXPECT_EQ(apart.drawCalls - apart.shadowDrawCalls, 25);
  EXPECT_EQ(shared.shadowDrawCalls, 2);
  EXPECT_EQ(apart.shadowDrawCalls, 24);
  EXPECT_EQ(shared.triangles, apart.triangles);
  const auto [largest, over] = Difference(instanced, oneByOne, 2);
  EXPECT_LE(over, 40) << "instanced crates differ from single draws (largest channel step " << largest << ")";
  for (auto& m : own.meshes) renderer_->ForgetMesh(m.get());
}

TEST_F(RendererTest, InstancesThatMovedAroundLastFramesDrawWhereTheyAreNow) {
  // Each mesh's instances keep their place in the instance buffer from frame to frame while
  // they fit. Frames that outgrow it, split a mesh's items over two batches of a pass (some
  // casting no shadow, one see-through) and leave meshes out must not leave the next frame
  // drawing from where the last one's instances were.
  const auto crates = [&](int n, int noShadowEvery, bool seeThrough, bool ground) {
    // The turn and the colour depend on n as well as on i, so the same crate looks different in
    // frames of different size. Data left from another frame would therefore be visible.
    RenderFrame f = scene_->Frame();
    if (!ground) f.items.erase(f.items.begin());
    for (int i = 0; i < n; ++i) {
      DrawItem item;
      item.mesh = (i % 4 == 3) ? &scene_->morph : &scene_->crate;
      item.model = At({-5.0f + 1.7f * static_cast<float>(i % 7), 0.75f, 1.0f + 1.8f * static_cast<float>(i / 7)}) *
                   glm::rotate(glm::mat4(1.0f), 0.3f * static_cast<float>(i + n), {0, 1, 0});
      item.baseColor = {0.15f + 0.8f * static_cast<float>((i * 7 + n) % 11) / 10.0f, 0.5f,
                        0.9f - 0.04f * static_cast<float>(i), 1.0f};
      item.blendWeights[0] = 20.0f * static_cast<float>(i % 3);
      // Zero means that every crate casts a shadow; with 3, crates 0, 3 and 6 of nine do not.
      item.castShadow = noShadowEvery == 0 || i % noShadowEvery != 0;
      if (seeThrough && i == 2) {
        item.transparent = true;
        item.baseColor.a = 0.5f;
      }
      f.items.push_back(item);
    }
    return f;
  };
  const RenderFrame last = crates(9, 3, true, true);
  struct Step {
    const char* what;
    RenderFrame frame;
  };
  const Step steps[] = {
      {"a few crates", crates(2, 0, false, true)},
      {"more crates than fitted", crates(20, 0, false, true)},
      {"some casting no shadow, one see-through", crates(14, 2, true, true)},
      {"the ground left out", crates(5, 0, false, false)},
  };
  // A renderer that has drawn nothing before cannot be affected by an earlier frame, so its
  // picture is the reference. It is released before the shared renderer goes on with the same
  // window.
  std::unique_ptr<render::Renderer> fresh = render::Renderer::Create(*window_);
  ASSERT_NE(fresh, nullptr);
  fresh->Render(last);
  const Image expected = fresh->ReadPixels();
  window_->Present();
  fresh.reset();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // Every step is followed by the same last frame, and its picture must match exactly. The steps
    // therefore also start from a known buffer state, except for the first, which follows whatever
    // the test before drew.
    Draw(step.frame);
    const Image image = Draw(last);
    const auto [largest, over] = Difference(image, expected, 0);
    EXPECT_EQ(over, 0) << "differs from a fresh renderer's picture (largest channel step " << largest << ")";
  }
}

TEST_F(RendererTest, OnlyWhatAPassCanSeeIsDrawn) {
  const RenderFrame base = scene_->Frame();
  // Uses the aspect of the 720 x 1280 window; with another one the planes would not match the
  // picture's edges.
  const render::Frustum view = render::Frustum::FromMatrix(base.camera.Projection(720.0f / 1280.0f) * base.camera.View());
  // A box that slides 6 m along +x at full blend weight.
  Mesh slider = MeshFactory::Box({1.5f, 1.5f, 1.5f}, {0.9f, 0.06f, 0.08f, 1.0f});
  slider.blendShapes.push_back({"slide", std::vector<glm::vec3>(slider.VertexCount(), {6.0f, 0.0f, 0.0f})});
  // Where the left edge of the picture meets the ground.
  const glm::mat4 toWorld = glm::inverse(base.camera.Projection(720.0f / 1280.0f) * base.camera.View());
  // Takes a point on the left edge of the picture, a little below the middle, back into the world
  // on the near and far planes. The line between them is the view ray of that point.
  glm::vec4 nearEdge = toWorld * glm::vec4(-1, -0.2f, -1, 1), farEdge = toWorld * glm::vec4(-1, -0.2f, 1, 1);
  const glm::vec3 a = glm::vec3(nearEdge) / nearEdge.w, b = glm::vec3(farEdge) / farEdge.w;
  // Follows the ray to y = 0. If it began at height 10 and ended at -10, the factor would be 10 /
  // 20, so halfway.
  const glm::vec3 leftEdge = a + (b - a) * (a.y / (a.y - b.y));

  struct Case {
    const char* name;
    const Mesh* mesh;
    glm::mat4 model;
    float blend;
    std::size_t sceneItems;   // the ground counts as one
    std::size_t shadowItems;
  };
  // The counts include the ground for the scene but not for shadows, as it casts none: a visible
  // crate gives 2 and 1. Culling for the two passes is separate, as the pillar shows with 1 and 1,
  // and it must take the blended position into account, as the slider moving from x = -9 to -3
  // shows.
  const Case cases[] = {
      {"in the middle of the view", &scene_->crate, At({0, 0.75f, 3}), 0, 2, 1},
      {"far behind the camera", &scene_->crate, At({0, 0.75f, -30}), 0, 1, 0},
      {"half across the picture's edge", &scene_->crate, At(leftEdge + glm::vec3(0, 0.75f, 0)), 0, 2, 1},
      {"beside the view, casting its shadow into it", &scene_->pillar,
       At({-9, 0, 3}) * glm::scale(glm::mat4(1.0f), {1, 5.3f, 1}), 0, 1, 1},
      {"out of view at rest, slid into it", &slider, At({-9, 0.75f, 3}), 100, 2, 1},
      {"out of view wherever it slides", &slider, At({-12, 0.75f, -30}), 100, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RenderFrame f = base;
    f.items.resize(1);
    DrawItem item;
    item.mesh = c.mesh;
    item.model = c.model;
    item.blendWeights[0] = c.blend;
    f.items.push_back(item);
    const Image image = Draw(f);
    const render::RenderStats& s = renderer_->stats();
    EXPECT_EQ(s.instances, c.sceneItems);
    // Two items are handed in, so whatever was not drawn must have been counted as culled.
    EXPECT_EQ(s.culled, 2 - c.sceneItems);
    EXPECT_EQ(s.shadowInstances, c.shadowItems);
    if (c.mesh == &scene_->pillar) {
      // Off screen itself, yet its shadow darkens the grass in view.
      ASSERT_FALSE(view.Intersects(glm::vec3(c.model * glm::vec4(0, 1.5f, 0, 1)), glm::vec3(0.85f, 8.0f, 0.85f)));
      f.items[1].castShadow = false;
      const Image unshadowed = Draw(f);
      // Where the shadow from 12 m up the pillar falls: x = -9 + 5.4 and z = 3 + 4.2. The
      // stretched pillar is 3 x 5.3 = 15.9 m high, so it reaches beyond that height.
      const glm::vec3 shadowTip(-9.0f + 0.45f * 12.0f, 0.0f, 3.0f + 0.35f * 12.0f);
      EXPECT_GT(Luma(ColourAt(unshadowed, f, shadowTip)), Luma(ColourAt(image, f, shadowTip)) * 1.2f)
          << "the shadow of an object outside the view went missing";
    }
    // The slider is used in two cases; a count of 2 picks the one where it is in view.
    if (c.mesh == &slider && s.instances == 2) {
      EXPECT_GT(ColourAt(image, f, {-3.0f, 1.5f, 3.0f}).r, 0.5f) << "the slid box is not where its blend put it";
    }
  }
  renderer_->ForgetMesh(&slider);
}

TEST_F(RendererTest, AParticleBurstIsOneDrawWhateverLiesBetweenItsPieces) {
  RenderFrame f = scene_->Frame();
  f.items.resize(1);
  // Two bursts whose pieces are interleaved in depth, plus a lone see-through crate among them.
  const auto piece = [&](const Mesh& mesh, glm::vec3 at, std::uint32_t group) {
    DrawItem item;
    item.mesh = &mesh;
    item.model = At(at) * glm::scale(glm::mat4(1.0f), glm::vec3(0.3f));
    item.baseColor = {1.0f, 0.8f, 0.2f, 0.6f};
    item.transparent = true;
    item.castShadow = false;
    item.group = group;
    f.items.push_back(item);
  };
  // Gems lie at z = 0, 0.5, 1 and so on, with the crates a quarter metre behind each. Sorting
  // piece by piece by depth would switch meshes all the time and break both bursts into many
  // draws.
  for (int i = 0; i < 16; ++i) {
    const float z = static_cast<float>(i) * 0.5f;
    piece(scene_->gem, {-1.0f, 1.0f, z}, 1);
    piece(scene_->crate, {1.0f, 1.0f, z + 0.25f}, 2);
  }
  // It uses the same mesh as the second burst and lies among its pieces, but group 0 must keep it
  // out of that burst's draw.
  piece(scene_->crate, {0.0f, 1.0f, 3.0f}, 0);
  Draw(f);
  const render::RenderStats& s = renderer_->stats();
  // The ground, two bursts of 16 and the lone crate: 1 + 32 + 1.
  EXPECT_EQ(s.instances, 34u);
  EXPECT_EQ(s.drawCalls - s.shadowDrawCalls, 4) << "ground, one draw per burst, the lone crate";
}

TEST_F(RendererTest, EveryQualityTierDrawsTheSamePlaces) {
  const RenderFrame f = scene_->Frame();
  // Drawn with the options the renderer already has, which must be the defaults. High comes last
  // in the loop, so the renderer ends on the defaults again, as the final check confirms.
  const Image high = Draw(f);
  for (const engine::QualityTier tier : {engine::QualityTier::Low, engine::QualityTier::Medium, engine::QualityTier::High}) {
    SCOPED_TRACE(engine::GraphicsQuality::Name(tier));
    renderer_->SetOptions(render::RendererOptions::ForTier(tier));
    const Image image = Draw(f);
    ASSERT_EQ(image.width, 720);
    ASSERT_EQ(image.height, 1280);
    const glm::vec3 red = ColourAt(image, f, kRedCrate + glm::vec3(0, 1.5f, 0));
    EXPECT_GT(red.r, red.g + 0.3f) << "the red crate moved";
    const glm::vec3 lightStep = f.light.direction / -f.light.direction.y;
    const glm::vec3 inShadow = kPillar + glm::vec3(lightStep.x, 0, lightStep.z) * (kPillarHeight * 0.6f);
    EXPECT_NEAR(Luma(ColourAt(image, f, inShadow)), Luma(ColourAt(high, f, inShadow)), 0.04f) << "the shadow changed";
    // Only the edges may change: lower tiers draw fewer samples, not other colours.
    const auto [largest, over] = Difference(image, high, 40);
    // One fiftieth of 720 x 1280 x 4 channel values is 73728, which leaves room for changed edges
    // but not for a changed surface.
    EXPECT_LT(over, static_cast<int>(image.rgba.size()) / 50) << "largest channel step " << largest;
  }
  EXPECT_EQ(renderer_->options(), render::RendererOptions{});
}

// Pictures drawn side by side on the sheet are each the picture the window gets from the same
// frame, wherever on the sheet they sit and at whatever scale the scene is drawn, and a picture
// drawn beside another leaves it alone.
TEST_F(RendererTest, APictureOnTheSheetIsThePictureDrawnIntoTheWindow) {
  // The second picture is grey, so pictures swapped or drawn over each other cannot pass as equal.
  RenderFrame grey = scene_->Frame();
  grey.saturation = -100.0f;
  const RenderFrame frames[] = {scene_->Frame(), grey};
  struct Case {
    const char* what;
    engine::QualityTier tier;
    glm::ivec2 size, sheet;
  };
  for (const Case& tc : {Case{"a sheet its own size", engine::QualityTier::High, {200, 150}, {400, 150}},
                         Case{"off the sheet's corners", engine::QualityTier::High, {180, 240}, {500, 600}},
                         Case{"drawn smaller and scaled up", engine::QualityTier::Low, {180, 240}, {500, 600}}}) {
    SCOPED_TRACE(tc.what);
    renderer_->SetOptions(render::RendererOptions::ForTier(tc.tier));
    Image inWindow[2];
    for (int i = 0; i < 2; ++i) {
      renderer_->Render(frames[i], tc.size);
      // The picture is smaller than the window, and its offset is the drawable height less its
      // own: 1280 - 150 = 1130 for the first case.
      inWindow[i] = renderer_->ReadPixels({0, window_->DrawableSize().y - tc.size.y}, tc.size);
      window_->Present();
    }
    // The first picture against the sheet's far edge, the second at its top left.
    const glm::ivec2 places[] = {tc.sheet - tc.size, {0, 0}};
    // Both are drawn before either is read, so damage done to the first by drawing the second
    // would show.
    for (int i = 0; i < 2; ++i) renderer_->RenderToSheet(frames[i], tc.size, places[i], tc.sheet);
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(i == 0 ? "the picture drawn first" : "the picture drawn after it");
      const Image onSheet = renderer_->ReadSheet(places[i], tc.size);
      ASSERT_EQ(onSheet.width, tc.size.x);
      ASSERT_EQ(onSheet.height, tc.size.y);
      // The same to within an 8-bit step at a few pixels: where a picture lies on its target may
      // move the GPU's rounding of what it interpolates across it by a hair.
      const auto [largest, over] = Difference(onSheet, inWindow[i], 0);
      EXPECT_LE(largest, 1) << "differs from the window's";
      // For a 200 x 150 picture this allows fewer than 120 of its 120000 channel values to differ.
      EXPECT_LT(over, static_cast<int>(onSheet.rgba.size()) / 1000) << "differs from the window's in many places";
    }
  }
  renderer_->FreeSheet();
  EXPECT_TRUE(renderer_->ReadSheet({0, 0}, {10, 10}).rgba.empty()) << "the sheet is gone";
  // Back to the defaults, because the last case leaves the renderer on the low tier.
  renderer_->SetOptions({});
}

// A frame that says its casters and sun are the last frame's keeps the shadow map that frame
// drew: the same picture as drawing it afresh. Where the sun moved, or the frame just before drew
// no shadows, the map is drawn again however the frame asks.
TEST_F(RendererTest, AFrameKeepsTheLastShadowMapOnlyWhenItWasDrawnJustBeforeFromTheSameSun) {
  const RenderFrame f = scene_->Frame();
  RenderFrame otherSky = f;
  otherSky.clearColor = {1.0f, 1.0f, 1.0f};
  RenderFrame sunMoved = f;
  sunMoved.light.direction = {-0.6f, -1.0f, 0.2f};
  RenderFrame noShadows = f;
  noShadows.light.shadowStrength = 0.0f;
  // Moving the pillar makes a wrongly kept shadow map visible: the shadow would still lie at the
  // old place.
  RenderFrame pillarMoved = f;
  ASSERT_EQ(pillarMoved.items[4].mesh, &scene_->pillar);
  pillarMoved.items[4].model = At(kPillar + glm::vec3(-3.0f, 0.0f, 1.0f));
  struct Case {
    const char* what;
    std::vector<const RenderFrame*> before;
    const RenderFrame* frame;
  };
  // In the first case the map may be kept, as only the background differs. In the other two the
  // frame asks for it wrongly, and the renderer has to notice the new sun or the shadowless frame
  // in between and draw the map again.
  for (const Case& tc : {Case{"the same frame over another sky", {&f}, &otherSky},
                         Case{"after the sun moved", {&f}, &sunMoved},
                         Case{"after a frame without shadows", {&f, &noShadows}, &pillarMoved}}) {
    SCOPED_TRACE(tc.what);
    const Image fresh = Draw(*tc.frame);
    // The frames before are drawn after the reference picture. Otherwise the last shadow map would
    // be the reference's own, and keeping it would look right in every case.
    for (const RenderFrame* b : tc.before) Draw(*b);
    RenderFrame asLast = *tc.frame;
    // Set on a copy, so that this request is all that differs from the frame drawn afresh.
    asLast.shadowsAsLast = true;
    const Image kept = Draw(asLast);
    const auto [largest, over] = Difference(kept, fresh, 0);
    EXPECT_EQ(over, 0) << "differs from the frame drawn afresh, by up to " << largest;
  }
}
