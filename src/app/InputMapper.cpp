#include "app/InputMapper.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Joystick.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/UiPresses.h"
#include "game/core/CommandRecord.h"
#include "game/ui/UIManager.h"

namespace app {
namespace {

using render::CameraView;
using render::InputState;
using render::PointerInput;
using render::UiNode;

constexpr float kDragSlop = 12.0f;  // window points a press may wander before it becomes a drag

bool Enabled(const engine::Component* c) { return c && c->isActiveAndEnabled(); }

}  // namespace

InputMapper::InputMapper(render::UiRenderer& ui) : _ui(ui) {}

void InputMapper::Focus(engine::Scene& scene, engine::InputField* field) {
  if (S().focus.Get() == field && S().typing == (field != nullptr)) return;
  if (engine::InputField* old = S().focus.Get()) {
    engine::Ref<engine::InputField> ref(old);
    scene.InvokeRealtime(0.0f, [ref] { if (ref) ref->EndEdit(); }, old->lifeToken(), true);
  }
  if (S().typing) render::SetTextInput(false);
  S().focus = engine::Ref<engine::InputField>(field);
  S().typing = field != nullptr;
  S().edit = field ? engine::TextEdit(field->text(), field->characterLimit) : engine::TextEdit();
  if (field) S().nav.Focus(field);  // keys go on from the field being typed into
  if (field) render::SetTextInput(true);  // brings up the on-screen keyboard on phones
}

void InputMapper::BeginPress(engine::Scene& scene, const InputState& input, glm::vec2 window) {
  const glm::vec2 pos = input.pointer.position;
  S().press = {};
  S().press.active = true;
  S().press.start = S().press.last = pos;
  bool blocked = false;
  for (auto it = _ui.nodes().rbegin(); it != _ui.nodes().rend(); ++it) {
    if (!it->box.Contains(pos) || !it->clip.Contains(pos)) continue;
    const engine::GameObject& o = *it->object;
    if (!S().press.button && !S().press.field && !blocked) {
      if (auto* b = o.GetComponent<engine::Button>(); Enabled(b)) {
        S().press.button = engine::Ref<engine::Button>(b);
      } else if (auto* f = o.GetComponent<engine::InputField>(); Enabled(f)) {
        S().press.field = engine::Ref<engine::InputField>(f);
      } else if (const auto* img = o.GetComponent<engine::Image>(); Enabled(img) && img->raycastTarget) {
        blocked = true;
      }
    }
    if (!S().press.scroll) {
      if (auto* sv = o.GetComponent<engine::ScrollView>(); Enabled(sv)) {
        S().press.scroll = engine::Ref<engine::ScrollView>(sv);
        S().press.scrollScale = it->scale;
        S().press.scrollMax = _ui.ScrollMax(sv);
      }
    }
  }
  // Tapping anywhere but the field being typed into ends the typing.
  if (S().focus && S().press.field.Get() != S().focus.Get()) Focus(scene, nullptr);
  engine::Component* pressed = S().press.button.Get();
  if (!pressed) pressed = S().press.field.Get();
  AnnouncePress(scene, pressed);
  if (S().press.button || S().press.field || S().press.scroll || blocked) return;

  // Anything else on the lower half of the screen (on the stick's side of it) grabs the floating stick.
  auto* stick = scene.FindObjectOfType<engine::Joystick>();
  if (!stick || pos.y < window.y * 0.5f || window.x <= 0.0f || !stick->AcceptsPressAt(pos.x / window.x)) return;
  if (!_ui.Find(&stick->gameObject())) return;  // not on screen
  S().press.stick = engine::Ref<engine::Joystick>(stick);
  S().press.stickOrigin = pos;
  DragStick(*stick, pos);
  S().keysSteer = false;
}

void InputMapper::DragStick(engine::Joystick& stick, glm::vec2 finger) {
  // The stick counts in its canvas' units; the finger and the base are kept in window points,
  // converted through the canvas exactly as it is laid out (and drawn) this frame.
  const UiNode* n = _ui.Find(&stick.gameObject());
  if (!n || n->scale <= 0.0f) return;
  const auto toCanvas = [n](glm::vec2 p) { return (p - n->canvasOffset) / n->scale; };
  stick.Drag(toCanvas(S().press.stickOrigin), toCanvas(finger));
  S().press.stickOrigin = n->canvasOffset + stick.dragOrigin() * n->scale;  // it may have followed the finger
}

void InputMapper::AnnouncePress(engine::Scene& scene, engine::Component* widget) {
  if (!scene.FindSystem<engine::UiPresses>()) return;  // nobody listens
  // Heard in the scene's next frame like the click it comes before; a widget gone by then is
  // not reported as a press on nothing.
  engine::Ref<engine::Component> ref(widget);
  const bool onWidget = widget != nullptr;
  engine::Scene* owner = &scene;
  scene.InvokeRealtime(0.0f, [owner, ref, onWidget] {
    if (onWidget && !ref) return;
    if (auto* presses = owner->FindSystem<engine::UiPresses>()) presses->OnPress.Invoke(ref.Get());
  }, nullptr, true);
}

void InputMapper::CollectFocusTargets() {
  const auto under = [](const engine::GameObject* object, const engine::GameObject* root) {
    for (const engine::Transform* t = &object->transform(); t; t = t->parent()) {
      if (&t->gameObject() == root) return true;
    }
    return false;
  };
  std::vector<engine::FocusNavigator::Target> targets;
  const std::vector<UiNode>& nodes = _ui.nodes();
  for (std::size_t i = _ui.worldNodeCount(); i < nodes.size(); ++i) {
    const UiNode& n = nodes[i];
    if (n.disabled) continue;
    engine::Component* widget = nullptr;
    if (auto* b = n.object->GetComponent<engine::Button>(); Enabled(b) && b->interactable) {
      widget = b;
    } else if (auto* f = n.object->GetComponent<engine::InputField>(); Enabled(f)) {
      widget = f;
    }
    if (!widget) continue;
    const engine::ScrollView* strip = render::UiRenderer::ScrollAbove(*n.object);  // may be scrolled into view
    if (!strip && !n.clip.Contains(n.box.Center())) continue;
    // A strip's item scrolled out of sight is as covered as the strip where it would come in.
    const glm::vec2 c = glm::clamp(n.box.Center(), n.clip.min, n.clip.max);
    // Something drawn over its middle (a panel, another button) takes the taps there: skip it.
    bool covered = false;
    for (std::size_t j = i + 1; j < nodes.size() && !covered; ++j) {
      const UiNode& above = nodes[j];
      if (under(above.object, n.object) || !above.box.Contains(c) || !above.clip.Contains(c)) continue;
      if (strip && render::UiRenderer::ScrollAbove(*above.object) == strip) continue;  // its neighbours in the strip
      const auto* img = above.object->GetComponent<engine::Image>();
      covered = Enabled(above.object->GetComponent<engine::Button>()) ||
                (Enabled(img) && img->raycastTarget);
    }
    if (!covered) targets.push_back({widget, n.box.min, n.box.max});
  }
  S().nav.SetTargets(std::move(targets));
}

void InputMapper::RevealFocused() {
  const engine::Component* widget = S().nav.focused();
  const UiNode* n = widget ? _ui.Find(&widget->gameObject()) : nullptr;
  if (!n) return;
  const engine::ScrollView* sv = render::UiRenderer::ScrollAbove(*n->object);
  if (!sv) return;
  auto* view = const_cast<engine::ScrollView*>(sv);  // the layout only reads them; the scroll is ours to move
  const float margin = 12.0f * n->scale;
  float shift = 0.0f;  // window points the content must move back (positive: scroll on)
  const float lo = view->horizontal ? n->box.min.x - n->clip.min.x : n->box.min.y - n->clip.min.y;
  const float hi = view->horizontal ? n->box.max.x - n->clip.max.x : n->box.max.y - n->clip.max.y;
  if (lo < 0.0f) shift = lo - margin;
  if (hi > 0.0f) shift = hi + margin;
  if (shift == 0.0f) return;
  const float max = _ui.ScrollMax(sv);
  view->scroll = std::clamp(view->scroll + shift / std::max(n->scale, 1e-3f), 0.0f, max);
}

void InputMapper::HandleKeys(engine::Scene& scene, const InputState& input) {
  if (S().typing) return;  // while a field is typed into, the keys are its own
  // In a running match the arrows and the stick steer the hero; elsewhere (a paused match too)
  // they walk the buttons.
  const bool steering = scene.FindObjectOfType<engine::Joystick>() != nullptr && !scene.time().paused();
  if (input.navigate != glm::ivec2(0) && !steering && S().nav.Move(input.navigate)) RevealFocused();
  if (input.confirmPressed) {
    engine::Component* target = S().nav.ConfirmTarget();
    AnnouncePress(scene, target);
    if (auto* b = dynamic_cast<engine::Button*>(target); b && b->interactable) {
      engine::Ref<engine::Button> ref(b);
      scene.InvokeRealtime(0.0f, [ref] { if (ref) ref->Click(); }, b->lifeToken(), true);  // keys work a pause menu too
    } else if (auto* f = dynamic_cast<engine::InputField*>(target)) {
      Focus(scene, f);
    }
  }
}

void InputMapper::HandleInput(engine::Scene& scene, const InputState& input, const CameraView& camera, glm::vec2 window) {
  _ui.Layout(scene, camera, window);
  const PointerInput& pointer = input.pointer;
  if (pointer.pressed) {
    S().nav.visible = false;  // a finger or the mouse is in charge: no keyboard highlight
    BeginPress(scene, input, window);
  }
  CollectFocusTargets();
  const bool wasTyping = S().typing;
  HandleKeys(scene, input);
  const bool keyOpenedField = !wasTyping && S().typing;  // Return or A opened it: that key is not typed in

  if (S().press.active) {
    const glm::vec2 pos = pointer.position;
    if (engine::Joystick* stick = S().press.stick.Get()) {
      DragStick(*stick, pos);
    } else {
      if (!S().press.dragging && glm::distance(pos, S().press.start) > kDragSlop) S().press.dragging = S().press.scroll.Get() != nullptr;
      if (engine::ScrollView* sv = S().press.scroll.Get(); sv && S().press.dragging) {
        const glm::vec2 d = pos - S().press.last;
        const float along = sv->horizontal ? -d.x : -d.y;
        sv->scroll = std::clamp(sv->scroll + along / std::max(S().press.scrollScale, 1e-3f), 0.0f, S().press.scrollMax);
      }
    }
    S().press.last = pos;
    if (pointer.released) {
      if (engine::Joystick* stick = S().press.stick.Get()) {
        stick->Release();
      } else if (!S().press.dragging) {
        if (engine::Button* b = S().press.button.Get()) {
          const UiNode* n = _ui.Find(&b->gameObject());
          if (n && n->box.Contains(pos) && b->interactable) {
            engine::Ref<engine::Button> ref(b);
            scene.InvokeRealtime(0.0f, [ref] { if (ref) ref->Click(); }, b->lifeToken(), true);
          }
        } else if (engine::InputField* f = S().press.field.Get()) {
          const UiNode* n = _ui.Find(&f->gameObject());
          if (n && n->box.Contains(pos)) Focus(scene, f);
        }
      }
      S().press = {};
    }
  }

  // Typing into the focused field.
  if (engine::InputField* field = S().focus.Get()) {
    if (!field->isActiveAndEnabled()) {
      Focus(scene, nullptr);  // the field was hidden: that ends the edit too
    } else if (!keyOpenedField) {
      const std::string before = S().edit.text();
      S().edit.Apply(input.text);
      if (S().edit.text() != before) {
        engine::Ref<engine::InputField> ref(field);
        scene.InvokeRealtime(0.0f, [ref, next = S().edit.text()] { if (ref) ref->SetText(next); }, field->lifeToken(), true);
      }
      if (input.returnPressed || input.backPressed) Focus(scene, nullptr);  // Return or Escape: done
    }
  } else if (S().typing) {
    Focus(scene, nullptr);  // the field went away with its scene
  }

  // Keys and the gamepad stick steer when no finger does, and not while the game is paused.
  if (engine::Joystick* stick = scene.FindObjectOfType<engine::Joystick>(); stick && !S().press.stick && !scene.time().paused()) {
    glm::vec2 v = input.leftStick;
    if (!S().focus) v += input.move;
    if (glm::dot(v, v) > 1e-6f) {
      stick->SetInput(v);
      S().keysSteer = true;
    } else if (S().keysSteer) {
      stick->SetInput(glm::vec2(0.0f));
      S().keysSteer = false;
    }
  }
}

void MapStick(engine::Scene& scene) {
  auto& record = scene.GetSystem<game::CommandRecord>();
  engine::Joystick* stick = game::UIManager::HasIn(scene) ? game::UIManager::In(scene).joystick.Get() : nullptr;
  if (game::PlayerCommands* commands = record.nextFrom(game::CommandSource::Player)) {
    commands->stick = stick ? glm::vec2(stick->Horizontal(), stick->Vertical()) : glm::vec2(0.0f);
  } else if (stick) {
    stick->SetInput(record.taken().stick);
  }
}

}  // namespace app
