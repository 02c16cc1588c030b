/*
 * Follows sound requests from the static queue in engine::AudioSource through AudioBridge::Pump to
 * the voices of render::Audio. A test queues requests, by hand or through a real AudioSource,
 * pumps the bridge, then asks VoiceOf which voice a source holds and Audio whether that voice
 * still plays. Voice id 0 means the source has none.
 */
#include "render/AudioBridge.h"

#include <cstdlib>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/graphics/AudioSource.h"

namespace {

using render::Audio;
using render::AudioBridge;
using Request = engine::AudioSource::Request;

// The request queue is shared by the whole process, so it is cleared before and after each test to
// keep leftovers out of the next one. `bridge_` uses `audio_` and is declared after it, so it is
// destroyed first.
class AudioBridgeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { setenv("ALSOFT_DRIVERS", "null", 1); }
  void SetUp() override {
    engine::AudioSource::Requests().clear();
    audio_ = std::make_unique<Audio>();
    if (!audio_->enabled()) GTEST_SKIP() << "OpenAL offers no device, not even its null output";
    bridge_ = std::make_unique<AudioBridge>(*audio_);
  }
  void TearDown() override { engine::AudioSource::Requests().clear(); }
  static void Queue(std::string clip, int source, bool loop = false, bool stop = false, float pitch = 1.0f) {
    // The braces fill Request by position (clip, pitch, a constant 1.0, loop, stop, source), so
    // this line must follow the order of its fields.
    engine::AudioSource::Requests().push_back({std::move(clip), pitch, 1.0f, loop, stop, source});
  }
  std::unique_ptr<Audio> audio_;
  std::unique_ptr<AudioBridge> bridge_;
};

TEST_F(AudioBridgeTest, OneShotsPlayAndTheQueueEmpties) {
  Queue("spin", 1, true);
  bridge_->Pump();
  const Audio::VoiceId loop = bridge_->VoiceOf(1);
  Queue("hit", 1);
  Queue("coin", 2);
  Queue("kazoo", 3);  // unknown clips are skipped
  bridge_->Pump();
  EXPECT_TRUE(engine::AudioSource::Requests().empty());
  EXPECT_TRUE(audio_->IsPlaying(loop)) << "a one-shot does not cut its source's loop";
  // With a loop and a one-shot on the same source, VoiceOf reports the loop. Source 2 has no loop,
  // so there it gives the one-shot.
  EXPECT_EQ(bridge_->VoiceOf(1), loop);
  EXPECT_TRUE(audio_->IsPlaying(bridge_->VoiceOf(2)));
  EXPECT_NE(bridge_->VoiceOf(2), loop);
  EXPECT_EQ(bridge_->VoiceOf(3), 0u);
  EXPECT_EQ(bridge_->loopCount(), 1u);
}

TEST_F(AudioBridgeTest, ALoopingSourceKeepsOneVoiceUntilItStops) {
  Queue("spin", 7, true);
  bridge_->Pump();
  const Audio::VoiceId spin = bridge_->VoiceOf(7);
  ASSERT_NE(spin, 0u);
  // Asked again (the spin speeds up): the same voice follows, no second whoosh.
  Queue("spin", 7, true, false, 1.6f);
  // Two requests for the same loop wait in the queue here and are both handled by a single Pump.
  Queue("spin", 7, true, false, 1.8f);
  bridge_->Pump();
  EXPECT_EQ(bridge_->VoiceOf(7), spin);
  EXPECT_EQ(bridge_->loopCount(), 1u);
  EXPECT_TRUE(audio_->IsPlaying(spin));

  // Another source's loop is its own.
  Queue("spin", 8, true);
  bridge_->Pump();
  EXPECT_EQ(bridge_->loopCount(), 2u);
  EXPECT_NE(bridge_->VoiceOf(8), spin);

  // A stop request names its source, so source 8 keeps its loop and the count falls from 2 to 1.
  Queue("spin", 7, true, true);
  bridge_->Pump();
  EXPECT_FALSE(audio_->IsPlaying(spin));
  EXPECT_EQ(bridge_->VoiceOf(7), 0u);
  EXPECT_EQ(bridge_->loopCount(), 1u);
  Queue("spin", 7, true, true);  // stopping what is not playing is fine
  bridge_->Pump();

  // A source switching to another loop drops the first.
  const Audio::VoiceId other = bridge_->VoiceOf(8);
  Queue("levelup", 8, true);
  bridge_->Pump();
  EXPECT_FALSE(audio_->IsPlaying(other));
  EXPECT_TRUE(audio_->IsPlaying(bridge_->VoiceOf(8)));
}

TEST_F(AudioBridgeTest, LoopsEndWithTheirSceneAndWithTheBridge) {
  Queue("spin", 1, true);
  bridge_->Pump(1);
  const Audio::VoiceId first = bridge_->VoiceOf(1);
  ASSERT_TRUE(audio_->IsPlaying(first));
  // Pump's argument identifies the loaded scene. A number different from the last one ends the
  // running loops, while the same number, as in the next Pump, leaves them alone.
  bridge_->Pump(2);  // the next scene loaded: its sources never knew this loop
  EXPECT_FALSE(audio_->IsPlaying(first));
  EXPECT_EQ(bridge_->loopCount(), 0u);

  Queue("spin", 1, true);
  bridge_->Pump(2);
  const Audio::VoiceId second = bridge_->VoiceOf(1);
  ASSERT_TRUE(audio_->IsPlaying(second));
  // Only the bridge goes; `audio_` lives on and can still be asked about the voice.
  bridge_.reset();
  EXPECT_FALSE(audio_->IsPlaying(second));
}

// Takes the whole path with no hand-written requests: Play and PlayOneShot fill the queue, and the
// bridge knows the source by its instance id. Both pumps pass the same load count, so the loop
// ends because of Stop and not because of a scene change.
TEST_F(AudioBridgeTest, RealSourcesReachTheSpeakers) {
  engine::Engine engine;
  engine.AddScene({"s", [](engine::Scene&) {}});
  engine.LoadScene(0);
  auto& source = engine.activeScene()->CreateGameObject("Hero").AddComponent<engine::AudioSource>();
  source.clip = "spin";
  source.loop = true;
  source.Play();
  source.PlayOneShot("grunt");
  bridge_->Pump(engine.loadCount());
  // The grunt plays next to the whoosh, which keeps going.
  const Audio::VoiceId spin = bridge_->VoiceOf(source.GetInstanceID());
  EXPECT_TRUE(audio_->IsPlaying(spin));
  EXPECT_EQ(bridge_->loopCount(), 1u);
  source.Stop();
  bridge_->Pump(engine.loadCount());
  EXPECT_EQ(bridge_->VoiceOf(source.GetInstanceID()), 0u);
  EXPECT_FALSE(audio_->IsPlaying(spin));
}

}  // namespace
