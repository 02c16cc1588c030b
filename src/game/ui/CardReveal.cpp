/*
 * Plays the reveal of one card as a set of independent tweens that start together: the row's
 * scroll, a glow, a ring of sparks and a punch on the portrait. Play adds temporary widgets to the
 * card and schedules their removal after kSeconds, while the CardReveal component itself stays.
 * Each tween is linked to the life of the object it changes, and its callbacks go through a Ref,
 * so a card row can be rebuilt in the middle of a reveal. CentredScroll does the layout arithmetic
 * for both the animated scroll and the immediate one in Centre.
 */
#include "game/ui/CardReveal.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/UIRect.h"
#include "game/ui/HudFactory.h"

namespace game {
namespace {

// The scroll view whose content `content` is: on the content itself or on its parent.
engine::ScrollView* ScrollOf(const engine::Transform& content) {
  // A scroll view counts only if its `content` points back at this transform, so an unrelated one
  // on the parent is ignored. The const_cast yields a writable view, which callers need to set
  // `scroll`.
  const auto owns = [&](const engine::GameObject& holder) -> engine::ScrollView* {
    auto* sv = const_cast<engine::GameObject&>(holder).GetComponent<engine::ScrollView>();
    return sv && sv->content.Get() == &content ? sv : nullptr;
  };
  if (auto* sv = owns(content.gameObject())) return sv;
  if (const engine::Transform* parent = content.parent()) return owns(parent->gameObject());
  return nullptr;
}

// Size along the scrolling axis. An item without a UIRect counts as 0 wide but still takes up its
// spacing.
float Across(const engine::ScrollView& sv, const engine::GameObject& o) {
  const auto* r = o.GetComponent<engine::UIRect>();
  return r ? (sv.horizontal ? r->size.x : r->size.y) : 0.0f;
}

// An image widget at the middle of `parent`, `size` reference pixels.
engine::Image& Spot(engine::Scene& scene, engine::Transform& parent, const char* name, glm::vec2 size, glm::vec4 color,
                    engine::Image::Shape shape) {
  engine::GameObject& go = HudFactory::Widget(scene, parent, name, {0.5f, 0.5f}, {0, 0}, size);
  auto& img = go.AddComponent<engine::Image>();
  img.color = color;
  img.shape = shape;
  return img;
}

// Fades from whatever alpha the image has to 0; `delay` and `seconds` add up to the moment it is
// gone.
void FadeOut(engine::Scene& scene, engine::Image& img, float seconds, float delay) {
  engine::Ref<engine::Image> target(&img);
  scene.tweens()
      .To([target] { return target ? target->color.a : 0.0f; },
          [target](float a) {
            if (target) target->color.a = a;
          },
          0.0f, seconds)
      .SetDelay(delay)
      .SetEase(engine::Ease::InQuad)
      .SetUpdate(true)
      .SetLink(img.lifeToken());
}

void GrowTo(engine::Scene& scene, engine::Transform& t, float scale, float seconds) {
  engine::Ref<engine::Transform> target(&t);
  scene.tweens()
      .To([target] { return target ? target->localScale() : glm::vec3(1.0f); },
          [target](glm::vec3 s) {
            if (target) target->SetLocalScale(s);
          },
          glm::vec3(scale), seconds)
      .SetEase(engine::Ease::OutQuad)
      .SetUpdate(true)
      .SetLink(t.gameObject().lifeToken());
}

}  // namespace

// With spacing 10, five items of 100 and a view of 300, item 2 starts at 230 and has its middle at
// 280, giving a scroll of 130. Item 0 would give -90 and is held at 0; item 4 would give 350 and
// is held at 260, the row's 560 less the view.
float CardReveal::CentredScroll(const engine::Transform& content, int index) {
  const engine::ScrollView* sv = ScrollOf(content);
  if (!sv || index < 0 || index >= content.childCount()) return 0.0f;
  // Items sit one after another from the view's start, `spacing` before, between and after.
  float start = sv->spacing, total = sv->spacing;
  for (int i = 0; i < content.childCount(); ++i) {
    const float w = Across(*sv, content.children()[static_cast<std::size_t>(i)]->gameObject());
    if (i < index) start += w + sv->spacing;
    total += w + sv->spacing;
  }
  const float item = Across(*sv, content.children()[static_cast<std::size_t>(index)]->gameObject());
  const float view = Across(*sv, sv->gameObject());
  // The inner max keeps the upper bound from going negative when the row is shorter than the view,
  // as std::clamp needs ordered bounds.
  return std::clamp(start + item * 0.5f - view * 0.5f, 0.0f, std::max(0.0f, total - view));
}

void CardReveal::Centre(engine::Transform& content, int index) {
  if (engine::ScrollView* sv = ScrollOf(content)) sv->scroll = CentredScroll(content, index);
}

CardReveal* CardReveal::Play(engine::Transform& content, int index) {
  if (index < 0 || index >= content.childCount()) return nullptr;
  engine::GameObject& card = content.children()[static_cast<std::size_t>(index)]->gameObject();
  engine::Scene& scene = card.scene();
  auto& reveal = card.AddComponent<CardReveal>();
  reveal.index = index;

  // Without a scroll view the row stays put and the rest of the reveal still plays.
  if (engine::ScrollView* sv = ScrollOf(content)) {
    engine::Ref<engine::ScrollView> view(sv);
    scene.tweens()
        .To([view] { return view ? view->scroll : 0.0f; },
            [view](float s) {
              if (view) view->scroll = s;
            },
            CentredScroll(content, index), kScrollSeconds)
        .SetEase(engine::Ease::OutCubic)
        .SetUpdate(true)
        .SetLink(sv->lifeToken());
  }

  // Glow and spark distances scale with the card; the fixed size stands in when it has no UIRect.
  const glm::vec2 size = [&] {
    const auto* r = card.GetComponent<engine::UIRect>();
    return r ? r->size : glm::vec2(130.0f, 170.0f);
  }();
  // The glow goes behind the face, just after the highlight (which stays the first child).
  engine::Image& glow = Spot(scene, card.transform(), "RevealGlow", size + glm::vec2(24.0f), Palette::Accent,
                             engine::Image::Shape::Rounded);
  // The glow was just added as the last child. On a card with no other children the min leaves it
  // at index 0 instead of asking for a place that doesn't exist.
  glow.transform().SetSiblingIndex(std::min(1, card.transform().childCount() - 1));
  GrowTo(scene, glow.transform(), 1.18f, kSeconds * 0.6f);
  // Growth takes 0.72 s; the fade starts at 0.36 s and lasts 0.84 s, so the glow vanishes at 1.2
  // s, just as it is removed.
  FadeOut(scene, glow, kSeconds * 0.7f, kSeconds * 0.3f);

  // Sparks: a ring of gold and white dots flying out and fading, evenly spaced.
  constexpr int kSparks = 14;
  for (int i = 0; i < kSparks; ++i) {
    // Fourteen sparks sit about 25.7 degrees apart, the first half a step from zero.
    const float angle = 6.2831853f * (static_cast<float>(i) + 0.5f) / kSparks;
    // Even sparks are gold and fly farther than the white odd ones: on a 130 by 170 card they
    // reach 136 and about 105 pixels.
    const float reach = (i % 2 ? 0.62f : 0.8f) * std::max(size.x, size.y);
    const float dot = i % 3 == 0 ? 16.0f : 11.0f;
    engine::Image& spark = Spot(scene, card.transform(), "RevealSpark", glm::vec2(dot),
                                i % 2 ? glm::vec4(1.0f) : Palette::Accent, engine::Image::Shape::Circle);
    engine::Ref<engine::UIRect> rect(spark.GetComponent<engine::UIRect>());
    scene.tweens()
        .To([rect] { return rect ? glm::vec3(rect->anchoredPosition, 0.0f) : glm::vec3(0.0f); },
            [rect](glm::vec3 p) {
              if (rect) rect->anchoredPosition = glm::vec2(p);
            },
            glm::vec3(std::cos(angle) * reach, std::sin(angle) * reach, 0.0f), kSeconds * 0.6f)
        .SetEase(engine::Ease::OutCubic)
        .SetUpdate(true)
        .SetLink(spark.lifeToken());
    // Fading runs from 0.3 s to 0.84 s, outlasting the 0.72 s flight and ending before the
    // removal.
    FadeOut(scene, spark, kSeconds * 0.45f, kSeconds * 0.25f);
  }

  // The hero's portrait pops.
  for (engine::Transform* part : card.transform().children()) {
    if (part->gameObject().name() != "Portrait") continue;
    engine::Ref<engine::Transform> t(part);
    scene.tweens()
        .PunchScale([t] { return t ? t->localScale() : glm::vec3(1.0f); },
                    [t](glm::vec3 s) {
                      if (t) t->SetLocalScale(s);
                    },
                    glm::vec3(0.3f, 0.3f, 0.0f), 0.5f, 6, 0.5f)
        .SetUpdate(true)
        .SetLink(part->gameObject().lifeToken());
  }

  // Everything added for the moment goes once it has played.
  std::vector<engine::Ref<engine::GameObject>> extras;
  // Searching by name also picks up widgets left by an earlier Play on the same card that is still
  // running. Both removals may then hold the same widget, and the later one skips it because its
  // Ref is empty.
  for (engine::Transform* part : card.transform().children()) {
    const std::string& n = part->gameObject().name();
    if (n == "RevealGlow" || n == "RevealSpark") extras.emplace_back(&part->gameObject());
  }
  engine::Scene* owner = &scene;
  scene.tweens()
      .DelayedCall(kSeconds, [owner, extras] {
        for (const auto& e : extras) {
          if (e) owner->Destroy(*e);
        }
      }, true)
      .SetLink(card.lifeToken());
  return &reveal;
}

}  // namespace game
