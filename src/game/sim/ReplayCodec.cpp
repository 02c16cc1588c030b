/*
 * Turns a Replay into a compact byte string and back, and moves it to and from disk. The layout is
 * a magic and format number, the header, the progress values, an optional outcome, run-length
 * coded frames and a checksum over all of it. EncodeUnchecked and Decode must handle the same
 * fields in the same order, and both tell each frame against the one before. Encode proves its
 * result by decoding it, and WriteFile goes through Encode, so the limits live in Decode alone.
 */
#include "game/sim/ReplayCodec.h"

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <system_error>

#include <fmt/format.h>

#include "engine/data/RegularFile.h"

#ifndef WHIRL_GAME_VERSION
#define WHIRL_GAME_VERSION "unknown"
#endif

namespace game {
namespace {

// Holds no terminating zero, so it has to be used with its sizeof and not as a C string.
constexpr char kMagic[8] = {'W', 'H', 'R', 'L', 'R', 'P', 'L', 'Y'};
// The standard 64-bit FNV-1a parameters. Changing either one alters every arena hash and checksum,
// so replays already stored would be refused.
constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ull;
constexpr std::uint64_t kFnvPrime = 0x100000001b3ull;

// What a frame holds beyond its run length: a bit for each field that follows or is set.
enum FrameBits : std::uint32_t {
  kNewDelta = 1u << 0,  // a u32 of float bits follows; else the step of the frame before
  kNewStick = 1u << 1,  // two u32 of float bits follow; else the stick of the frame before
  kPlay = 1u << 2,
  kPause = 1u << 3,
  kResume = 1u << 4,
  kGiveUp = 1u << 5,
  kUnlock = 1u << 6,
  kNextMatch = 1u << 7,
  kChooseCard = 1u << 8,  // a varint card index follows
  kName = 1u << 9,        // a short string follows
  // With kNewStick: the stick follows as two zigzag varints, each the difference of its float's
  // bits from the frame before's. A stick that turns a little is a small difference: two or
  // three bytes instead of four.
  kStickSteps = 1u << 10,
  // Decode refuses any bit outside this mask, so a new flag must widen it. Flags travel as a
  // varint: bits 0 to 6 fit in one byte, and any flag from kNextMatch up costs a second.
  kAllBits = (1u << 11) - 1,
};

std::uint64_t Fnv(std::string_view bytes, std::uint64_t h = kFnvOffset) {
  for (const char c : bytes) {
    // Goes through unsigned char because a signed char of 0x80 or more would spread its sign over
    // the upper 56 bits and make the hash depend on the platform.
    h ^= static_cast<unsigned char>(c);
    h *= kFnvPrime;
  }
  return h;
}

// Counts UTF-8 code points; nullopt when the bytes are not well-formed UTF-8 (overlong forms,
// surrogates and values past U+10FFFF included).
std::optional<std::size_t> Utf8Length(std::string_view s) {
  // The lead byte gives the number of continuation bytes and the top bits; each continuation byte
  // adds six more. For C3 A9, extra is 1, cp starts at 3 and becomes (3 << 6) | 0x29 = 0xE9,
  // counted as one character.
  std::size_t count = 0;
  for (std::size_t i = 0; i < s.size(); ++count) {
    const auto c = static_cast<unsigned char>(s[i]);
    int extra = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
      cp = c;
    } else if ((c & 0xE0) == 0xC0) {
      extra = 1, cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      extra = 2, cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      extra = 3, cp = c & 0x07;
    } else {
      return std::nullopt;
    }
    // i + extra is the index of the sequence's last byte, so this keeps the loop below from
    // reading past the end.
    if (i + static_cast<std::size_t>(extra) >= s.size() && extra > 0) return std::nullopt;
    for (int k = 1; k <= extra; ++k) {
      const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      if ((b & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (b & 0x3F);
    }
    // The smallest code point that needs each length, indexed by extra. C0 80 decodes to 0, below
    // 0x80, and is refused as overlong.
    constexpr std::uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    i += 1 + static_cast<std::size_t>(extra);
  }
  return count;
}

// A player name, stored or typed: what the name field could have produced.
std::string NameProblem(std::string_view name) {
  // Returns the rest of a sentence whose subject the caller supplies, or an empty string when the
  // name is fine. The limit counts code points, not bytes.
  const auto length = Utf8Length(name);
  if (!length) return "is not UTF-8";
  if (*length > ReplayCodec::kMaxNameCharacters) {
    return fmt::format("is {} characters, more than the {} a name may have", *length, ReplayCodec::kMaxNameCharacters);
  }
  return {};
}

// Appends fields to `out`, with fixed-width numbers lowest byte first whatever the machine's own
// order. Strings too long for their length prefix are cut so that prefix and bytes agree; it
// reports nothing itself, and Encode's read-back catches the loss.
class Writer {
 public:
  void Bytes(std::string_view b) { out.append(b); }
  void U8(std::uint8_t v) { out.push_back(static_cast<char>(v)); }
  void U16(std::uint16_t v) { Fixed(v, 2); }
  void U32(std::uint32_t v) { Fixed(v, 4); }
  void U64(std::uint64_t v) { Fixed(v, 8); }
  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  void F32(float v) { U32(std::bit_cast<std::uint32_t>(v)); }
  void F64(double v) { U64(std::bit_cast<std::uint64_t>(v)); }
  // Seven bits per byte, lowest first, with the top bit set on all but the last byte: 300 becomes
  // AC 02.
  void Var(std::uint64_t v) {
    while (v >= 0x80) {
      U8(static_cast<std::uint8_t>(v | 0x80));
      v >>= 7;
    }
    U8(static_cast<std::uint8_t>(v));
  }
  void Str8(std::string_view s) {
    U8(static_cast<std::uint8_t>(s.size() > 255 ? 255 : s.size()));
    Bytes(s.substr(0, 255));
  }
  void Str16(std::string_view s) {
    U16(static_cast<std::uint16_t>(s.size() > 65535 ? 65535 : s.size()));
    Bytes(s.substr(0, 65535));
  }
  std::string out;

 private:
  void Fixed(std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) U8(static_cast<std::uint8_t>(v >> (8 * i)));
  }
};

// Reads forward; the first thing missing or wrong stops it with its message.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : _b(bytes) {}
  [[nodiscard]] bool ok() const { return _error.empty(); }
  [[nodiscard]] const std::string& error() const { return _error; }
  [[nodiscard]] std::size_t at() const { return _at; }
  [[nodiscard]] std::size_t left() const { return _b.size() - _at; }
  void Fail(std::string why) {
    // Keeps the first message, since later failures are mostly consequences of it.
    if (_error.empty()) _error = std::move(why);
  }
  // `what` names the field in the message when the file ends inside it.
  std::string_view Take(std::size_t n, std::string_view what) {
    // After a failure each read yields an empty view, and so zeros from the number readers.
    // Callers can therefore read several fields in a row and test ok() afterwards, but must test
    // it before relying on a value.
    if (!ok()) return {};
    // Compared with what is left rather than by adding n to _at, so a large n cannot wrap around.
    // The returned view points into the caller's bytes and lives only as long as they do.
    if (n > left()) {
      Fail(fmt::format("cut short: the file ends inside {}, at byte {}", what, _b.size()));
      return {};
    }
    std::string_view s = _b.substr(_at, n);
    _at += n;
    return s;
  }
  std::uint64_t Fixed(int n, std::string_view what) {
    std::string_view s = Take(static_cast<std::size_t>(n), what);
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < s.size(); ++i) v |= static_cast<std::uint64_t>(static_cast<unsigned char>(s[i])) << (8 * i);
    return v;
  }
  std::uint8_t U8(std::string_view what) { return static_cast<std::uint8_t>(Fixed(1, what)); }
  std::uint16_t U16(std::string_view what) { return static_cast<std::uint16_t>(Fixed(2, what)); }
  std::uint32_t U32(std::string_view what) { return static_cast<std::uint32_t>(Fixed(4, what)); }
  std::uint64_t U64(std::string_view what) { return Fixed(8, what); }
  std::int32_t I32(std::string_view what) { return static_cast<std::int32_t>(U32(what)); }
  float F32(std::string_view what) { return std::bit_cast<float>(U32(what)); }
  double F64(std::string_view what) { return std::bit_cast<double>(U64(what)); }
  // At most `maxBytes` bytes (5 for a 32-bit count); a longer or unfinished one is refused.
  std::uint64_t Var(std::string_view what, int maxBytes = 5) {
    // Five bytes carry 35 bits, so a result can exceed 32 bits and callers still have to check its
    // range. That room is needed for stick steps, whose zigzag form can take 33 bits.
    std::uint64_t v = 0;
    for (int i = 0; i < maxBytes && ok(); ++i) {
      const std::uint8_t b = U8(what);
      v |= static_cast<std::uint64_t>(b & 0x7F) << (7 * i);
      if (!(b & 0x80)) return v;
    }
    Fail(fmt::format("{} is a number longer than {} bytes", what, maxBytes));
    return 0;
  }
  std::string Str8(std::string_view what, std::size_t maxBytes) {
    const std::size_t n = U8(what);
    // Checked before Take so the message names the limit instead of a file cut short; after Fail,
    // Take consumes nothing.
    if (ok() && n > maxBytes) Fail(fmt::format("{} is {} bytes, more than the {} allowed", what, n, maxBytes));
    return std::string(Take(n, what));
  }
  std::string Str16(std::string_view what, std::size_t maxBytes) {
    const std::size_t n = U16(what);
    if (ok() && n > maxBytes) Fail(fmt::format("{} is {} bytes, more than the {} allowed", what, n, maxBytes));
    return std::string(Take(n, what));
  }

 private:
  std::string_view _b;
  std::size_t _at = 0;
  std::string _error;
};

std::string Hex(std::uint64_t v) { return fmt::format("{:016x}", v); }

// Interleaves the signs so that small differences of either sign stay short as varints: 0, -1, 1,
// -2 become 0, 1, 2, 3.
std::uint64_t ZigZag(std::int64_t v) { return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63); }
std::int64_t UnZigZag(std::uint64_t v) { return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1); }

// The step from one float's bits to another's, as the reader adds it back (modulo 2^32).
std::int64_t BitStep(float from, float to) {
  // Widened to 64 bits first, because the difference of two 32-bit patterns can need 33 bits with
  // its sign.
  return static_cast<std::int64_t>(std::bit_cast<std::uint32_t>(to)) - static_cast<std::int64_t>(std::bit_cast<std::uint32_t>(from));
}

// Must agree with Writer::Var on length: 127 takes one byte, 128 takes two.
std::size_t VarBytes(std::uint64_t v) {
  std::size_t n = 1;
  while (v >= 0x80) v >>= 7, ++n;
  return n;
}

// Writes one run: its length, the flags, then only the flagged fields in the order Decode takes
// them. `before` is the frame of the previous run, which the reader will have at that point too.
void WriteFrame(Writer& w, std::uint64_t run, const ReplayFrame& f, const ReplayFrame& before) {
  const PlayerCommands& c = f.commands;
  std::uint32_t bits = 0;
  // Compares bit patterns, since == would take -0 and +0 for the same value and the sign would be
  // lost in the replay.
  const auto same = [](float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); };
  if (!same(f.deltaTime, before.deltaTime)) bits |= kNewDelta;
  // One changed axis flags both, as there is a single bit for the stick; the unchanged axis then
  // costs a one-byte zero step or its full four bytes.
  if (!same(c.stick.x, before.commands.stick.x) || !same(c.stick.y, before.commands.stick.y)) bits |= kNewStick;
  if (c.play) bits |= kPlay;
  if (c.pause) bits |= kPause;
  if (c.resume) bits |= kResume;
  if (c.giveUp) bits |= kGiveUp;
  if (c.unlock) bits |= kUnlock;
  if (c.nextMatch) bits |= kNextMatch;
  if (c.chooseCard >= 0) bits |= kChooseCard;
  if (c.name) bits |= kName;
  const std::uint64_t stepX = ZigZag(BitStep(before.commands.stick.x, c.stick.x));
  const std::uint64_t stepY = ZigZag(BitStep(before.commands.stick.y, c.stick.y));
  // Two raw floats take 8 bytes, so steps are used only when they come out shorter: 3 + 3 bytes go
  // as steps, 5 + 3 as raw floats.
  if ((bits & kNewStick) && VarBytes(stepX) + VarBytes(stepY) < 8) bits |= kStickSteps;
  w.Var(run);
  w.Var(bits);
  if (bits & kNewDelta) w.F32(f.deltaTime);
  if (bits & kStickSteps) {
    w.Var(stepX);
    w.Var(stepY);
  } else if (bits & kNewStick) {
    w.F32(c.stick.x);
    w.F32(c.stick.y);
  }
  // A negative chooseCard means no card was chosen and leaves the flag clear, so the cast sees
  // only values from 0 up.
  if (bits & kChooseCard) w.Var(static_cast<std::uint64_t>(c.chooseCard));
  if (bits & kName) w.Str8(*c.name);
}

// Same frame, bit for bit (a -0 stick is not a +0 one: the match saw the bits).
bool SameBits(const ReplayFrame& a, const ReplayFrame& b) {
  const auto bits = [](float v) { return std::bit_cast<std::uint32_t>(v); };
  PlayerCommands ca = a.commands, cb = b.commands;
  // The sticks are compared by bits first and then blanked in the copies, so that the final ==
  // covers the remaining commands without applying float equality to the sticks.
  return bits(a.deltaTime) == bits(b.deltaTime) && bits(ca.stick.x) == bits(cb.stick.x) &&
         bits(ca.stick.y) == bits(cb.stick.y) && (ca.stick = {}, cb.stick = {}, ca == cb);
}

}  // namespace

// Hashes the raw file bytes, so even a change of whitespace in the arena file makes it a different
// arena.
std::uint64_t ReplayCodec::ArenaHash(std::string_view arenaFileBytes) { return Fnv(arenaFileBytes); }

std::string ReplayCodec::GameVersion() { return WHIRL_GAME_VERSION; }

ReplayWriteResult ReplayCodec::Encode(const Replay& replay) {
  std::string bytes = EncodeUnchecked(replay);
  // Whatever reading would refuse is not written: a kept replay always plays.
  ReplayReadResult check = Decode(bytes);
  if (!check.ok()) return {{}, check.error};
  // Catches what was cut to fit yet still decodes: a string clipped to its 255-byte prefix can be
  // well-formed and differ from the original.
  if (!(*check.replay == replay)) return {{}, "would not read back as it was kept (a field past its limit)"};
  return {std::move(bytes), {}};
}

std::string ReplayCodec::EncodeUnchecked(const Replay& replay) {
  Writer w;
  w.Bytes(std::string_view(kMagic, sizeof kMagic));
  w.U16(kFormat);
  w.Str8(replay.gameVersion);
  w.U64(replay.arenaHash);
  w.Str8(replay.arenaName);
  w.U64(replay.seed);
  w.U32(replay.sceneLoad);
  w.U8(replay.autopilot ? 1 : 0);
  // Clamped to what 16 bits hold, while the loop still writes every entry. The output is then
  // inconsistent on purpose of the later check in Encode, which is why this function's result
  // should not be stored directly.
  w.U16(static_cast<std::uint16_t>(replay.progress.size() > 65535 ? 65535 : replay.progress.size()));
  for (const ReplayProgressValue& p : replay.progress) {
    w.Str8(p.key);
    // The kind byte comes before the value, 0 for a number and 1 for a text, so the reader knows
    // which form follows.
    if (const int* i = std::get_if<int>(&p.value)) {
      w.U8(0);
      w.I32(*i);
    } else {
      w.U8(1);
      w.Str16(std::get<std::string>(p.value));
    }
  }
  w.U8(replay.outcome ? 1 : 0);
  if (replay.outcome) {
    w.U8(replay.outcome->won ? 1 : 0);
    w.Str8(replay.outcome->reason);
    w.I32(replay.outcome->coinsDelta);
    w.I32(replay.outcome->coinsAfter);
  }
  w.U32(static_cast<std::uint32_t>(replay.frames.size() > 0xFFFFFFFFu ? 0xFFFFFFFFu : replay.frames.size()));
  ReplayFrame before;  // the first frame is told against a 1/60 s step and a centred stick
  for (std::size_t i = 0; i < replay.frames.size();) {
    // Gathers identical neighbours into one run: frames A A A B are written as a run of 3 and a
    // run of 1. A run is at least 1 long, so the loop always advances.
    std::size_t j = i + 1;
    while (j < replay.frames.size() && SameBits(replay.frames[j], replay.frames[i])) ++j;
    WriteFrame(w, j - i, replay.frames[i], before);
    // Any frame of the run would do, as they are equal bit for bit. Decode updates its own
    // `before` at the same point, and the two must stay in step or every later difference is
    // applied to the wrong base.
    before = replay.frames[i];
    i = j;
  }
  // The hash is worked out before its own eight bytes are appended, so it covers everything from
  // the magic to the last frame.
  w.U64(Fnv(w.out));
  return std::move(w.out);
}

ReplayReadResult ReplayCodec::Decode(std::string_view bytes, const ReplayExpectations& expect) {
  auto refuse = [](std::string why) { return ReplayReadResult{std::nullopt, std::move(why)}; };
  // Refused before any parsing, so the size limit bounds all the work below.
  if (bytes.size() > kMaxBytes) {
    return refuse(fmt::format("is {} bytes, more than the {} a replay may have", bytes.size(), kMaxBytes));
  }
  Reader r(bytes);
  // The size test must come first, since memcmp reads the full length of the magic.
  if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
    return refuse("is not a Whirl Arena replay (it does not start with WHRLRPLY)");
  }
  r.Take(sizeof kMagic, "the magic");
  const std::uint16_t format = r.U16("the format number");
  // Returns at once rather than reading on, because another format may lay out its remaining
  // fields differently.
  if (r.ok() && format != kFormat) {
    return refuse(fmt::format("is a replay of format {}; this game reads format {}", format, kFormat));
  }
  Replay out;
  out.gameVersion = r.Str8("the game version", kMaxVersionBytes);
  // Version and arena are compared only if the caller set an expectation. They come early so that
  // a mismatch is reported as such, ahead of any complaint about later fields.
  if (r.ok() && expect.gameVersion && out.gameVersion != *expect.gameVersion) {
    return refuse(fmt::format("was recorded by Whirl Arena {}; this is {}, whose matches may play out otherwise",
                              out.gameVersion, *expect.gameVersion));
  }
  out.arenaHash = r.U64("the arena's hash");
  out.arenaName = r.Str8("the arena's name", kMaxArenaNameBytes);
  if (r.ok() && expect.arenaHash && out.arenaHash != *expect.arenaHash) {
    return refuse(fmt::format("was recorded on another arena (\"{}\", content {}; the arena here is {})",
                              out.arenaName, Hex(out.arenaHash), Hex(*expect.arenaHash)));
  }
  out.seed = r.U64("the seed");
  out.sceneLoad = r.U32("the scene's load number");
  if (r.ok() && (out.sceneLoad < 1 || out.sceneLoad > kMaxSceneLoad)) {
    r.Fail(fmt::format("names load {} of its run for the match; a match is load 1 to {}", out.sceneLoad, kMaxSceneLoad));
  }
  const std::uint8_t steering = r.U8("the steering");
  if (r.ok() && steering > 1) r.Fail(fmt::format("names steering {}; 0 (the player) or 1 (the autopilot)", steering));
  // The flag must be exactly 0 or 1, like the outcome flags below, so that one replay has one
  // encoding and a stray byte is noticed.
  out.autopilot = steering == 1;

  const std::size_t values = r.U16("the progress count");
  if (r.ok() && values > kMaxProgressValues) {
    r.Fail(fmt::format("keeps {} progress values, more than the {} allowed", values, kMaxProgressValues));
  }
  for (std::size_t i = 0; i < values && r.ok(); ++i) {
    ReplayProgressValue p;
    p.key = r.Str8("a progress key", kMaxKeyBytes);
    if (r.ok() && (p.key.empty() || !Utf8Length(p.key))) r.Fail(fmt::format("progress value {} has an empty or non-UTF-8 key", i));
    // Keys must rise strictly in std::string order, which rules out duplicates in the same test: a
    // second "Coin" is not greater than the first. Whoever fills Replay::progress has to sort it,
    // or Encode refuses the replay.
    if (r.ok() && i > 0 && !(out.progress.back().key < p.key)) {
      r.Fail(fmt::format("progress key \"{}\" is out of order or twice", p.key));
    }
    // If an earlier check failed, this yields 0 and the number branch runs harmlessly; the loop
    // then ends and the partial value is discarded with the whole replay.
    const std::uint8_t kind = r.U8("a progress value's kind");
    if (kind == 0) {
      p.value = r.I32("a progress number");
    } else if (kind == 1) {
      p.value = r.Str16("a progress text", kMaxValueBytes);
    } else if (r.ok()) {
      r.Fail(fmt::format("progress value \"{}\" is of kind {}; 0 (a number) or 1 (a text)", p.key, kind));
    }
    // The counts the session guards on a stored file are whole numbers from 0 up.
    if (r.ok() && (p.key == "Coin" || p.key == "ArenaIndex" || p.key == "LevelCounter")) {
      const int* n = std::get_if<int>(&p.value);
      if (!n || *n < 0) r.Fail(fmt::format("the stored {} is not a whole number from 0 up", p.key));
    }
    if (r.ok() && p.key == "PlayerName") {
      const std::string* name = std::get_if<std::string>(&p.value);
      // A value of the wrong kind and a malformed name share one message path; an empty `why`
      // means the name passed.
      if (std::string why = name ? NameProblem(*name) : "is not a text"; !why.empty()) r.Fail("the stored player name " + why);
    }
    out.progress.push_back(std::move(p));
  }

  const std::uint8_t hasOutcome = r.U8("the outcome");
  if (r.ok() && hasOutcome > 1) r.Fail(fmt::format("has outcome flag {}; 0 or 1", hasOutcome));
  if (r.ok() && hasOutcome == 1) {
    ReplayOutcome o;
    const std::uint8_t won = r.U8("the outcome");
    if (r.ok() && won > 1) r.Fail(fmt::format("has won flag {}; 0 or 1", won));
    o.won = won == 1;
    o.reason = r.Str8("the outcome's reason", kMaxReasonBytes);
    o.coinsDelta = r.I32("the outcome's coins");
    o.coinsAfter = r.I32("the outcome's coins");
    out.outcome = o;
  }

  const std::uint32_t frames = r.U32("the frame count");
  // Must come before the reserve below, so that a damaged count cannot ask for a huge allocation.
  if (r.ok() && frames > kMaxFrames) {
    r.Fail(fmt::format("holds {} frames, more than the {} a match can take", frames, kMaxFrames));
  }
  if (r.ok()) out.frames.reserve(frames);
  // Starts from the same defaults as the encoder, a 1/60 s step and a centred stick, because the
  // first frame may leave both out.
  ReplayFrame before;
  while (r.ok() && out.frames.size() < frames) {
    const std::size_t index = out.frames.size();
    const std::uint64_t run = r.Var("a frame's run length");
    // A run of 0 would add no frame, and one past the end would overfill the list: with 10 frames
    // declared and 8 read, a run of 3 is refused. The subtraction cannot wrap, as the loop
    // condition keeps index below frames.
    if (r.ok() && (run == 0 || run > frames - index)) {
      r.Fail(fmt::format("frame {}: a run of {} frames where {} are left", index, run, frames - index));
    }
    const std::uint64_t bits = r.Var("a frame's contents");
    if (r.ok() && (bits & ~static_cast<std::uint64_t>(kAllBits))) {
      r.Fail(fmt::format("frame {}: unknown contents (bits {:#x})", index, bits));
    }
    ReplayFrame f;
    f.deltaTime = (bits & kNewDelta) ? r.F32("a frame's time step") : before.deltaTime;
    PlayerCommands& c = f.commands;
    c.stick = before.commands.stick;
    // kStickSteps only says how a new stick is stored, so it has no meaning without kNewStick.
    if (r.ok() && (bits & kStickSteps) && !(bits & kNewStick)) {
      r.Fail(fmt::format("frame {}: stick steps without a new stick", index));
    }
    if (bits & kStickSteps) {
      const auto stepped = [&r](float from) {
        const std::int64_t step = UnZigZag(r.Var("a frame's stick"));
        // The cast to 32 bits wraps modulo 2^32, undoing BitStep exactly. A stored 1 unzigzags to
        // -1 and turns the bits 3F000000 into 3EFFFFFF.
        return std::bit_cast<float>(static_cast<std::uint32_t>(static_cast<std::int64_t>(std::bit_cast<std::uint32_t>(from)) + step));
      };
      // x has to be read before y, the order in which WriteFrame stored them.
      c.stick.x = stepped(c.stick.x);
      c.stick.y = stepped(c.stick.y);
    } else if (bits & kNewStick) {
      c.stick.x = r.F32("a frame's stick");
      c.stick.y = r.F32("a frame's stick");
    }
    // Buttons come from this frame's flags alone; only the time step and the stick carry over from
    // the frame before.
    c.play = bits & kPlay;
    c.pause = bits & kPause;
    c.resume = bits & kResume;
    c.giveUp = bits & kGiveUp;
    c.unlock = bits & kUnlock;
    c.nextMatch = bits & kNextMatch;
    if (bits & kChooseCard) {
      const std::uint64_t card = r.Var("a frame's card");
      // Compared while still 64 bits wide, so a value too large for int is refused here and not
      // narrowed into a valid-looking card.
      if (r.ok() && card >= static_cast<std::uint64_t>(expect.cardCount)) {
        r.Fail(fmt::format("frame {}: chooses card {}; there are cards 0 to {}", index, card, expect.cardCount - 1));
      }
      c.chooseCard = static_cast<int>(card);
    }
    if (bits & kName) {
      // 255 is the most a one-byte length can state, so the real limit on a name is the character
      // count in NameProblem.
      c.name = r.Str8("a frame's name", 255);
      if (std::string why = r.ok() ? NameProblem(*c.name) : ""; !why.empty()) {
        r.Fail(fmt::format("frame {}: the name typed {}", index, why));
      }
    }
    if (!r.ok()) break;
    const float dt = f.deltaTime;
    // A frame of no length is the clock's own (a stalled timer hands one over); less is not.
    if (!std::isfinite(dt) || dt < 0.0f) {
      r.Fail(fmt::format("frame {}: time step {} s; a frame lasts 0 s or more", index, dt));
    } else if (dt > expect.maxDeltaTime) {
      r.Fail(fmt::format("frame {}: time step {} s, beyond the clock's limit of {} s", index, dt, expect.maxDeltaTime));
    }
    for (const float v : {c.stick.x, c.stick.y}) {
      // Written as a negated range so that NaN, for which both comparisons are false, is refused
      // as well.
      if (r.ok() && !(v >= -1.0f && v <= 1.0f)) {
        r.Fail(fmt::format("frame {}: stick ({}, {}) outside -1 to 1", index, c.stick.x, c.stick.y));
      }
    }
    if (!r.ok()) break;
    // Reached only once the run length and all fields have passed, so an oversized run is not
    // expanded. Every frame of the run gets the full commands, button presses and typed name
    // included.
    out.frames.insert(out.frames.end(), run, f);
    before = f;
  }
  // Marks where the checksum starts and must be taken before reading it, because the hash covers
  // only the bytes ahead of it.
  const std::size_t bodyEnd = r.at();
  const std::uint64_t sum = r.U64("the checksum");
  if (r.ok() && r.left() > 0) r.Fail(fmt::format("has {} bytes after the end of the replay", r.left()));
  // Tested last, so damage that also breaks a field's own rule gets the more precise message; this
  // one catches changes that still read as valid values.
  if (r.ok() && sum != Fnv(bytes.substr(0, bodyEnd))) r.Fail("fails its checksum: the file was changed or damaged");
  if (!r.ok()) return refuse(r.error());
  return {std::move(out), {}};
}

ReplayReadResult ReplayCodec::ReadFile(const std::filesystem::path& path, const ReplayExpectations& expect) {
  std::string bytes;
  // The reader gets the same size limit as Decode. Its error is passed on as it stands, while
  // Decode's messages lack a subject and get the path put in front.
  if (std::string error = engine::ReadRegularFile(path, kMaxBytes, bytes); !error.empty()) return {std::nullopt, error};
  ReplayReadResult result = Decode(bytes, expect);
  if (!result.ok()) result.error = path.string() + ": " + result.error;
  return result;
}

}  // namespace game

namespace game {

// Returns an empty string on success and otherwise a full message. The replay is encoded and
// checked before any file is opened, so one that cannot be kept leaves the disk untouched.
std::string ReplayCodec::WriteFile(const std::filesystem::path& path, const Replay& replay) {
  ReplayWriteResult written = Encode(replay);
  if (!written.ok()) return "the replay cannot be kept: it " + written.error;
  std::filesystem::path temporary = path;
  // Appended to the full path, so the temporary sits in the same directory and the rename does not
  // have to cross file systems.
  temporary += ".partial";
  {
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    if (!out) return fmt::format("cannot write {} ({})", temporary.string(), std::generic_category().message(errno));
    const bool wrote = std::fwrite(written.bytes.data(), 1, written.bytes.size(), out) == written.bytes.size();
    // fclose stands first so that it runs even after a short write. Its result matters too,
    // because buffered bytes may reach the disk, and fail, only then.
    if (std::fclose(out) != 0 || !wrote) {
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      return fmt::format("cannot write {} (the disk refused it)", temporary.string());
    }
  }
  std::error_code ec;
  // Moves the finished file into place in one step, replacing an older one of that name, so a
  // failed write leaves the earlier replay as it was.
  std::filesystem::rename(temporary, path, ec);
  if (ec) {
    std::error_code ignored;
    // Uses its own error code, so that cleaning up does not overwrite `ec`, which the message
    // still needs.
    std::filesystem::remove(temporary, ignored);
    return fmt::format("cannot write {} ({})", path.string(), ec.message());
  }
  return {};
}

}  // namespace game
