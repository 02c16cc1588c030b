// The routine scheduler's stops: what a stop ends, when a stopped routine's frame is destroyed
// (its locals' destructors run then, in start order), and that the routines left keep running
// however many have been stopped before them, stale handles and owners included.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Routine.h"
#include "engine/core/Time.h"

namespace engine {
namespace {

// Notes each resume and, when its frame is destroyed, its name.
struct Diary {
  std::vector<std::string> resumed;
  std::vector<std::string> destroyed;
};

struct Farewell {
  Diary* diary;
  std::string name;
  ~Farewell() { diary->destroyed.push_back(name); }
};

Routine Forever(Diary& diary, std::string name) {
  Farewell bye{&diary, name};
  for (;;) {
    co_await NextFrame{};
    diary.resumed.push_back(name);
  }
}

Routine Once(Diary& diary, std::string name) {
  Farewell bye{&diary, name};
  co_await NextFrame{};
  diary.resumed.push_back(name);
}

class RoutineSchedulerTest : public ::testing::Test {
 protected:
  void Frame() {
    time.BeginFrame(1.0f / 60.0f);
    routines.ResumeReady();
  }
  std::vector<std::string> ResumedIn(int frames) {
    diary.resumed.clear();
    for (int i = 0; i < frames; ++i) Frame();
    return diary.resumed;
  }

  Diary diary;  // outlives the scheduler, whose last routines write into it as they go
  Time time;
  RoutineScheduler routines{time};
  LifeToken alive = std::make_shared<const char>('x');
  int a = 0, b = 0, c = 0;  // three owners
};

TEST_F(RoutineSchedulerTest, AStopEndsWhatItNamesAndDestroysItsFrameAtOnce) {
  const RoutineHandle first = routines.Start(Forever(diary, "a1"), &a, alive);
  routines.Start(Forever(diary, "b1"), &b, alive);
  const RoutineHandle second = routines.Start(Forever(diary, "a2"), &a, alive);
  routines.Start(Forever(diary, "c1"), &c, alive);
  EXPECT_EQ(ResumedIn(1), (std::vector<std::string>{"a1", "b1", "a2", "c1"}));

  routines.Stop(second);
  EXPECT_EQ(diary.destroyed, std::vector<std::string>{"a2"});
  EXPECT_FALSE(routines.IsRunning(second));
  EXPECT_TRUE(routines.IsRunning(first));
  EXPECT_EQ(ResumedIn(1), (std::vector<std::string>{"a1", "b1", "c1"}));

  routines.StopAllOwnedBy(&b);
  routines.StopAllOwnedBy(&b);  // nothing left of b's: no harm
  routines.Stop(second);        // a stale handle: no harm
  EXPECT_EQ(diary.destroyed, (std::vector<std::string>{"a2", "b1"}));
  EXPECT_EQ(routines.RunningCount(), 2u);
  EXPECT_EQ(ResumedIn(1), (std::vector<std::string>{"a1", "c1"}));
}

TEST_F(RoutineSchedulerTest, AnOwnersRoutinesGoTogetherInStartOrder) {
  routines.Start(Forever(diary, "a1"), &a, alive);
  routines.Start(Forever(diary, "c1"), &c, alive);
  routines.Start(Once(diary, "a2"), &a, alive);  // ends by itself in the first frame
  routines.Start(Forever(diary, "a3"), &a, alive);
  routines.Start(Forever(diary, "a4"), &a, alive);
  EXPECT_EQ(ResumedIn(1), (std::vector<std::string>{"a1", "c1", "a2", "a3", "a4"}));
  EXPECT_EQ(diary.destroyed, std::vector<std::string>{"a2"});
  routines.StopAllOwnedBy(&a);
  EXPECT_EQ(diary.destroyed, (std::vector<std::string>{"a2", "a1", "a3", "a4"}));
  EXPECT_EQ(ResumedIn(2), (std::vector<std::string>{"c1", "c1"}));
  // A new routine of the same owner is its own again.
  const RoutineHandle again = routines.Start(Forever(diary, "a5"), &a, alive);
  EXPECT_TRUE(routines.IsRunning(again));
  EXPECT_EQ(ResumedIn(1), (std::vector<std::string>{"c1", "a5"}));
}

TEST_F(RoutineSchedulerTest, AStopDuringThePassWaitsForItsEnd) {
  RoutineHandle victim;
  auto stopper = [](RoutineScheduler& scheduler, Diary& notes, RoutineHandle& target) -> Routine {
    co_await NextFrame{};
    notes.resumed.push_back("stopper");
    scheduler.Stop(target);
    notes.resumed.push_back(notes.destroyed.empty() ? "victim still whole" : "victim gone");
  };
  routines.Start(stopper(routines, diary, victim), &a, alive);
  victim = routines.Start(Forever(diary, "victim"), &b, alive);
  EXPECT_EQ(ResumedIn(1), (std::vector<std::string>{"stopper", "victim still whole"}));
  EXPECT_EQ(diary.destroyed, std::vector<std::string>{"victim"});
  EXPECT_FALSE(routines.IsRunning(victim));
}

TEST_F(RoutineSchedulerTest, ManyStopsLeaveTheOthersRunning) {
  // Most routines stopped, in an order unlike their start order, so the list is swept under
  // the ones still running: each of these keeps its handle and its turn.
  constexpr int kCount = 300;
  std::vector<int> owners(kCount);
  std::vector<RoutineHandle> handles;
  for (int i = 0; i < kCount; ++i) handles.push_back(routines.Start(Forever(diary, std::to_string(i)), &owners[i], alive));
  std::vector<std::string> kept;
  for (int i = 0; i < kCount; ++i) {
    if (i % 7 == 3) kept.push_back(std::to_string(i));
  }
  for (int i = kCount - 1; i >= 0; --i) {
    if (i % 7 == 3) continue;
    if (i % 2 == 0) routines.Stop(handles[i]); else routines.StopAllOwnedBy(&owners[i]);
  }
  EXPECT_EQ(routines.RunningCount(), kept.size());
  EXPECT_EQ(ResumedIn(1), kept);
  for (int i = 0; i < kCount; ++i) EXPECT_EQ(routines.IsRunning(handles[i]), i % 7 == 3) << i;
  EXPECT_EQ(diary.destroyed.size(), static_cast<std::size_t>(kCount) - kept.size());
}

TEST_F(RoutineSchedulerTest, ARoutineWhoseOwnerWentStopsAtTheNextPass) {
  LifeToken owner = std::make_shared<const char>('o');
  routines.Start(Forever(diary, "orphan"), &a, owner);
  routines.Start(Forever(diary, "kept"), &b, alive);
  EXPECT_EQ(ResumedIn(1), (std::vector<std::string>{"orphan", "kept"}));
  owner.reset();
  EXPECT_EQ(ResumedIn(1), std::vector<std::string>{"kept"});
  EXPECT_EQ(diary.destroyed, std::vector<std::string>{"orphan"});
}

}  // namespace
}  // namespace engine
