/*
 * Poses a creature rig for standing, walking, lunging and collapsing, and wires those four motions
 * into a controller driven by triggers. Each pose function keeps its own copy of the settings and
 * works the pose out afresh from the normalised time, so nothing carries over between frames here.
 * Within a call the order matters: ResetToRest first clears what an earlier state left on the
 * bones this motion won't touch, then PoseBone writes the remaining ones relative to rest. The bit
 * mask handed to ResetToRest must therefore match the bones posed after it.
 */
#include "engine/anim/CreatureMotions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <glm/gtc/constants.hpp>
#include <string>

#include "engine/anim/Animator.h"

namespace engine {
namespace {

// Axes as BuildCreature lays out the rig: +x to the creature's right, +y up, +z towards the head.
const glm::vec3 kX{1, 0, 0};
const glm::vec3 kY{0, 1, 0};
const glm::vec3 kZ{0, 0, 1};
constexpr float kTwoPi = glm::two_pi<float>();

glm::quat Deg(float degrees, const glm::vec3& axis) { return glm::angleAxis(glm::radians(degrees), axis); }

// Eases from 0 to 1 with zero slope at both edges, so joined curves don't jerk where they meet.
float Smooth(float edge0, float edge1, float x) {
  // Edges that coincide turn the ease into a step and avoid dividing by zero.
  if (edge1 <= edge0) return x >= edge1 ? 1.0f : 0.0f;
  const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

// Value of a curve through (0, 0), (a, atA), (b, atB), (1, 0), eased between keys.
float Keyed(float t, float a, float b, float atA, float atB) {
  // With a = 0.35, b = 0.5, atA = -0.08 and atB = 0.25, t = 0.425 is halfway between the keys and
  // gives 0.085, and t = 0.75 is halfway back to rest and gives 0.125. If a equals b, the value
  // jumps from atA to atB just after a.
  if (t <= a) return atA * Smooth(0.0f, a, t);
  if (t <= b) return atA + (atB - atA) * Smooth(a, b, t);
  return atB * (1.0f - Smooth(b, 1.0f, t));
}

// Each tail segment swings an eighth of a beat behind the one before, so the sway runs down it.
void SwayTail(const Skeleton& s, float phase, float degrees) {
  const auto& tail = s.creature().tail;
  for (std::size_t i = 0; i < tail.size(); ++i) {
    const float lag = 0.125f * kTwoPi * static_cast<float>(i);
    // Segments are parented one to the next, so these local turns add up towards the tip.
    s.PoseBone(tail[i], glm::vec3(0.0f), Deg(degrees * std::sin(phase - lag), kY));
  }
}

// Bone bits of a creature's parts for Skeleton::ResetToRest: the bones a motion poses itself,
// so that only the others are put back to rest first.
std::uint64_t Bit(int bone) { return bone >= 0 && bone < 64 ? std::uint64_t{1} << bone : 0; }

// A set bit is a promise to pose that bone in the same call: the reset skips it, and it would
// otherwise keep the previous state's pose. A negative index adds no bit.
std::uint64_t UpperParts(const CreatureParts& c) {
  std::uint64_t bits = Bit(c.body) | Bit(c.head) | Bit(c.leftArm) | Bit(c.rightArm);
  for (int bone : c.tail) bits |= Bit(bone);
  return bits;
}

// Pair 0 is the one nearest the head, or the only pair; `frontOnly` limits the mask to it.
std::uint64_t Legs(const CreatureParts& c, bool frontOnly) {
  std::uint64_t bits = 0;
  for (const CreatureLeg& leg : c.legs) {
    if (!frontOnly || leg.pair == 0) bits |= Bit(leg.bone);
  }
  return bits;
}

}  // namespace

PoseFunction CreatureIdlePose(const CreatureIdleSettings& settings) {
  return [settings](Animator& animator, float normalizedTime, float /*deltaTime*/) {
    const Skeleton& s = animator.skeleton();
    const CreatureParts& c = s.creature();
    // The legs are not in the mask, so a creature that stops in mid-stride gets its legs back to
    // rest here.
    s.ResetToRest(UpperParts(c));
    const float phase = kTwoPi * normalizedTime;
    s.PoseBone(c.body, {0.0f, settings.bobHeight * std::sin(phase), 0.0f});
    // The head looks around at half the breathing rate.
    s.PoseBone(c.head, glm::vec3(0.0f), Deg(settings.headTurnDegrees * std::sin(0.5f * phase), kY));
    s.PoseBone(c.leftArm, glm::vec3(0.0f), Deg(-4.0f * std::sin(phase), kX));
    s.PoseBone(c.rightArm, glm::vec3(0.0f), Deg(-4.0f * std::sin(phase), kX));
    SwayTail(s, phase, settings.tailSwayDegrees);
  };
}

PoseFunction CreatureMovePose(const CreatureMoveSettings& settings) {
  return [settings](Animator& animator, float normalizedTime, float /*deltaTime*/) {
    const Skeleton& s = animator.skeleton();
    const CreatureParts& c = s.creature();
    s.ResetToRest(UpperParts(c) | Legs(c, false));
    const float phase = kTwoPi * normalizedTime;
    // Half a turn is added for the right side and another for odd pairs. Front left (pair 0) gets
    // `phase` and right of pair 1 gets `phase` plus a full turn, so that diagonal swings together.
    auto legPhase = [phase](int side, int pair) {
      return phase + (side > 0 ? glm::pi<float>() : 0.0f) + ((pair % 2) != 0 ? glm::pi<float>() : 0.0f);
    };
    // Down-hanging legs swing forward under a negative pitch.
    for (const CreatureLeg& leg : c.legs) {
      s.PoseBone(leg.bone, glm::vec3(0.0f), Deg(-settings.strideDegrees * std::sin(legPhase(leg.side, leg.pair)), kX));
    }
    // The lift runs from 0 to bobHeight and does not dip below rest. It peaks at a quarter and at
    // three quarters of the pass, which makes two bobs per stride.
    const float lift = settings.bobHeight * 0.5f * (1.0f - std::cos(2.0f * phase));
    s.PoseBone(c.body, {0.0f, lift, 0.0f}, Deg(settings.rollDegrees * std::sin(phase), kZ));
    s.PoseBone(c.head, glm::vec3(0.0f), Deg(settings.headNodDegrees * std::sin(2.0f * phase), kX));
    // Each arm swings against the front leg on its side.
    s.PoseBone(c.leftArm, glm::vec3(0.0f), Deg(settings.armSwingDegrees * std::sin(legPhase(-1, 0)), kX));
    s.PoseBone(c.rightArm, glm::vec3(0.0f), Deg(settings.armSwingDegrees * std::sin(legPhase(1, 0)), kX));
    SwayTail(s, phase, settings.tailSwayDegrees);
  };
}

PoseFunction CreatureAttackPose(const CreatureAttackSettings& settings) {
  return [settings](Animator& animator, float normalizedTime, float /*deltaTime*/) {
    const Skeleton& s = animator.skeleton();
    const CreatureParts& c = s.creature();
    // Only the front legs are posed below, so the other pairs must be reset here.
    s.ResetToRest(UpperParts(c) | Legs(c, true));
    const float t = std::clamp(normalizedTime, 0.0f, 1.0f);
    const float a = std::clamp(settings.windUpEnd, 0.0f, 1.0f);
    // Using `a` as the lower bound keeps the keys in order for Keyed: windUpEnd 0.6 with strikeEnd
    // 0.5 gives b = 0.6.
    const float b = std::clamp(settings.strikeEnd, a, 1.0f);
    const float z = Keyed(t, a, b, -settings.windUpDistance, settings.lungeDistance);
    // Negative pitch rears the front up for the wind-up, positive pitch tips it down into the
    // strike.
    const float pitch = Keyed(t, a, b, -8.0f, 12.0f);
    s.PoseBone(c.body, {0.0f, 0.0f, z}, Deg(pitch, kX));
    s.PoseBone(c.head, glm::vec3(0.0f), Deg(Keyed(t, a, b, -15.0f, settings.headDipDegrees), kX));
    // Arms come up over the head in the wind-up and slam down-forward in the strike.
    const float arm = Keyed(t, a, b, -settings.armRaiseDegrees, -25.0f);
    s.PoseBone(c.leftArm, glm::vec3(0.0f), Deg(arm, kX));
    s.PoseBone(c.rightArm, glm::vec3(0.0f), Deg(arm, kX));
    // Front legs brace against the lunge.
    for (const CreatureLeg& leg : c.legs) {
      // Legs are children of the body and inherit its pitch; turning them back by half leaves them
      // 6 degrees off upright when the body is at 12.
      if (leg.pair == 0) s.PoseBone(leg.bone, glm::vec3(0.0f), Deg(-0.5f * pitch, kX));
    }
    SwayTail(s, kTwoPi * t, 8.0f);
  };
}

PoseFunction CreatureDiePose(const CreatureDieSettings& settings) {
  return [settings](Animator& animator, float normalizedTime, float /*deltaTime*/) {
    const Skeleton& s = animator.skeleton();
    const CreatureParts& c = s.creature();
    s.ResetToRest(UpperParts(c) | Legs(c, false));
    // Everything below scales with `e`, so the collapse starts exactly at rest and holds its final
    // pose once the time reaches 1.
    const float e = Smooth(0.0f, 1.0f, std::clamp(normalizedTime, 0.0f, 1.0f));
    // The drop is measured from the body's rest height, so the bone's rest data is needed as well
    // as its index.
    const SkeletonBone* body = s.Rest(c.body);
    if (body) {
      // Lying on its side the body's centre sits half its width up rather than half its height.
      const float roll = glm::radians(settings.rollDegrees) * e;
      const float lyingHeight = glm::mix(c.bodySize.y, c.bodySize.x, std::abs(std::sin(roll))) * 0.5f;
      // For a body 0.6 high and 0.4 wide on 0.4 legs, rest height is 0.7 and the lying height
      // about 0.2, so it sinks about 0.5. The factor `e` starts the sinking from zero, and the
      // lower bound stops a body wider than it is tall from being lifted.
      const float drop = std::max(0.0f, body->restPosition.y - lyingHeight) * e;
      s.PoseBone(c.body, {0.0f, -drop, 0.0f}, glm::angleAxis(roll, kZ));
    }
    s.PoseBone(c.head, glm::vec3(0.0f), Deg(settings.headDroopDegrees * e, kX));
    for (const CreatureLeg& leg : c.legs) {
      // Even pairs fold forward and odd pairs backward, so neighbouring pairs splay apart.
      const float fold = settings.legFoldDegrees * e * ((leg.pair % 2) != 0 ? 1.0f : -1.0f);
      s.PoseBone(leg.bone, glm::vec3(0.0f), Deg(fold, kX));
    }
    s.PoseBone(c.leftArm, glm::vec3(0.0f), Deg(-0.6f * settings.legFoldDegrees * e, kX));
    s.PoseBone(c.rightArm, glm::vec3(0.0f), Deg(-0.6f * settings.legFoldDegrees * e, kX));
    const auto& tail = c.tail;
    // The turns accumulate along the chain: the last of four segments ends 60 degrees from its
    // rest direction.
    for (std::size_t i = 0; i < tail.size(); ++i) s.PoseBone(tail[i], glm::vec3(0.0f), Deg(15.0f * e, kX));
  };
}

std::shared_ptr<AnimatorController> MakeCreatureController(const CreatureControllerSettings& settings) {
  auto c = std::make_shared<AnimatorController>();
  c->AddFloat(std::string(kMoveSpeedParameter), 1.0f);
  // NormalizedTime declares that the pose depends on nothing else. A pose that starts to read
  // deltaTime or a parameter needs a different declaration.
  c->AddState("Idle", settings.idleLength, true).SetPose(CreatureIdlePose(settings.idle), PoseInputs::NormalizedTime);
  c->AddState("Move", settings.moveLength, true)
      .SetSpeedParameter(kMoveSpeedParameter)
      .SetPose(CreatureMovePose(settings.move), PoseInputs::NormalizedTime);
  // With the default settings the event falls at 0.5, the moment the lunge is fully out.
  c->AddState("Attack", settings.attackLength, false)
      .AddEvent(std::clamp(settings.attack.strikeEnd, 0.0f, 1.0f), std::string(kCreatureHitEvent))
      .SetPose(CreatureAttackPose(settings.attack), PoseInputs::NormalizedTime);
  c->AddState("Die", settings.dieLength, false)
      .AddEvent(1.0f, std::string(kCreatureDeadEvent))
      .SetPose(CreatureDiePose(settings.die), PoseInputs::NormalizedTime);
  c->AddTransition("Idle", "Move", "Move");
  c->AddTransition("Move", "Idle", "Idle");
  c->AddTransition("Idle", "Attack", "Attack");
  c->AddTransition("Move", "Attack", "Attack");
  // The way back leads to Idle even if the attack began in Move, so a walking creature needs a new
  // "Move" trigger afterwards.
  c->AddTransition("Attack", "Idle", "", 1.0f);
  // No transition added here starts from Die, so the collapsed pose stays.
  c->AddAnyStateTransition("Die", "Die");
  return c;
}

}  // namespace engine
