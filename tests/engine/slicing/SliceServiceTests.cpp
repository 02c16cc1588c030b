/*
 * Submits cuts to a SliceService and checks when, in what order and how often the results return.
 * Submit gives a ticket, WaitIdle blocks until the cutting is finished, and Poll hands out
 * results, but a job's result is held back until the second Poll after its Submit. Many tests
 * therefore call Poll once and discard or check an empty list before reading the real one. The
 * shared rules run in both Worker and Inline mode; the remaining tests cover long runs, several
 * submitting threads and shutdown.
 */
#include "engine/slicing/SliceService.h"

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/slicing/SliceTestMeshes.h"

namespace {

using engine::Mesh;
using engine::MeshSlicer;
using engine::Plane;
using engine::SliceService;
using namespace slicetest;

// The test shapes span y = -1 to 1, so this plane halves them and the next one passes well above.
const Plane kMiddle = Plane::FromPointNormal({0, 0, 0}, {0, 1, 0});
const Plane kMiss = Plane::FromPointNormal({0, 5, 0}, {0, 1, 0});

Mesh SmallBox() { return Box(glm::vec3(-1), glm::vec3(1)); }

// Enough triangles that a queue of them is still being worked on when the test acts.
Mesh HeavyCylinder() { return Cylinder(1, -1, 1, 512); }

// Reduces results to their tickets, so one comparison covers number, identity and order.
std::vector<SliceService::Ticket> Tickets(const std::vector<SliceService::Completed>& done) {
  std::vector<SliceService::Ticket> tickets;
  for (const auto& c : done) tickets.push_back(c.ticket);
  return tickets;
}

// The schedule, results and cancelling are the same whether the cut runs on the worker thread
// or inline in Submit (the web build, which has no threads).
class SliceServiceInBothModes : public ::testing::TestWithParam<SliceService::Mode> {};

// Names the two variants, so a failure shows which mode broke.
INSTANTIATE_TEST_SUITE_P(Modes, SliceServiceInBothModes,
                         ::testing::Values(SliceService::Mode::Worker, SliceService::Mode::Inline),
                         [](const auto& tested) { return tested.param == SliceService::Mode::Worker ? "Worker" : "Inline"; });

TEST_P(SliceServiceInBothModes, HandsResultsOutInSubmissionOrderInALaterFrame) {
  SliceService service(GetParam());
  EXPECT_FALSE(service.Busy());
  const auto a = service.Submit(SmallBox(), kMiddle, kCapColor, 10);
  const auto b = service.Submit(SmallBox(), kMiss, kCapColor, 20);
  const auto c = service.Submit(Cylinder(1, -1, 1, 8), kMiddle, kCapColor, 30);
  // Zero is never a valid ticket; Cancel(0) is expected to fail further down.
  EXPECT_NE(a, 0u);
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);

  service.WaitIdle();
  // Busy speaks only of cutting: three finished results are still waiting to be handed out here.
  EXPECT_FALSE(service.Busy());
  EXPECT_TRUE(service.Poll().empty()) << "finished work must not come back in the frame that asked for it";

  const auto done = service.Poll();
  ASSERT_EQ(Tickets(done), (std::vector<SliceService::Ticket>{a, b, c}));
  EXPECT_EQ(done[0].userData, 10u);
  EXPECT_EQ(done[1].userData, 20u);
  EXPECT_EQ(done[2].userData, 30u);
  ASSERT_TRUE(done[0].result.has_value());
  EXPECT_TRUE(done[0].result->Valid());
  EXPECT_TRUE(IsClosed(done[0].result->upper));
  // A miss still comes back as a completed job with its ticket and user data, just without pieces,
  // so the submitter always gets an answer.
  EXPECT_FALSE(done[1].result.has_value()) << "a plane that misses yields nothing";
  ASSERT_TRUE(done[2].result.has_value());
  EXPECT_NEAR(Volume(done[2].result->upper), Volume(Cylinder(1, -1, 1, 8)) / 2, 1e-4);

  // Each result is handed out once.
  EXPECT_TRUE(service.Poll().empty());
}

TEST_P(SliceServiceInBothModes, EachJobWaitsForTheSecondPollAfterItsSubmit) {
  SliceService service(GetParam());
  const auto first = service.Submit(SmallBox(), kMiddle, kCapColor, 1);
  service.WaitIdle();
  EXPECT_TRUE(service.Poll().empty());
  const auto second = service.Submit(SmallBox(), kMiddle, kCapColor, 2);
  service.WaitIdle();
  // This Poll is the second for the first job but only the first for the second one, which stays
  // back although it is already finished.
  EXPECT_EQ(Tickets(service.Poll()), std::vector<SliceService::Ticket>{first});
  EXPECT_EQ(Tickets(service.Poll()), std::vector<SliceService::Ticket>{second});
}

TEST_P(SliceServiceInBothModes, ResultMatchesACutMadeInPlace) {
  const Mesh figure = BlockFigure();
  const Plane knees = Plane::FromPointNormal({0, 0.45f, 0}, {0.1f, 1, 0});
  SliceService service(GetParam());
  service.Submit(figure, knees, kCapColor, 0);
  service.WaitIdle();
  // The first Poll holds the finished job back, so its empty list is dropped.
  service.Poll();
  const auto done = service.Poll();
  ASSERT_EQ(done.size(), 1u);
  const auto direct = MeshSlicer::Slice(figure, knees, kCapColor);
  ASSERT_TRUE(direct.has_value());
  ASSERT_TRUE(done[0].result.has_value());
  // Exact equality: the same input must give the same vertices whichever thread does the cutting.
  EXPECT_EQ(done[0].result->upper.positions, direct->upper.positions);
  EXPECT_EQ(done[0].result->lower.indices, direct->lower.indices);
}

TEST_P(SliceServiceInBothModes, CancelledJobsNeverComeBack) {
  SliceService service(GetParam());
  std::vector<SliceService::Ticket> tickets;
  for (int i = 0; i < 12; ++i)
    tickets.push_back(service.Submit(HeavyCylinder(), kMiddle, kCapColor, static_cast<std::uint64_t>(i)));
  // Right after submitting, the first is likely being cut and the rest are queued.
  for (int i = 0; i < 12; i += 3) EXPECT_TRUE(service.Cancel(tickets[static_cast<std::size_t>(i)]));
  // Cancelling must succeed in any state before delivery. In Inline mode all twelve were already
  // cut when the loop above cancelled four of them.
  service.WaitIdle();
  // Finished but not yet handed out.
  EXPECT_TRUE(service.Cancel(tickets[1]));
  EXPECT_FALSE(service.Cancel(tickets[1])) << "already cancelled";
  EXPECT_FALSE(service.Cancel(0));
  // A ticket that was never issued is refused without disturbing the real jobs.
  EXPECT_FALSE(service.Cancel(tickets.back() + 100));

  service.Poll();
  const auto done = service.Poll();
  // Jobs 0, 3, 6 and 9 were cancelled early and job 1 after finishing, which leaves 2, 4, 5, 7, 8,
  // 10 and 11, still in order.
  std::vector<SliceService::Ticket> expected;
  for (int i = 0; i < 12; ++i)
    if (i % 3 != 0 && i != 1) expected.push_back(tickets[static_cast<std::size_t>(i)]);
  EXPECT_EQ(Tickets(done), expected);
  for (const auto& c : done) EXPECT_TRUE(c.result.has_value());
  EXPECT_FALSE(service.Cancel(expected.front())) << "already delivered";
}

TEST_P(SliceServiceInBothModes, CancellingEverythingLeavesItIdle) {
  SliceService service(GetParam());
  std::vector<SliceService::Ticket> tickets;
  for (int i = 0; i < 6; ++i) tickets.push_back(service.Submit(HeavyCylinder(), kMiddle, kCapColor, 0));
  for (auto t : tickets) EXPECT_TRUE(service.Cancel(t));
  service.WaitIdle();
  EXPECT_FALSE(service.Busy());
  // Polled twice because a job that survived its cancel would show up only in the second call.
  EXPECT_TRUE(service.Poll().empty());
  EXPECT_TRUE(service.Poll().empty());
}

TEST(SliceService, ManyJobsFromALoopAllArriveOnceInOrder) {
  SliceService service;
  constexpr int kJobs = 150;
  std::vector<SliceService::Ticket> submitted;
  std::vector<SliceService::Completed> received;
  // One submit per frame, polling every frame, as deaths come in during a fight.
  for (int frame = 0; frame < kJobs; ++frame) {
    // Runs from -1.5 to 1.48 in steps of 0.02, so the first and last planes pass below and above
    // the shapes.
    const float y = -1.5f + 3.0f * static_cast<float>(frame) / kJobs;  // some of these miss
    const Mesh mesh = frame % 2 == 0 ? SmallBox() : Cylinder(1, -1, 1, 6 + frame % 7);
    submitted.push_back(service.Submit(mesh, Plane::FromPointNormal({0, y, 0}, {0.1f, 1, 0}), kCapColor,
                                       static_cast<std::uint64_t>(frame)));
    for (auto& c : service.Poll()) received.push_back(std::move(c));
  }
  // The last job has had one Poll inside the loop. Waiting here ensures it is finished before the
  // remaining polls collect it.
  service.WaitIdle();
  for (int frame = 0; frame < 2; ++frame)
    for (auto& c : service.Poll()) received.push_back(std::move(c));

  ASSERT_EQ(Tickets(received), submitted);
  int cuts = 0;
  for (std::size_t i = 0; i < received.size(); ++i) {
    EXPECT_EQ(received[i].userData, i);
    const float y = -1.5f + 3.0f * static_cast<float>(i) / kJobs;
    // The plane's tilt moves it by up to 0.1 across a shape, so within 0.85 it stays between y =
    // -0.95 and 0.95 and must cut. Closer to the ends the outcome is left open. These certain cuts
    // number 85, enough for the limit of 50 below.
    const bool crosses = y > -0.85f && y < 0.85f;
    if (crosses) {
      EXPECT_TRUE(received[i].result.has_value()) << "job " << i;
    }
    if (received[i].result) {
      ++cuts;
      EXPECT_TRUE(received[i].result->Valid());
    }
  }
  EXPECT_GT(cuts, kJobs / 3);
}

TEST(SliceService, TheWebBuildCutsInlineAndTheDesktopOnItsWorker) {
  EXPECT_EQ(SliceService::PlatformMode(), engine::kThreadsAvailable ? SliceService::Mode::Worker : SliceService::Mode::Inline);
  SliceService inlineCuts(SliceService::Mode::Inline);
  inlineCuts.Submit(HeavyCylinder(), kMiddle, kCapColor, 0);
  // No WaitIdle comes before this, as it would hide a cut still in progress.
  EXPECT_FALSE(inlineCuts.Busy()) << "an inline cut is done when Submit returns";
}

TEST(SliceService, AcceptsSubmitsFromSeveralThreads) {
  SliceService service;
  constexpr int kThreads = 4;
  constexpr int kEach = 20;
  {
    // jthread joins when destroyed, so leaving this block guarantees that all 80 submits have
    // returned before WaitIdle. t is captured by value because the loop goes on changing it.
    std::vector<std::jthread> submitters;
    for (int t = 0; t < kThreads; ++t) {
      submitters.emplace_back([&service, t] {
        for (int i = 0; i < kEach; ++i)
          service.Submit(SmallBox(), kMiddle, kCapColor, static_cast<std::uint64_t>(t * kEach + i));
      });
    }
  }
  service.WaitIdle();
  service.Poll();
  const auto done = service.Poll();
  ASSERT_EQ(done.size(), static_cast<std::size_t>(kThreads * kEach));
  // How the threads interleave isn't predictable, so only rising tickets can be expected. The set
  // below then shows that no job was lost or doubled, as t * 20 + i is different for each.
  EXPECT_TRUE(std::is_sorted(done.begin(), done.end(),
                             [](const auto& x, const auto& y) { return x.ticket < y.ticket; }));
  std::set<std::uint64_t> users;
  for (const auto& c : done) users.insert(c.userData);
  EXPECT_EQ(users.size(), done.size());
}

// The destructor is what is tested: the test passes if both blocks end without a crash or a hang,
// so there is nothing to compare at the end.
TEST(SliceService, ShutsDownWithWorkQueuedRunningAndUndelivered) {
  {
    SliceService service;
    service.Submit(SmallBox(), kMiddle, kCapColor, 0);
    service.WaitIdle();  // one finished job nobody picked up
    for (int i = 0; i < 30; ++i) service.Submit(HeavyCylinder(), kMiddle, kCapColor, 0);
  }
  {
    SliceService idle;  // never given anything
  }
  SUCCEED();
}

}  // namespace
