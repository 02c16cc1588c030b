/*
 * Tests clip synthesis as pure data and the mixer against a device that makes no sound. The
 * synthesis tests look at the samples themselves: length, level, clean ends and repeatability. The
 * mixer tests start voices, keep the returned ids and ask through IsPlaying what became of them,
 * with id 0 meaning that nothing was started. The silent output has to be chosen before the first
 * Audio object exists, which the shared suite setup does.
 */
#include "render/Audio.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace {

using render::Audio;
using render::AudioOptions;

constexpr int kRate = 44100;

class AudioTest : public ::testing::Test {
 protected:
  // Runs before the first test of each suite, and the device suite below inherits it. The last
  // argument of setenv replaces a driver already set in the environment, so the tests stay silent
  // on a machine with a sound card.
  static void SetUpTestSuite() {
    // OpenAL Soft's silent "null" backend plays (and finishes) sounds without any sound card.
    // It must be chosen before the library first looks for devices.
    setenv("ALSOFT_DRIVERS", "null", 1);
  }
};

TEST_F(AudioTest, ClipsAreAudibleAndFreeOfClicks) {
  // Seconds each clip should last: one-shots are short, the chime rings, the whoosh loops.
  const std::map<std::string, std::pair<float, float>> lengths = {
      {"hit", {0.1f, 0.35f}},   {"grunt", {0.15f, 0.5f}},  {"death", {0.6f, 1.5f}},  {"levelup", {0.6f, 1.6f}},
      {"spin", {0.25f, 1.0f}},  {"break", {0.3f, 0.9f}},   {"coin", {0.2f, 0.6f}},
  };
  // Equal counts here plus the lookup of every name in the loop mean that a clip added without an
  // expected length fails the test.
  ASSERT_EQ(Audio::ClipNames().size(), lengths.size());
  for (const std::string& name : Audio::ClipNames()) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(lengths.count(name));
    const std::vector<float> s = Audio::SynthesizeClip(name, kRate);
    ASSERT_FALSE(s.empty());
    const float seconds = static_cast<float>(s.size()) / kRate;
    EXPECT_GE(seconds, lengths.at(name).first);
    EXPECT_LE(seconds, lengths.at(name).second);

    // The peak shows the levelling; the root of the mean square shows loudness, which a single
    // spike in a silent clip would not raise enough.
    float peak = 0.0f, energy = 0.0f;
    for (float v : s) {
      ASSERT_TRUE(std::isfinite(v));
      peak = std::max(peak, std::abs(v));
      energy += v * v;
    }
    EXPECT_NEAR(peak, 0.9f, 1e-3f) << "clips are levelled to the same peak";
    EXPECT_GT(std::sqrt(energy / static_cast<float>(s.size())), 0.05f) << "too quiet to hear";

    if (name == "spin") {
      // Played looped, the jump from the last sample back to the first must look like the steps
      // around it (the quiet ends, not the loud middle).
      float edgeStep = 0.0f;
      // Adds 200 steps at the start and 200 at the end, hence the division by 400. The clip needs
      // at least 202 samples for this, which the minimum length of 0.25 s at 44100 Hz amply gives.
      for (std::size_t i = 1; i <= 200; ++i) {
        edgeStep += std::abs(s[i] - s[i - 1]) + std::abs(s[s.size() - i] - s[s.size() - i - 1]);
      }
      edgeStep /= 400.0f;
      EXPECT_LT(std::abs(s.back() - s.front()), 2.0f * edgeStep) << "the loop clicks at its seam";
    } else {
      EXPECT_LT(std::abs(s.front()), 0.01f) << "starts with a click";
      EXPECT_LT(std::abs(s.back()), 0.01f) << "ends with a click";
    }
    // Compares every sample exactly, so synthesis must not depend on an unseeded random source or
    // on state left by an earlier clip.
    EXPECT_EQ(Audio::SynthesizeClip(name, kRate), s) << "the same clip on every launch";
  }
}

TEST_F(AudioTest, SynthesisFollowsTheRateAndKnowsOnlyItsClips) {
  // Sizes are in samples, so the same duration at half the rate has half as many; the tolerance
  // allows for rounding to whole samples.
  const auto at44 = Audio::SynthesizeClip("coin", 44100).size();
  const auto at22 = Audio::SynthesizeClip("coin", 22050).size();
  EXPECT_NEAR(static_cast<double>(at44) / static_cast<double>(at22), 2.0, 0.01);
  EXPECT_TRUE(Audio::SynthesizeClip("fanfare", kRate).empty());
  EXPECT_TRUE(Audio::SynthesizeClip("coin", 100).empty()) << "no clip at a useless rate";
}

TEST_F(AudioTest, WithoutADeviceEverythingIsANoOp) {
  AudioOptions off;
  off.enabled = false;
  AudioOptions missing;
  missing.device = "no such sound card";
  // Switched off by option and asked for a device that does not exist: both must end in the same
  // disabled state, and callers need no check of their own before using it.
  for (const AudioOptions& options : {off, missing}) {
    Audio audio(options);
    EXPECT_FALSE(audio.enabled());
    EXPECT_FALSE(audio.SynthesizeNext()) << "nothing to make";
    const Audio::VoiceId v = audio.Play("coin");
    EXPECT_EQ(v, 0u);
    EXPECT_FALSE(audio.IsPlaying(v));
    // Callers may hand back the 0 they got from a failed Play, so these calls must accept it.
    audio.Stop(v);
    audio.SetVoice(v, 1.0f, 1.0f);
    audio.SetPaused(true);
    audio.SetMasterVolume(0.5f);
    audio.StopAll();
  }
}

class AudioDeviceTest : public AudioTest {
 protected:
  void SetUp() override {
    AudioOptions options;
    // Three voices are few enough for a test to fill the mixer: the stealing test below needs its
    // fourth sound to find no free voice.
    options.voices = 3;
    // A new Audio for each test, so no voices or finished clips carry over from the one before.
    audio_ = std::make_unique<Audio>(options);
    if (!audio_->enabled()) GTEST_SKIP() << "OpenAL offers no device, not even its null output";
  }
  std::unique_ptr<Audio> audio_;
};

TEST_F(AudioDeviceTest, PlayAndStopVoices) {
  // The final true makes the voice loop, so it cannot run out by itself during the test.
  const Audio::VoiceId a = audio_->Play("spin", 1.2f, 0.8f, true);
  const Audio::VoiceId b = audio_->Play("death");
  EXPECT_NE(a, 0u);
  EXPECT_NE(b, 0u);
  EXPECT_NE(a, b);
  EXPECT_TRUE(audio_->IsPlaying(a));
  EXPECT_TRUE(audio_->IsPlaying(b));
  EXPECT_EQ(audio_->Play("kazoo"), 0u);

  audio_->Stop(a);
  EXPECT_FALSE(audio_->IsPlaying(a));
  EXPECT_TRUE(audio_->IsPlaying(b));
  audio_->Stop(a);  // twice is harmless
  audio_->StopAll();
  EXPECT_FALSE(audio_->IsPlaying(b));
}

// The clips are made one a call, a clip already played being made already, until none is left.
TEST_F(AudioDeviceTest, ClipsAreMadeOneAtATimeAndEachOnce) {
  EXPECT_NE(audio_->Play("death"), 0u) << "played before its turn: made as it plays";
  // The limit in the loop ends it even if SynthesizeNext kept returning true; the count would then
  // be too high and the next check would fail.
  std::size_t made = 0;
  while (audio_->SynthesizeNext() && made <= Audio::ClipNames().size()) ++made;
  // One less than the number of clips, since Play already made "death": with seven clips, six are
  // left.
  EXPECT_EQ(made, Audio::ClipNames().size() - 1);
  EXPECT_FALSE(audio_->SynthesizeNext());
  for (const std::string& name : Audio::ClipNames()) EXPECT_NE(audio_->Play(name), 0u) << name;
}

TEST_F(AudioDeviceTest, ABusyMixerCutsTheOldestOneShotFirst) {
  // The loop is the oldest voice of all, so cutting purely by age would hit it. With the two
  // one-shots it fills the three voices, and the fourth sound must take the place of the first
  // one-shot.
  const Audio::VoiceId loop = audio_->Play("spin", 1.0f, 1.0f, true);
  const Audio::VoiceId oldest = audio_->Play("levelup");
  const Audio::VoiceId newer = audio_->Play("death");
  const Audio::VoiceId extra = audio_->Play("levelup");
  EXPECT_TRUE(audio_->IsPlaying(loop)) << "the loop outlives one-shots";
  EXPECT_FALSE(audio_->IsPlaying(oldest));
  EXPECT_TRUE(audio_->IsPlaying(newer));
  EXPECT_TRUE(audio_->IsPlaying(extra));
  audio_->Stop(oldest);  // a stolen voice's id no longer reaches the new sound
  EXPECT_TRUE(audio_->IsPlaying(extra));
}

TEST_F(AudioDeviceTest, PauseHoldsVoicesAndResumes) {
  const Audio::VoiceId loop = audio_->Play("spin", 1.0f, 1.0f, true);
  audio_->SetPaused(true);
  // A paused voice still counts as playing, so game code that polls IsPlaying does not take a
  // pause for the end of the sound.
  EXPECT_TRUE(audio_->IsPlaying(loop)) << "held, not lost";
  const Audio::VoiceId during = audio_->Play("coin");
  EXPECT_TRUE(audio_->IsPlaying(during)) << "queued until the game resumes";
  audio_->SetPaused(false);
  EXPECT_TRUE(audio_->IsPlaying(loop));
  audio_->Stop(loop);
  EXPECT_FALSE(audio_->IsPlaying(loop));
}

}  // namespace
