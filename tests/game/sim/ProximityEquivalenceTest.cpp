#include <cstdint>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "engine/core/Component.h"
#include "engine/core/EventLog.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "game/core/GameManager.h"
#include "game/core/MatchEvents.h"
#include "game/sim/GameSession.h"
#include "game/support/ClosestByScan.h"
#include "game/support/GameTestSupport.h"
#include "game/ui/UIManager.h"

namespace game {
namespace {

// Asks the index for every mob's target and every fighter's quarry and compares each answer
// with a scan of the whole registry: at the end of each physics-step pass, of Update and of
// LateUpdate, and inside the physics step whenever a hit lands or something dies, so the
// index is questioned right after every kind of move (physics, agents, pushes, respawns,
// deaths, re-sorts) without a rebuild being forced on it.
class EquivalenceProbe : public engine::Component {
 public:
  int checks = 0;
  int answered = 0;  // answers that named someone: the match really had candidates
  int mismatches = 0;

  void Awake() override {
    MatchEvents& events = scene().GetSystem<MatchEvents>();
    events.OnHitLanded.Subscribe([this](const HitLanded&) { Check("a hit"); }, lifeToken());
    events.OnFighterDied.Subscribe([this](const FighterDied&) { Check("a death"); }, lifeToken());
    events.OnMobDied.Subscribe([this](const MobDied&) { Check("a mob's death"); }, lifeToken());
  }
  void FixedUpdate() override { Check("FixedUpdate"); }
  void Update() override { Check("Update"); }
  void LateUpdate() override { Check("LateUpdate"); }

  void Check(const char* when) {
    GameManager& gm = GameManager::Instance();
    ++checks;
    for (const engine::Ref<Mob>& ref : gm.mobs) {
      Mob* mob = ref.Get();
      if (!mob) continue;
      Note(when, "target of mob", mob->gameObject().name(), mob->ClosestTargetInRange(), test::ScanTargetFor(*mob));
    }
    for (const engine::Ref<Character>& ref : gm.characters) {
      Character* c = ref.Get();
      if (!c) continue;
      Note(when, "quarry of", c->gameObject().name(), c->FindClosestValidMob(), test::ScanValidMobFor(*c));
    }
  }

 private:
  template <class T>
  void Note(const char* when, const char* what, const std::string& who, T* indexed, T* scanned) {
    if (indexed) ++answered;
    if (indexed == scanned) return;
    if (++mismatches <= 5) {
      ADD_FAILURE() << "at " << when << ", frame " << time().frameCount() << ": " << what << " " << who << " is "
                    << (indexed ? indexed->gameObject().name() : "none") << ", the scan says "
                    << (scanned ? scanned->gameObject().name() : "none");
    }
  }
};

int Count(const std::vector<std::string>& lines, std::string_view ev) {
  const std::string needle = "{\"ev\":\"" + std::string(ev) + "\"";
  int n = 0;
  for (const std::string& line : lines) n += line.rfind(needle, 0) == 0 ? 1 : 0;
  return n;
}

TEST(ProximityEquivalence, TheIndexAnswersAsTheScanEveryFrameAtOneAndTenTimesThePopulation) {
  struct Case {
    int copies;
    std::uint64_t seed;
    double seconds;  // of play after the start, unless the match ends first
  };
  const Case cases[] = {{1, 1, 90.0}, {1, 3, 90.0}, {10, 2, 20.0}};
  engine::Log::SetConsoleEnabled(false);
  for (const Case& c : cases) {
    SCOPED_TRACE("x" + std::to_string(c.copies) + " seed " + std::to_string(c.seed));
    std::unique_ptr<GameSession> started = test::StartScaledMatch(c.seed, c.copies, true);
    ASSERT_TRUE(started);
    GameSession& session = *started;
    engine::Scene& scene = *session.engine().activeScene();
    auto& probe = scene.CreateGameObject("EquivalenceProbe").AddComponent<EquivalenceProbe>();
    const int frames = static_cast<int>(c.seconds * 60.0);
    for (int f = 0; f < frames && !UIManager::Instance().outcome().has_value(); ++f) {
      session.engine().StepFrames(1);
      probe.Check("the end of a frame");
    }
    EXPECT_EQ(probe.mismatches, 0) << "in " << probe.checks << " checks";
    EXPECT_GT(probe.answered, 0);
    // The stretch played had the moves the index must notice.
    const std::vector<std::string>& lines = session.engine().events().lines();
    EXPECT_GT(Count(lines, "knockback"), 0);
    EXPECT_GT(Count(lines, "mob_died") + Count(lines, "death"), 0);
    EXPECT_GT(Count(lines, "mob_respawned"), 0);
  }
}

}  // namespace
}  // namespace game
