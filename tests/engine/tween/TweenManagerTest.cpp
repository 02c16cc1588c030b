#include "engine/tween/TweenManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace engine {
namespace {

// A float target that counts how often the tween touched it.
struct Target {
  float value = 0.0f;
  int reads = 0;
  int writes = 0;
  int updates = 0;
  int completions = 0;
};

class TweenManagerTest : public ::testing::Test {
 protected:
  // Linear 0 -> end over `duration`, counting every getter/setter/callback call on `target`.
  TweenHandle Linear(Target& target, float end, float duration) {
    return tweens.To([&target] { ++target.reads; return target.value; },
                     [&target](float v) { ++target.writes; target.value = v; }, end, duration)
        .SetEase(Ease::Linear)
        .OnUpdate([&target] { ++target.updates; })
        .OnComplete([&target] { ++target.completions; });
  }

  void Step(float dt, int frames = 1) {
    for (int i = 0; i < frames; ++i) tweens.Update(dt, dt);
  }

  TweenManager tweens;
};

TEST_F(TweenManagerTest, IsTweeningCoversDelayAndRunButNotCompletion) {
  Target target;
  Linear(target, 1.0f, 0.5f).SetId("door").SetDelay(0.25f);
  EXPECT_TRUE(tweens.IsTweening("door"));
  EXPECT_FALSE(tweens.IsTweening("window"));
  EXPECT_FALSE(tweens.IsTweening(""));  // tweens without an id do not answer to ""
  Step(0.125f);
  EXPECT_TRUE(tweens.IsTweening("door"));
  Step(0.5f);
  EXPECT_TRUE(tweens.IsTweening("door"));
  Step(0.125f);
  EXPECT_FALSE(tweens.IsTweening("door"));
  EXPECT_EQ(target.completions, 1);
}

TEST_F(TweenManagerTest, KillByIdStopsOnlyThatIdAndOptionallyCompletes) {
  struct Case {
    bool complete;
    float expectedValue;
    int expectedCompletions;
  };
  for (const Case& c : {Case{false, 2.5f, 0}, Case{true, 10.0f, 1}}) {
    SCOPED_TRACE(c.complete ? "complete" : "silent");
    Target a1, a2, b;
    TweenHandle h1 = Linear(a1, 10.0f, 1.0f).SetId("a");
    TweenHandle h2 = Linear(a2, 10.0f, 1.0f).SetId("a");
    TweenHandle hb = Linear(b, 10.0f, 1.0f).SetId("b");
    Step(0.25f);
    EXPECT_EQ(tweens.ActiveCount(), 3);

    EXPECT_EQ(tweens.Kill("a", c.complete), 2);
    EXPECT_FALSE(tweens.IsTweening("a"));
    EXPECT_TRUE(tweens.IsTweening("b"));
    EXPECT_FALSE(h1.IsActive());
    EXPECT_FALSE(h2.IsActive());
    EXPECT_TRUE(hb.IsActive());
    EXPECT_EQ(tweens.ActiveCount(), 1);
    for (const Target* t : {&a1, &a2}) {
      EXPECT_FLOAT_EQ(t->value, c.expectedValue);
      EXPECT_EQ(t->completions, c.expectedCompletions);
    }
    EXPECT_EQ(tweens.Kill("a", c.complete), 0);

    const int writes = a1.writes;
    Step(0.25f);
    EXPECT_EQ(a1.writes, writes);
    EXPECT_FLOAT_EQ(b.value, 5.0f);
    EXPECT_EQ(b.completions, 0);
    tweens.KillAll();  // the targets go out of scope
  }
}

TEST_F(TweenManagerTest, KillWithCompleteBeforeTheFirstUpdateReadsTheStartAndLandsOnTheEnd) {
  Target target;
  target.value = 4.0f;
  Linear(target, 10.0f, 1.0f).SetId("x").SetDelay(1.0f).SetLoops(2, LoopType::Yoyo);
  EXPECT_EQ(tweens.Kill("x", true), 1);
  EXPECT_EQ(target.reads, 1);
  EXPECT_EQ(target.value, 4.0f);  // an even yoyo ends where it started
  EXPECT_EQ(target.completions, 1);
}

TEST_F(TweenManagerTest, KillAllStopsEverythingAndLeavesHandlesInert) {
  Target a, b;
  TweenHandle ha = Linear(a, 1.0f, 1.0f);
  TweenHandle hb = Linear(b, 1.0f, 1.0f).SetDelay(0.5f);
  Step(0.1f);
  EXPECT_EQ(tweens.KillAll(), 2);
  EXPECT_EQ(tweens.ActiveCount(), 0);
  EXPECT_FALSE(ha.IsActive());
  EXPECT_FALSE(hb.IsActive());
  Step(1.0f, 3);
  EXPECT_EQ(a.completions + b.completions, 0);
  EXPECT_EQ(b.writes, 0);
}

TEST_F(TweenManagerTest, KillingItselfFromOnUpdateStopsWritesAndSkipsOnComplete) {
  struct Case {
    bool byId;
    int killAt;  // 10 is the final, completing write
  };
  for (const Case& c : {Case{false, 3}, Case{true, 3}, Case{false, 10}, Case{true, 10}}) {
    const bool byId = c.byId;
    SCOPED_TRACE(std::string(byId ? "by id" : "by handle") + " at update " + std::to_string(c.killAt));
    Target target;
    TweenHandle self = Linear(target, 1.0f, 1.0f).SetId("self");
    self.OnUpdate([&, self]() mutable {
      ++target.updates;
      if (target.updates == c.killAt) {
        if (byId) {
          tweens.Kill("self");
        } else {
          self.Kill();
        }
      }
    });
    Step(0.1f, 12);
    EXPECT_EQ(target.writes, c.killAt);
    EXPECT_EQ(target.updates, c.killAt);
    EXPECT_EQ(target.completions, 0);
    EXPECT_FALSE(self.IsActive());
  }
}

TEST_F(TweenManagerTest, KillingItselfWithCompleteFromOnUpdateCompletesOnce) {
  Target target;
  TweenHandle self = Linear(target, 10.0f, 1.0f).SetId("self");
  self.OnUpdate([&] {
    ++target.updates;
    tweens.Kill("self", true);
  });
  Step(0.1f, 5);
  EXPECT_EQ(target.value, 10.0f);
  EXPECT_EQ(target.completions, 1);
  EXPECT_EQ(target.updates, 1);  // the completing write does not re-enter the running OnUpdate
  EXPECT_FALSE(self.IsActive());
}

TEST_F(TweenManagerTest, KillingFromOnCompleteIsSafe) {
  Target first, second, third;
  TweenHandle secondHandle = Linear(second, 1.0f, 2.0f);
  Linear(first, 1.0f, 0.5f).OnComplete([&] {
    ++first.completions;
    tweens.Kill("first");  // itself, already complete: nothing to do
    secondHandle.Kill();
    tweens.KillAll();
  }).SetId("first");
  Linear(third, 1.0f, 2.0f);  // after `first` in update order
  Step(0.25f, 2);
  EXPECT_EQ(first.completions, 1);
  EXPECT_EQ(first.value, 1.0f);
  EXPECT_FALSE(secondHandle.IsActive());
  // `third` was killed before its turn in the frame `first` completed.
  EXPECT_FLOAT_EQ(third.value, 0.125f);
  EXPECT_EQ(tweens.ActiveCount(), 0);
  Step(0.25f, 4);
  EXPECT_EQ(second.completions + third.completions, 0);
}

TEST_F(TweenManagerTest, KillingALaterTweenFromACallbackStopsItBeforeItsTurn) {
  Target early, late;
  TweenHandle lateHandle;
  Linear(early, 1.0f, 1.0f).OnUpdate([&] { lateHandle.Kill(); });
  lateHandle = Linear(late, 1.0f, 1.0f);
  Step(0.1f);
  EXPECT_EQ(late.writes, 0);
  EXPECT_EQ(late.reads, 0);
}

TEST_F(TweenManagerTest, TweensMadeInACallbackStartOnTheNextUpdate) {
  Target spawner, spawned;
  std::vector<Target> crowd(300);
  Linear(spawner, 1.0f, 0.25f).OnComplete([&] {
    Linear(spawned, 1.0f, 1.0f);
    // Enough new tweens to regrow the manager's storage in the middle of the frame.
    for (Target& t : crowd) Linear(t, 1.0f, 1.0f);
  });
  Target bystander;
  Linear(bystander, 1.0f, 1.0f);  // after the spawner: must still move that frame

  Step(0.25f);
  EXPECT_EQ(spawner.value, 1.0f);
  EXPECT_EQ(spawned.reads, 0);
  EXPECT_EQ(spawned.writes, 0);
  EXPECT_FLOAT_EQ(bystander.value, 0.25f);
  EXPECT_EQ(tweens.ActiveCount(), 302);

  Step(0.5f);
  EXPECT_FLOAT_EQ(spawned.value, 0.5f);
  EXPECT_FLOAT_EQ(crowd.back().value, 0.5f);
  EXPECT_FLOAT_EQ(bystander.value, 0.75f);
}

TEST_F(TweenManagerTest, UpdateCalledFromACallbackDoesNothing) {
  Target target;
  Linear(target, 1.0f, 1.0f).OnUpdate([&] { tweens.Update(0.5f, 0.5f); });
  Step(0.125f);
  EXPECT_FLOAT_EQ(target.value, 0.125f);
}

TEST_F(TweenManagerTest, ExpiredLinkStopsTheTweenSilently) {
  Target target;
  auto owner = std::make_shared<const char>(7);  // the shape of an object's life token
  TweenHandle tween = Linear(target, 1.0f, 1.0f).SetLink(owner).SetId("linked");
  Step(0.25f);
  EXPECT_EQ(target.writes, 1);
  EXPECT_TRUE(tweens.IsTweening("linked"));

  owner.reset();  // the object is destroyed between frames
  EXPECT_FALSE(tween.IsActive());
  EXPECT_FALSE(tweens.IsTweening("linked"));
  EXPECT_EQ(tweens.ActiveCount(), 0);
  EXPECT_EQ(tweens.Kill("linked", true), 0);
  Step(0.25f, 8);
  tween.Kill(true);
  EXPECT_EQ(target.writes, 1);
  EXPECT_EQ(target.updates, 1);
  EXPECT_EQ(target.completions, 0);
}

TEST_F(TweenManagerTest, LinkExpiringDuringTheDelayMeansTheTargetIsNeverRead) {
  Target target;
  auto owner = std::make_shared<int>(0);
  Linear(target, 1.0f, 1.0f).SetDelay(0.5f).SetLink(owner);
  Step(0.25f);
  owner.reset();
  Step(0.5f, 4);
  EXPECT_EQ(target.reads, 0);
  EXPECT_EQ(target.writes, 0);
}

TEST_F(TweenManagerTest, LinkExpiringInsideTheFinalOnUpdateSkipsOnComplete) {
  Target target;
  auto owner = std::make_shared<int>(0);
  Linear(target, 1.0f, 0.5f).SetLink(owner).OnUpdate([&] {
    if (target.value == 1.0f) owner.reset();
  });
  Step(0.25f, 3);
  EXPECT_EQ(target.value, 1.0f);
  EXPECT_EQ(target.completions, 0);
}

TEST_F(TweenManagerTest, HandlesAreInertWhenEmptyFinishedOrOrphaned) {
  TweenHandle empty;
  EXPECT_FALSE(empty.IsActive());
  empty.SetEase(Ease::Linear).SetLoops(3).SetDelay(1.0f).SetId("x").SetUpdate(true).OnUpdate([] {}).OnComplete([] {});
  empty.Kill(true);
  EXPECT_EQ(tweens.ActiveCount(), 0);

  Target target;
  TweenHandle done = Linear(target, 1.0f, 0.25f).SetId("done");
  Step(0.25f);
  ASSERT_EQ(target.completions, 1);
  EXPECT_FALSE(done.IsActive());
  done.SetLoops(5).SetId("again").OnComplete([&] { target.completions += 100; });
  done.Kill(true);
  Step(0.25f, 4);
  EXPECT_EQ(target.completions, 1);
  EXPECT_FALSE(tweens.IsTweening("again"));

  TweenHandle orphan;
  Target other;
  {
    TweenManager shortLived;
    orphan = shortLived.To([&] { return other.value; }, [&](float v) { other.value = v; }, 1.0f, 1.0f)
                 .OnComplete([&] { ++other.completions; });
    shortLived.Update(0.5f, 0.5f);
    EXPECT_TRUE(orphan.IsActive());
  }
  EXPECT_FALSE(orphan.IsActive());
  orphan.Kill(true);
  EXPECT_EQ(other.completions, 0);
}

TEST_F(TweenManagerTest, DelayedCallRunsOnceAfterItsTimeAndCanBeCancelled) {
  int calls = 0;
  int cancelledCalls = 0;
  TweenHandle call = tweens.DelayedCall(0.5f, [&] { ++calls; });
  TweenHandle cancelled = tweens.DelayedCall(0.5f, [&] { ++cancelledCalls; });
  Step(0.125f, 3);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(call.IsActive());
  cancelled.Kill();
  Step(0.125f);
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(call.IsActive());
  Step(0.125f, 8);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(cancelledCalls, 0);
}

TEST_F(TweenManagerTest, KillByIdFollowsRenamesAndCompletesInCreationOrder) {
  // Ids given late, changed, or cleared: Kill and IsTweening see each tween under its id of the
  // moment, and a completing kill finishes them oldest first even when the oldest was named last.
  std::vector<std::string> order;
  std::vector<Target> targets(5);
  std::vector<TweenHandle> handles;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    handles.push_back(Linear(targets[i], 1.0f, 1.0f).OnComplete([&order, i] { order.push_back(std::to_string(i)); }));
  }
  handles[3].SetId("pack");
  handles[1].SetId("pack");
  handles[0].SetId("pack");
  handles[0].SetId("lone");  // renamed away
  handles[2].SetId("pack");
  handles[2].SetId("");      // no id any more
  handles[4].SetId("pack");
  EXPECT_TRUE(tweens.IsTweening("lone"));

  EXPECT_EQ(tweens.Kill("pack", true), 3);
  EXPECT_EQ(order, (std::vector<std::string>{"1", "3", "4"}));
  EXPECT_FALSE(tweens.IsTweening("pack"));
  EXPECT_TRUE(handles[0].IsActive());
  EXPECT_TRUE(handles[2].IsActive());
  EXPECT_EQ(tweens.Kill("", true), 0);

  // A name used again after its tweens are gone finds only the new one.
  Step(0.25f);
  Target again;
  Linear(again, 1.0f, 1.0f).SetId("pack");
  EXPECT_EQ(tweens.Kill("pack"), 1);
  EXPECT_EQ(again.completions, 0);
  EXPECT_EQ(tweens.ActiveCount(), 2);
  tweens.KillAll();
}

TEST_F(TweenManagerTest, CompletingKillLeavesOutTweensItsCallbacksMake) {
  // An OnComplete that starts a fresh tween under the same id (a bar gliding on) keeps it.
  Target first, follow;
  Linear(first, 1.0f, 1.0f).SetId("glide").OnComplete([&] { Linear(follow, 2.0f, 1.0f).SetId("glide"); });
  EXPECT_EQ(tweens.Kill("glide", true), 1);
  EXPECT_FLOAT_EQ(first.value, 1.0f);
  EXPECT_TRUE(tweens.IsTweening("glide"));
  Step(0.5f);
  EXPECT_FLOAT_EQ(follow.value, 1.0f);
  tweens.KillAll();
}

TEST_F(TweenManagerTest, RepeatedKillsByIdLeaveOnlyTheLatestTweens) {
  // A bar re-aimed every frame: kill its pair by id, start a new pair. The others never notice,
  // and the killed ones are gone after the next update.
  std::vector<Target> others(40);
  for (Target& t : others) Linear(t, 1.0f, 100.0f).SetId("other");
  Target red, white;
  for (int frame = 0; frame < 30; ++frame) {
    tweens.Kill("bar");
    Linear(red, 1.0f, 0.3f).SetId("bar");
    Linear(white, 1.0f, 0.5f).SetId("bar");
    Step(1.0f / 60.0f);
  }
  EXPECT_EQ(tweens.ActiveCount(), 42);
  EXPECT_EQ(tweens.Kill("bar"), 2);
  EXPECT_EQ(red.completions + white.completions, 0);
  EXPECT_TRUE(tweens.IsTweening("other"));
  tweens.KillAll();
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

TEST(TweenRestart, StartsOverExactlyAsAFreshTweenWould) {
  struct Case {
    Ease ease;
    float delay;
  };
  for (const Case& c : {Case{Ease::OutQuad, 0.0f}, Case{Ease::Linear, 0.05f}, Case{Ease::OutCubic, 0.0f}}) {
    // Two fills glide to 0.2 and are sent there again every frame: one by killing and remaking
    // its tween, the other by starting its one tween over. They must agree bit for bit.
    TweenManager remade, restarted;
    float a = 1.0f, b = 1.0f;
    auto make = [&c](TweenManager& m, float& v) {
      return m.To([&v] { return v; }, [&v](float x) { v = x; }, 0.2f, 0.3f).SetEase(c.ease).SetDelay(c.delay).SetId("fill");
    };
    make(remade, a);
    TweenHandle kept = make(restarted, b);
    for (int frame = 0; frame < 40; ++frame) {
      remade.Update(1.0f / 60.0f, 1.0f / 60.0f);
      restarted.Update(1.0f / 60.0f, 1.0f / 60.0f);
      ASSERT_EQ(a, b) << "frame " << frame;
      remade.Kill("fill");
      make(remade, a);
      ASSERT_TRUE(kept.Restart());
      EXPECT_EQ(restarted.ActiveCount(), 1);
    }
  }
}

TEST(TweenRestart, RefusedForAnEndedTweenOrWhileTweensRun) {
  TweenManager tweens;
  float v = 0.0f;
  TweenHandle ended = tweens.To([&v] { return v; }, [&v](float x) { v = x; }, 1.0f, 0.1f);
  tweens.Update(0.2f, 0.2f);
  EXPECT_FALSE(ended.Restart());
  TweenHandle killed = tweens.To([&v] { return v; }, [&v](float x) { v = x; }, 1.0f, 1.0f);
  killed.Kill();
  EXPECT_FALSE(killed.Restart());
  // From a callback in the middle of an update a fresh tween would wait for the next frame;
  // one started over in place might not, so it is not started over.
  TweenHandle target = tweens.To([&v] { return v; }, [&v](float x) { v = x; }, 1.0f, 1.0f);
  bool restartedInside = true;
  tweens.DelayedCall(0.0f, [&] { restartedInside = target.Restart(); });
  tweens.Update(0.1f, 0.1f);
  EXPECT_FALSE(restartedInside);
  EXPECT_TRUE(target.Restart());
}

}  // namespace
}  // namespace engine
