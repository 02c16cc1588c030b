#pragma once

// A tiny scene for physics tests: an engine with one empty scene, builders for the usual
// objects and a probe that writes trigger events to a shared list.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Layers.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace physics_test {

using namespace engine;

/// Writes "<object> enter <other>" / "<object> exit <other>" for every trigger event it hears.
class TriggerProbe : public Component {
 public:
  explicit TriggerProbe(std::vector<std::string>* log) : _log(log) {}
  void OnTriggerEnter(Collider& other) override { _log->push_back(name() + " enter " + other.name()); }
  void OnTriggerExit(Collider& other) override { _log->push_back(name() + " exit " + other.name()); }

 private:
  std::vector<std::string>* _log;
};

enum class Kind { Static, Kinematic, Dynamic };

struct PhysicsScene : ::testing::Test {
  static constexpr float kStep = 0.02f;

  std::vector<std::string> events;  // before the engine: probes may write while it shuts down
  Engine engine;
  Scene* scene = nullptr;
  PhysicsWorld* physics = nullptr;

  void SetUp() override {
    Layers::ResetToDefaults();
    NameTestLayers();
    engine.AddScene({"physics", [](Scene&) {}});
    Reload();
  }
  void TearDown() override { Layers::ResetToDefaults(); }

  /// Layers of our own beside the built-in ones, named the way a game names its layers.
  static void NameTestLayers() {
    Layers::SetLayerName(8, "Environment");
    Layers::SetLayerName(9, "Threat");
    Layers::SetLayerName(11, "Mob");
  }

  /// A fresh scene (and physics world).
  void Reload() {
    engine.LoadScene(0);
    scene = engine.activeScene();
    physics = &scene->GetSystem<PhysicsWorld>();
    events.clear();
  }

  /// Runs `steps` frames of exactly one physics step each.
  void Run(int steps) {
    for (int i = 0; i < steps; ++i) engine.Frame(kStep);
  }
  void RunSeconds(float seconds) { Run(static_cast<int>(seconds / kStep + 0.5f)); }

  GameObject& Object(const std::string& name, const glm::vec3& position, Transform* parent = nullptr) {
    GameObject& go = scene->CreateGameObject(name, parent);
    go.transform().SetPosition(position);
    return go;
  }

  /// An object with a box of `size`; a body of `kind` unless static; a probe on it.
  GameObject& Box(const std::string& name, const glm::vec3& position, const glm::vec3& size, Kind kind,
                  bool trigger = false) {
    GameObject& go = Object(name, position);
    if (kind != Kind::Static) go.AddComponent<Rigidbody>().SetKinematic(kind == Kind::Kinematic);
    auto& box = go.AddComponent<BoxCollider>();
    box.SetSize(size);
    box.SetTrigger(trigger);
    go.AddComponent<TriggerProbe>(&events);
    return go;
  }

  /// Static ground whose top face is at y = 0.
  GameObject& Ground(float halfWidth = 20.0f) {
    return Box("ground", {0.0f, -0.5f, 0.0f}, {2 * halfWidth, 1.0f, 2 * halfWidth}, Kind::Static);
  }

  static Rigidbody& Body(GameObject& go) { return *go.GetComponent<Rigidbody>(); }
  static BoxCollider& BoxOf(GameObject& go) { return *go.GetComponent<BoxCollider>(); }

  std::vector<std::string> TakeEvents() {
    std::vector<std::string> out;
    out.swap(events);
    return out;
  }
};

}  // namespace physics_test
