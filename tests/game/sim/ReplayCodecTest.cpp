/*
 * Checks the replay codec by sending matches through it and back, and by feeding it bytes it has
 * to refuse. EveryField builds the sample replay and Here gives the expectations that fit it, so
 * the two have to change together. Round trips go through Encode, which checks a replay before
 * writing it; the damaged files start from EncodeUnchecked, so that the reader is the one to say
 * no. Refusals are judged by words in their message, so rewording an error in the codec can fail a
 * test here.
 */
#include <bit>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/sim/ReplayCodec.h"
#include "game/support/GameTestSupport.h"

namespace whirl_fuzz {
// Declared by hand: the name and parameter types have to match the definition, or the test does
// not link.
int ReplayInput(const std::uint8_t* data, std::size_t size);
}

namespace game {
namespace {

// A short match that uses every field: stored progress of both kinds, an outcome, steps of
// two lengths, held and moving sticks (a -0 among them), and every command once.
Replay EveryField() {
  Replay r;
  // The version and the arena hash equal those in Here(); otherwise Decode would refuse the replay
  // before a test reached its own point.
  r.gameVersion = ReplayCodec::GameVersion();
  r.arenaHash = 0x0123456789abcdefull;
  r.arenaName = "Meadow";
  // The largest 64-bit value, so a seed narrowed on the way would not come back.
  r.seed = 18446744073709551615ull;
  r.sceneLoad = 2;
  r.autopilot = true;
  // The keys stand in ascending order, since the reader refuses them out of order. The refusal
  // cases reach Coin as progress[1] and PlayerName as progress[2].
  r.progress = {{"CharacterUnlocked_0", 1}, {"Coin", 470}, {"PlayerName", std::string("Zoë")}};
  r.outcome = ReplayOutcome{true, "last_standing", 120, 470};
  ReplayFrame f;
  // These are frames 0 to 4, and order matters from here on: the refusal cases pick frames by
  // index. Frame 7 has the stick at (0.25, -1), frame 15 has the card and the name, and frame 16
  // is the last.
  for (int i = 0; i < 5; ++i) r.frames.push_back(f);  // a run of the first frame
  f.commands.play = true;
  r.frames.push_back(f);
  f.commands.play = false;
  for (int i = 0; i < 4; ++i) {
    f.commands.stick = {0.25f * static_cast<float>(i), -1.0f};
    r.frames.push_back(f);
  }
  f.commands.stick = {0.7071068f, -0.7071068f};
  r.frames.push_back(f);
  f.commands.stick = {0.7071201f, -0.7070935f};  // a small turn: kept as steps
  r.frames.push_back(f);
  f.commands.stick = {-0.0f, 1.0f};
  f.deltaTime = 0.0171234f;
  r.frames.push_back(f);
  f.commands.pause = true;
  r.frames.push_back(f);
  // Clears the stick along with the pause, so neither carries over into frame 14. The time step
  // lies outside the commands and stays at 0.0171234.
  f.commands = {};
  f.commands.resume = true;
  r.frames.push_back(f);
  f.commands = {};
  // The highest card that Here() allows: with 8 cards, 7 passes and 8 is refused.
  f.commands.chooseCard = 7;
  f.commands.name = "Ada Lovelace";
  f.commands.unlock = true;
  r.frames.push_back(f);
  f.commands = {};
  f.commands.giveUp = true;
  f.commands.nextMatch = true;
  // Differs from the step before it, so the last frame has to store a new step; the "stick steps
  // without a stick" case counts on that.
  f.deltaTime = 1.0f / 3.0f;
  r.frames.push_back(f);
  return r;
}

// What the reading game holds true: its own version, the sample's arena hash, and 8 cards,
// numbered 0 to 7.
ReplayExpectations Here() {
  ReplayExpectations e;
  e.gameVersion = ReplayCodec::GameVersion();
  e.arenaHash = 0x0123456789abcdefull;
  e.cardCount = 8;
  return e;
}

// Tells apart floats that compare equal: 0.0f gives 0, while -0.0f gives 0x80000000.
std::uint32_t Bits(float v) { return std::bit_cast<std::uint32_t>(v); }

TEST(ReplayCodec, EveryFieldComesBackBitForBit) {
  const Replay original = EveryField();
  const ReplayWriteResult written = ReplayCodec::Encode(original);
  ASSERT_TRUE(written.ok()) << written.error;
  const ReplayReadResult read = ReplayCodec::Decode(written.bytes, Here());
  ASSERT_TRUE(read.ok()) << read.error;
  EXPECT_EQ(*read.replay, original);
  // == on floats calls -0 and +0 equal; the match saw the bits.
  for (std::size_t i = 0; i < original.frames.size(); ++i) {
    EXPECT_EQ(Bits(read.replay->frames[i].commands.stick.x), Bits(original.frames[i].commands.stick.x)) << i;
    EXPECT_EQ(Bits(read.replay->frames[i].deltaTime), Bits(original.frames[i].deltaTime)) << i;
  }
}

TEST(ReplayCodec, FramesThatRepeatCostAlmostNothing) {
  Replay held = EveryField();
  held.frames.clear();
  ReplayFrame f;
  f.commands.stick = {0.6f, 0.8f};
  held.frames.assign(60 * 90, f);  // a stick held through a whole match
  const ReplayWriteResult written = ReplayCodec::Encode(held);
  ASSERT_TRUE(written.ok()) << written.error;
  // 150 bytes are 1200 bits for 5400 frames, about 0.22 bits a frame with the header and progress
  // counted in, so only frames stored as runs can pass.
  EXPECT_LT(written.bytes.size(), 150u);
  const ReplayReadResult read = ReplayCodec::Decode(written.bytes);
  ASSERT_TRUE(read.ok()) << read.error;
  EXPECT_EQ(read.replay->frames, held.frames);
}

// A file a match could not have written, and what its refusal must name.
struct Hostile {
  const char* what;
  // Called inside the loop, after SCOPED_TRACE, so a check that fails while the bytes are being
  // built is reported under its case's name.
  std::function<std::string()> bytes;
  const char* says;
};

// Applies one change to the sample and encodes it unchecked, because Encode would refuse a bad
// replay and leave no bytes to read.
std::string With(const std::function<void(Replay&)>& change) {
  Replay r = EveryField();
  change(r);
  return ReplayCodec::EncodeUnchecked(r);
}

std::string Good() { return ReplayCodec::EncodeUnchecked(EveryField()); }

// Rewrites the checksum after a change to the body, so the change itself is what is refused.
std::string Resummed(std::string body) {
  // Drops the old checksum, the last 8 bytes. The body must hold at least that many, or the
  // subtraction wraps round.
  body.resize(body.size() - 8);
  std::uint64_t h = 0xcbf29ce484222325ull;
  // 64-bit FNV-1a. The cast matters where char is signed: a byte such as 0xC3 would otherwise
  // widen to a negative number and flip the upper bits of the hash.
  for (const char c : body) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
  // Lowest byte first: a hash ending in 0x25 puts 0x25 down first.
  for (int i = 0; i < 8; ++i) body.push_back(static_cast<char>(h >> (8 * i)));
  return body;
}

TEST(ReplayCodec, RefusesWhatNoMatchCouldHaveWritten) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const std::vector<Hostile> cases = {
      {"empty", [] { return std::string(); }, "is not a Whirl Arena replay"},
      {"another file", [] { return std::string("\x89PNG\r\n\x1a\n rest of a picture", 26); }, "is not a Whirl Arena replay"},
      {"a later format", [] { std::string b = Good(); b[8] = 2; return Resummed(b); }, "format 2; this game reads format 1"},
      {"another game version", [] { return With([](Replay& r) { r.gameVersion = "0.0.1"; }); }, "recorded by Whirl Arena 0.0.1"},
      {"another arena", [] { return With([](Replay& r) { r.arenaHash = 42; }); }, "recorded on another arena (\"Meadow\""},
      {"load 0 (the loading screen)", [] { return With([](Replay& r) { r.sceneLoad = 0; }); }, "names load 0"},
      {"steering 2", [] { std::string b = Good(); b[b.find("Meadow") + 6 + 8 + 4] = 2; return Resummed(b); }, "steering 2"},
      {"more frames than a match takes",
       [] {
         // One frame over the limit, 524289 in all, so the bound itself is what gets tested.
         return With([](Replay& r) { r.frames.assign(ReplayCodec::kMaxFrames + 1, ReplayFrame{}); });
       },
       "more than the 524288 a match can take"},
      {"bigger than a replay may be", [] { return Good() + std::string(ReplayCodec::kMaxBytes, '\0'); }, "a replay may have"},
      {"a stick past the rim", [] { return With([](Replay& r) { r.frames[7].commands.stick.x = 1.5f; }); }, "frame 7: stick (1.5, -1) outside -1 to 1"},
      {"a stick of NaN", [nan] { return With([nan](Replay& r) { r.frames[2].commands.stick.y = nan; }); }, "frame 2: stick"},
      {"a step backwards", [] { return With([](Replay& r) { r.frames[0].deltaTime = -0.016f; }); }, "frame 0: time step -0.016 s"},
      {"a step of infinity", [inf] { return With([inf](Replay& r) { r.frames[4].deltaTime = inf; }); }, "frame 4: time step inf s"},
      {"a step past the clock's clamp", [] { return With([](Replay& r) { r.frames[1].deltaTime = 0.5f; }); }, "beyond the clock's limit"},
      {"a card past the row", [] { return With([](Replay& r) { r.frames[15].commands.chooseCard = 8; }); }, "frame 15: chooses card 8; there are cards 0 to 7"},
      {"a name too long", [] { return With([](Replay& r) { r.frames[15].commands.name = "Seventeen letters"; }); }, "is 17 characters, more than the 16"},
      {"a name not UTF-8", [] { return With([](Replay& r) { r.frames[15].commands.name = "A\xC3("; }); }, "frame 15: the name typed is not UTF-8"},
      {"a name in overlong UTF-8", [] { return With([](Replay& r) { r.frames[15].commands.name = "\xC0\xAF"; }); }, "is not UTF-8"},
      {"a stored name not UTF-8", [] { return With([](Replay& r) { r.progress[2].value = std::string("\xFF"); }); }, "the stored player name is not UTF-8"},
      {"stored coins below 0", [] { return With([](Replay& r) { r.progress[1].value = -5; }); }, "the stored Coin is not a whole number"},
      {"progress keys twice", [] { return With([](Replay& r) { r.progress[1].key = r.progress[0].key; }); }, "out of order or twice"},
      {"stick steps without a stick",
       [] {
         // The last frame's content bits (a new step, give up, next match) with the steps bit too.
         std::string b = Good();
         // Counts back from the end: 8 bytes of checksum, 4 that follow the content bits, and the
         // 2 bytes of the bits themselves. The two checks below catch a layout that has moved.
         const std::size_t at = b.size() - 8 - 4 - 2;
         EXPECT_EQ(static_cast<unsigned char>(b[at]), 0xA1u);
         EXPECT_EQ(b[at + 1], 1);
         // Each byte carries 7 bits, lowest first, and its top bit says another follows. 0xA1, 1
         // reads as 0x21 + (1 << 7) = 0xA1; with 9 it is 0x21 + (9 << 7) = 0x4A1, which adds only
         // bit 10.
         b[at + 1] = 9;  // bit 10 set: 0xA1 | 1 << 10
         return Resummed(b);
       },
       "frame 16: stick steps without a new stick"},
      {"trailing bytes", [] { return Good() + "xyz"; }, "has 3 bytes after the end of the replay"},
      {"a changed byte", [] { std::string b = Good(); b[b.find("Meadow")] = 'N'; return b; }, "fails its checksum"},
  };
  for (const Hostile& c : cases) {
    SCOPED_TRACE(c.what);
    const ReplayReadResult read = ReplayCodec::Decode(c.bytes(), Here());
    EXPECT_FALSE(read.ok());
    EXPECT_NE(read.error.find(c.says), std::string::npos) << read.error;
    EXPECT_EQ(read.error.find('\n'), std::string::npos) << "one line";
  }
}

TEST(ReplayCodec, AFileCutAnywhereIsRefusedAsCutShort) {
  const std::string whole = Good();
  for (std::size_t keep = 0; keep < whole.size(); ++keep) {
    const ReplayReadResult read = ReplayCodec::Decode(whole.substr(0, keep), Here());
    ASSERT_FALSE(read.ok()) << keep;
    // The first 8 bytes identify the format, so a shorter file cannot be known as a replay. From 8
    // on, even a cut within the checksum must be reported as a cut, not as a wrong sum.
    const char* says = keep < 8 ? "is not a Whirl Arena replay" : "cut short: the file ends inside";
    EXPECT_NE(read.error.find(says), std::string::npos) << keep << ": " << read.error;
  }
}

TEST(ReplayCodec, WritingRefusesWhatReadingWould) {
  Replay r = EveryField();
  r.frames[3].deltaTime = -0.25f;
  const ReplayWriteResult written = ReplayCodec::Encode(r);
  EXPECT_FALSE(written.ok());
  EXPECT_NE(written.error.find("frame 3: time step -0.25 s"), std::string::npos) << written.error;
}

TEST(ReplayCodec, AFrameOfNoLengthIsKept) {
  // A stalled timer hands the clock a frame of 0 s; the match it ran in must still be kept.
  Replay r = EveryField();
  // Frame 3 sits inside the opening run of equal frames, so the zero step also has to break that
  // run and survive.
  r.frames[3].deltaTime = 0.0f;
  const ReplayWriteResult written = ReplayCodec::Encode(r);
  ASSERT_TRUE(written.ok()) << written.error;
  const ReplayReadResult read = ReplayCodec::Decode(written.bytes, Here());
  ASSERT_TRUE(read.ok()) << read.error;
  EXPECT_EQ(read.replay->frames[3].deltaTime, 0.0f);
}

TEST(ReplayCodec, FilesOnDiskAreReadWithTheirPathInTheMessage) {
  test::TempDir dir;
  const auto path = dir.File("kept.replay");
  ASSERT_EQ(ReplayCodec::WriteFile(path, EveryField()), "");
  // A finished write leaves no partial file beside the replay.
  EXPECT_FALSE(std::filesystem::exists(dir.File("kept.replay.partial")));
  const ReplayReadResult read = ReplayCodec::ReadFile(path, Here());
  ASSERT_TRUE(read.ok()) << read.error;
  EXPECT_EQ(*read.replay, EveryField());
  ReplayExpectations elsewhere = Here();
  elsewhere.arenaHash = 7;
  const ReplayReadResult refused = ReplayCodec::ReadFile(path, elsewhere);
  // rfind from position 0 matches only at the start, so the path has to come first in the message.
  EXPECT_EQ(refused.error.rfind(path.string() + ": was recorded on another arena", 0), 0u) << refused.error;
  EXPECT_NE(ReplayCodec::ReadFile(dir.path(), Here()).error, "");  // a folder
}

TEST(ReplayCodec, TheFuzzersSeedsAreReadOrRefusedWithAMessage) {
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(WHIRL_FUZZ_CORPUS_DIR) / "replay")) {
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // ReplayInput has to return 0 for each seed, whether the bytes decode or are refused.
    EXPECT_EQ(whirl_fuzz::ReplayInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0)
        << entry.path();
  }
}

}  // namespace
}  // namespace game
