#include "render/Audio.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#endif
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "engine/core/Log.h"

namespace render {
namespace {

constexpr float kTau = 6.28318530717958647692f;

// Same noise on every run, so a clip never changes between launches.
class Noise {
 public:
  // The shifts and xors in Next turn a zero state into zero again, so a zero seed is replaced by
  // 1.
  explicit Noise(std::uint32_t seed) : _state(seed ? seed : 1u) {}
  float Next() {
    _state ^= _state << 13;
    _state ^= _state >> 17;
    _state ^= _state << 5;
    // Maps the 32-bit state onto -1 to 1: a state of 2147483648 gives 0.
    return static_cast<float>(_state) / 2147483648.0f - 1.0f;
  }

 private:
  std::uint32_t _state;
};

// Chamberlin state-variable filter; band-pass and low-pass outputs.
struct Filter {
  float low = 0.0f, band = 0.0f;
  float Step(float x, float cutoffHz, float q, float rate) {
    // Capping the cutoff at a sixth of the rate keeps f at or below 2 * sin(pi / 6) = 1, where the
    // filter stays stable. At 8000 Hz the cap is about 1333 Hz.
    const float f = 2.0f * std::sin(3.14159265f * std::min(cutoffHz, rate / 6.0f) / rate);
    low += f * band;
    const float high = x - low - q * band;
    band += f * high;
    return band;
  }
};

struct OnePole {
  float y = 0.0f;
  float Step(float x, float cutoffHz, float rate) {
    // The factor lies between 0 and 1, so y moves towards x without overshooting, and the cutoff
    // means the same at any sample rate.
    y += (1.0f - std::exp(-kTau * cutoffHz / rate)) * (x - y);
    return y;
  }
};

// Rises over `attack` seconds, then falls by e every `decay` seconds.
float Envelope(float t, float attack, float decay) {
  // Callers pass t minus a start time to delay a sound; until then the time is negative and the
  // result is silence.
  if (t < 0.0f) return 0.0f;
  if (t < attack) return t / attack;
  return std::exp(-(t - attack) / decay);
}

// Exponential glide from `from` to `to` Hz over `over` seconds, then holds.
float Glide(float t, float from, float to, float over) {
  return from * std::pow(to / from, std::min(t / over, 1.0f));
}

#ifdef __EMSCRIPTEN__
// Emscripten's OpenAL feeds Web Audio from a 25 ms timer of its own, which on a slow phone fires
// two or three times a frame and asks the page whether it is visible once per source each time.
// Every clip here is one static buffer, scheduled whole when it starts: the timer only notices
// sources that finished. The game's frame does that instead (Audio::Mix), once, over the
// sources that play.
EM_JS(void, StopMixTimerJs, (), {
  const ctx = AL.currentCtx;
  if (ctx && ctx.interval) {
    clearInterval(ctx.interval);
    ctx.interval = null;
  }
});
EM_JS(void, MixJs, (), {
  const ctx = AL.currentCtx;
  if (!ctx || ctx.interval) return;  // a resumed device runs the timer again
  for (const src of ctx.sources) {
    if (!src || src.state !== 0x1012 /* AL_PLAYING */) continue;
    if (src.type === 0x1028 /* AL_STATIC */ && src.audioQueue.length > 0) {
      // Scheduled whole: a loop plays on by itself, a one-shot only has to notice its end.
      if (!src.looping) AL.updateSourceTime(src);
    } else {
      AL.scheduleSourceAudio(src);  // not scheduled yet (started in a hidden tab), or streamed
    }
  }
});
#endif

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}
#endif

// Looking for a device without one, OpenAL Soft and the ALSA library it tries each print their
// own lines to stderr; the one line that matters is ours ("no output device, sound is off").
// --verbose (info lines on the console) lets them through.
void QuietDeviceSearch() {
  if (engine::Log::ConsoleShows(engine::Log::Level::Info)) return;
  setenv("ALSOFT_LOGLEVEL", "0", 0);  // a level the player set is kept
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
  // ALSA's error handler is the library's own; OpenAL Soft loads that same library later on. It
  // stays loaded for OpenAL, so it is never closed here.
  using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
  if (void* alsa = dlopen("libasound.so.2", RTLD_NOW)) {
    if (auto set = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"))) {
      set(IgnoreAlsaError);
    }
  }
#endif
}

// Calls sample once per output sample in time order. The clips depend on this, because their
// callbacks advance phases, filters and noise on every call.
std::vector<float> Render(float seconds, int rate, const std::function<float(float t)>& sample) {
  std::vector<float> out(static_cast<std::size_t>(seconds * static_cast<float>(rate)));
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = sample(static_cast<float>(i) / static_cast<float>(rate));
  return out;
}

std::vector<float> Hit(int rate) {
  Noise noise(7);
  OnePole crackTone;
  Filter slapTone;
  float phase = 0.0f;
  const float r = static_cast<float>(rate);
  return Render(0.24f, rate, [&](float t) {
    // The phase is summed step by step because the pitch glides; multiplying the current frequency
    // by t would bend the pitch wrongly.
    phase += kTau * Glide(t, 190.0f, 55.0f, 0.12f) / r;
    const float body = std::sin(phase) * Envelope(t, 0.002f, 0.06f);
    const float n = noise.Next();
    const float crack = crackTone.Step(n, 3800.0f, r) * Envelope(t, 0.001f, 0.022f) * 2.0f;
    const float slap = slapTone.Step(n, 1300.0f, 0.7f, r) * Envelope(t, 0.001f, 0.05f);
    // The tanh rounds off the peaks where the three layers add up, so the sum stays within -1 to
    // 1.
    return std::tanh(1.6f * (body + crack + slap));
  });
}

std::vector<float> Grunt(int rate) {
  Noise noise(11);
  Filter formantA, formantB;
  float phase = 0.0f;
  const float r = static_cast<float>(rate);
  return Render(0.32f, rate, [&](float t) {
    const float f0 = Glide(t, 150.0f, 95.0f, 0.3f) + 4.0f * std::sin(kTau * 7.0f * t);
    phase += f0 / r;
    // The phase counts cycles and is wrapped to 0..1, because the sawtooth is read straight from
    // it: 0.25 gives -0.5.
    phase -= std::floor(phase);
    const float saw = 2.0f * phase - 1.0f + 0.08f * noise.Next();
    // Two vocal formants of a short "uh".
    const float voice = formantA.Step(saw, 650.0f, 0.35f, r) + 0.6f * formantB.Step(saw, 1150.0f, 0.4f, r);
    return voice * Envelope(t, 0.03f, 0.11f);
  });
}

std::vector<float> Death(int rate) {
  Noise noise(13);
  OnePole tone, thud;
  float phase = 0.0f;
  const float r = static_cast<float>(rate);
  const float length = 1.0f;
  return Render(length, rate, [&](float t) {
    phase += kTau * Glide(t, 420.0f, 65.0f, 0.85f) / r;
    const float tremolo = 0.75f + 0.25f * std::sin(kTau * 11.0f * t);
    // Reaches exactly zero at the end of the clip; halfway through, the factor is about 0.35.
    const float fade = std::pow(std::max(0.0f, 1.0f - t / length), 1.5f);
    const float wail = tone.Step(std::tanh(3.0f * std::sin(phase)), 1800.0f, r) * tremolo * fade *
                       std::min(1.0f, t / 0.01f);
    const float fall = thud.Step(noise.Next(), 400.0f, r) * Envelope(t, 0.002f, 0.09f) * 2.5f;
    return wail + fall;
  });
}

std::vector<float> LevelUp(int rate) {
  // A rising major arpeggio with bell-like partials; the top note rings longest.
  const float notes[] = {523.25f, 659.25f, 783.99f, 1046.5f};
  return Render(1.2f, rate, [&](float t) {
    float v = 0.0f;
    for (int k = 0; k < 4; ++k) {
      // Each note runs on its own clock and starts 0.085 s after the one before, so the fourth
      // begins at 0.255 s. Earlier notes ring on underneath.
      const float local = t - 0.085f * static_cast<float>(k);
      if (local < 0.0f) continue;
      const float f = notes[k];
      const float ring = Envelope(local, 0.004f, k == 3 ? 0.45f : 0.25f);
      v += ring * (std::sin(kTau * f * local) + 0.35f * std::sin(kTau * 2.0f * f * local) +
                   0.12f * std::sin(kTau * 2.76f * f * local));
    }
    const float sparkle = 0.15f * std::sin(kTau * 2093.0f * t) * Envelope(t - 0.26f, 0.01f, 0.2f);
    return 0.35f * v + sparkle;
  });
}

std::vector<float> Spin(int rate) {
  // Band-passed noise whose pitch and loudness swell once per loop, like a blade passing by.
  // The tail is cross-faded into the head so the loop has no seam.
  const std::size_t period = static_cast<std::size_t>(0.5f * static_cast<float>(rate));
  const std::size_t fade = period / 8;
  const float r = static_cast<float>(rate);
  Noise noise(17);
  Filter band;
  // The extra samples past one period carry the noise on beyond the loop point, as material for
  // the cross-fade.
  std::vector<float> raw(period + fade);
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const float s = std::sin(3.14159265f * static_cast<float>(i % period) / static_cast<float>(period));
    raw[i] = band.Step(noise.Next(), 450.0f + 1500.0f * s * s, 0.6f, r);
  }
  std::vector<float> out(period);
  for (std::size_t i = 0; i < period; ++i) {
    float v = raw[i];
    if (i < fade) {
      const float w = static_cast<float>(i) / static_cast<float>(fade);
      // At i = 0 the output is raw[period], the sample that follows raw[period - 1] at the end of
      // the loop, so the jump back is continuous. Over the fade the weight moves to the head's own
      // samples.
      v = raw[i] * w + raw[period + i] * (1.0f - w);
    }
    const float s = std::sin(3.14159265f * static_cast<float>(i) / static_cast<float>(period));
    out[i] = v * (0.3f + 0.7f * s * s);
  }
  return out;
}

std::vector<float> Break(int rate) {
  Noise noise(19);
  Noise scatter(23);
  struct Grain {
    float at, decay, cutoff, gain;
    Filter filter;
  };
  std::vector<Grain> grains;
  for (int k = 0; k < 9; ++k) {
    const float u = 0.5f + 0.5f * scatter.Next();
    // Braced initializers are evaluated from left to right, so each grain takes its random numbers
    // in a fixed order. Squaring u crowds the grains towards the start: u = 0.5 gives 0.0875 s,
    // not 0.175 s.
    grains.push_back({0.35f * u * u, 0.015f + 0.03f * (0.5f + 0.5f * scatter.Next()),
                      900.0f + 3000.0f * (0.5f + 0.5f * scatter.Next()), 0.4f + 0.6f * (0.5f + 0.5f * scatter.Next()),
                      {}});
  }
  float phase = 0.0f;
  OnePole crunchTone;
  const float r = static_cast<float>(rate);
  return Render(0.6f, rate, [&](float t) {
    const float n = noise.Next();
    phase += kTau * Glide(t, 110.0f, 45.0f, 0.1f) / r;
    float v = std::sin(phase) * Envelope(t, 0.002f, 0.07f);
    // Subtracting the low-passed noise from the noise itself leaves the part above roughly 700 Hz.
    v += (n - crunchTone.Step(n, 700.0f, r)) * Envelope(t, 0.001f, 0.06f);
    // Each grain's filter runs from the first sample, though its envelope is silent until g.at, so
    // it is already settled when the grain is heard.
    for (Grain& g : grains) v += g.gain * g.filter.Step(n, g.cutoff, 0.5f, r) * Envelope(t - g.at, 0.001f, g.decay);
    return std::tanh(1.3f * v);
  });
}

std::vector<float> Coin(int rate) {
  // The classic two-note pickup: a short B, then a ringing E a fourth above.
  return Render(0.45f, rate, [&](float t) {
    const bool first = t < 0.07f;
    const float f = first ? 987.77f : 1318.51f;
    const float gain = first ? 0.8f : Envelope(t - 0.07f, 0.001f, 0.13f);
    return std::tanh(4.0f * std::sin(kTau * f * t)) * gain * 0.6f;
  });
}

// No clicks at either end, and every clip as loud as the others.
void Finish(std::vector<float>& s, int rate, bool loops) {
  if (s.empty()) return;
  // Loops skip the fades, which would otherwise be heard as a gap on each pass. At 44100 Hz the
  // others fade in over 88 samples and out over 882.
  if (!loops) {
    const std::size_t in = std::min(s.size(), static_cast<std::size_t>(rate / 500));
    const std::size_t out = std::min(s.size(), static_cast<std::size_t>(rate / 50));
    for (std::size_t i = 0; i < in; ++i) s[i] *= static_cast<float>(i) / static_cast<float>(in);
    for (std::size_t i = 0; i < out; ++i) s[s.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(out);
  }
  // The peak is measured after the fades, so the scaled clip really reaches 0.9. A silent clip is
  // left alone, which avoids dividing by zero.
  float peak = 0.0f;
  for (float v : s) peak = std::max(peak, std::abs(v));
  if (peak > 0.0f) {
    for (float& v : s) v *= 0.9f / peak;
  }
}

}  // namespace

const std::vector<std::string>& Audio::ClipNames() {
  // Each name here needs a matching branch in SynthesizeClip; a name without one yields an empty
  // clip.
  static const std::vector<std::string> names = {"hit", "grunt", "death", "levelup", "spin", "break", "coin"};
  return names;
}

std::vector<float> Audio::SynthesizeClip(std::string_view name, int sampleRate) {
  if (sampleRate < 8000) return {};
  std::vector<float> s;
  if (name == "hit") s = Hit(sampleRate);
  else if (name == "grunt") s = Grunt(sampleRate);
  else if (name == "death") s = Death(sampleRate);
  else if (name == "levelup") s = LevelUp(sampleRate);
  else if (name == "spin") s = Spin(sampleRate);
  else if (name == "break") s = Break(sampleRate);
  else if (name == "coin") s = Coin(sampleRate);
  Finish(s, sampleRate, name == "spin");
  return s;
}

Audio::Audio(const AudioOptions& options) {
  if (!options.enabled) return;
  QuietDeviceSearch();
  ALCdevice* device = alcOpenDevice(options.device.empty() ? nullptr : options.device.c_str());
  if (!device) {
    engine::Log::Warning("Audio: no output device, sound is off");
    return;
  }
  ALCcontext* context = alcCreateContext(device, nullptr);
  if (!context || !alcMakeContextCurrent(context)) {
    engine::Log::Warning("Audio: the device refused a context, sound is off");
    if (context) alcDestroyContext(context);
    alcCloseDevice(device);
    return;
  }
  _device = device;
  _context = context;
#ifdef __EMSCRIPTEN__
  StopMixTimerJs();
#endif

  _sampleRate = options.sampleRate;
  // Devices cap their sources; take as many as we asked for or as they give.
  for (int i = 0; i < std::max(1, options.voices); ++i) {
    ALuint source = 0;
    alGetError();
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) break;
    // Effects play flat on the listener: the camera is fixed over the arena.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    _voices.push_back({source});
  }
}

bool Audio::SynthesizeNext() {
  if (!_device) return false;
  for (const std::string& name : ClipNames()) {
    if (FindBuffer(name) == 0) return Make(name) != 0;
  }
  return false;
}

std::uint32_t Audio::FindBuffer(std::string_view clip) const {
  const auto b = std::find_if(_buffers.begin(), _buffers.end(), [&](const auto& entry) { return entry.first == clip; });
  return b == _buffers.end() ? 0 : b->second;
}

std::uint32_t Audio::Make(std::string_view clip) {
  if (std::find(ClipNames().begin(), ClipNames().end(), clip) == ClipNames().end()) return 0;
  const std::vector<float> samples = SynthesizeClip(clip, _sampleRate);
  std::vector<std::int16_t> pcm(samples.size());
  std::transform(samples.begin(), samples.end(), pcm.begin(),
                 [](float v) { return static_cast<std::int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f)); });
  ALuint buffer = 0;
  alGenBuffers(1, &buffer);
  alBufferData(buffer, AL_FORMAT_MONO16, pcm.data(), static_cast<ALsizei>(pcm.size() * sizeof(std::int16_t)), _sampleRate);
  _buffers.emplace_back(std::string(clip), buffer);
  return buffer;
}

Audio::~Audio() {
  if (!_device) return;
  // Sources go before buffers, because OpenAL refuses to delete a buffer that is still attached to
  // a source. The context is released before it is destroyed, and the device is closed last.
  for (const Voice& v : _voices) {
    alSourceStop(v.source);
    alDeleteSources(1, &v.source);
  }
  for (const auto& b : _buffers) alDeleteBuffers(1, &b.second);
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(static_cast<ALCcontext*>(_context));
  alcCloseDevice(static_cast<ALCdevice*>(_device));
}

Audio::Voice* Audio::Find(VoiceId voice) {
  // Id 0 marks a free voice, so looking it up must not return one.
  if (voice == 0) return nullptr;
  for (Voice& v : _voices) {
    if (v.id == voice) return &v;
  }
  return nullptr;
}

const Audio::Voice* Audio::Find(VoiceId voice) const { return const_cast<Audio*>(this)->Find(voice); }

Audio::VoiceId Audio::Play(std::string_view clip, float pitch, float volume, bool loop) {
  if (!_device || _voices.empty()) return 0;
  // A clip not made yet is made now: a moment's work the first time, rather than no sound.
  std::uint32_t buffer = FindBuffer(clip);
  if (buffer == 0) buffer = Make(clip);
  if (buffer == 0) return 0;

  // A free source if there is one; else cut the oldest one-shot; else the oldest loop.
  Voice* chosen = nullptr;
  for (Voice& v : _voices) {
    ALint state = AL_STOPPED;
    alGetSourcei(v.source, AL_SOURCE_STATE, &state);
    if (v.id == 0 || (state != AL_PLAYING && state != AL_PAUSED)) {
      chosen = &v;
      break;
    }
  }
  for (int pass = 0; !chosen && pass < 2; ++pass) {
    for (Voice& v : _voices) {
      if ((pass == 0 && v.loop) || (chosen && chosen->startedAt <= v.startedAt)) continue;
      chosen = &v;
    }
  }
  alSourceStop(chosen->source);
  alSourcei(chosen->source, AL_BUFFER, static_cast<ALint>(buffer));
  alSourcef(chosen->source, AL_PITCH, std::clamp(pitch, 0.25f, 4.0f));
  alSourcef(chosen->source, AL_GAIN, std::clamp(volume, 0.0f, 4.0f));
  alSourcei(chosen->source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
  chosen->id = _nextId++;
  if (_nextId == 0) _nextId = 1;
  chosen->startedAt = ++_plays;
  chosen->loop = loop;
  chosen->heldByPause = _paused;
  if (_paused) {
    alSourcePause(chosen->source);  // starts once the game resumes
  } else {
    alSourcePlay(chosen->source);
  }
  return chosen->id;
}

void Audio::Stop(VoiceId voice) {
  if (Voice* v = Find(voice)) {
    alSourceStop(v->source);
    v->id = 0;
    // Without this, the next resume could start a voice that was stopped during the pause.
    v->heldByPause = false;
  }
}

void Audio::StopAll() {
  for (Voice& v : _voices) {
    if (v.id != 0) Stop(v.id);
  }
}

void Audio::SetVoice(VoiceId voice, float pitch, float volume) {
  if (Voice* v = Find(voice)) {
    alSourcef(v->source, AL_PITCH, std::clamp(pitch, 0.25f, 4.0f));
    alSourcef(v->source, AL_GAIN, std::clamp(volume, 0.0f, 4.0f));
  }
}

bool Audio::IsPlaying(VoiceId voice) const {
  const Voice* v = Find(voice);
  if (!v) return false;
  // A voice held by the pause counts as playing, so callers do not take the pause for the end of
  // the sound.
  if (v->heldByPause) return true;
  ALint state = AL_STOPPED;
  alGetSourcei(v->source, AL_SOURCE_STATE, &state);
  return state == AL_PLAYING;
}

void Audio::SetPaused(bool paused) {
  if (!_device || paused == _paused) return;
  _paused = paused;
  for (Voice& v : _voices) {
    if (v.id == 0) continue;
    if (paused) {
      ALint state = AL_STOPPED;
      alGetSourcei(v.source, AL_SOURCE_STATE, &state);
      // Only sources that are really playing are marked. A finished one-shot keeps its id, and
      // without this test it would play again on resume.
      if (state == AL_PLAYING) {
        alSourcePause(v.source);
        v.heldByPause = true;
      }
    } else if (v.heldByPause) {
      alSourcePlay(v.source);
      v.heldByPause = false;
    }
  }
}

void Audio::Mix() {
#ifdef __EMSCRIPTEN__
  if (_device) MixJs();
#endif
}

void Audio::SetMasterVolume(float volume) {
  if (_device) alListenerf(AL_GAIN, std::clamp(volume, 0.0f, 1.0f));
}

}  // namespace render
