/*
 * Turns a sound kind into mono 16-bit samples, and picks a kind from words in a clip's name.
 * SynthesizeSound hands a formula to Render, which calls it once per sample in rising time order
 * and applies gain, edge fades and clamping. Some formulas carry oscillator phase or filter state
 * from one sample to the next, so they depend on that order. This state and the noise start afresh
 * in each call, so equal arguments give equal samples.
 */
#include "engine/window/ClipSynth.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace engine::window {
namespace {

constexpr float kTwoPi = 6.28318530718f;

// Small deterministic noise source, so every start gives the same sounds.
struct Noise {
  // Must not be zero: the shifts and XORs in Next() would then leave it at zero for good.
  uint32_t state = 0x12345678u;
  float Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(state) / 2147483648.0f - 1.0f;
  }
};

std::vector<int16_t> Render(int sampleRate, float seconds, float gain, auto&& sample) {
  int n = std::max(1, static_cast<int>(seconds * static_cast<float>(sampleRate)));
  std::vector<int16_t> out(static_cast<size_t>(n));
  // At 44100 Hz this is 88 samples; a very short sound is held to a quarter of its length, so the
  // two ramps never overlap.
  const int fade = std::min(n / 4, sampleRate / 500);  // 2 ms edges: no clicks at the ends
  for (int i = 0; i < n; ++i) {
    float t = static_cast<float>(i) / static_cast<float>(sampleRate);
    float edge = 1.0f;
    if (fade > 0 && i < fade) edge = static_cast<float>(i) / static_cast<float>(fade);
    if (fade > 0 && i > n - fade) edge = static_cast<float>(n - i) / static_cast<float>(fade);
    float v = std::clamp(sample(t, seconds) * gain * edge, -1.0f, 1.0f);
    out[static_cast<size_t>(i)] = static_cast<int16_t>(v * 32000.0f);
  }
  return out;
}

}  // namespace

std::vector<int16_t> SynthesizeSound(SynthSound sound, int sampleRate) {
  Noise noise;
  float phase = 0.0f;
  float low = 0.0f;
  const float dt = 1.0f / static_cast<float>(std::max(sampleRate, 1));
  switch (sound) {
    case SynthSound::Click:  // a bright tick with a short body
      return Render(sampleRate, 0.06f, 0.8f, [&](float t, float) {
        float env = std::exp(-t * 90.0f);
        return env * (0.6f * std::sin(kTwoPi * 1800.0f * t) + 0.4f * noise.Next() * std::exp(-t * 300.0f));
      });
    case SynthSound::Pop:  // a sine that drops in pitch quickly
      return Render(sampleRate, 0.12f, 0.9f, [&](float t, float) {
        float freq = 300.0f + 900.0f * std::exp(-t * 40.0f);
        // The phase is summed step by step because the pitch glides, from 1200 Hz at the start
        // toward 300 Hz.
        phase += kTwoPi * freq * dt;
        return std::exp(-t * 30.0f) * std::sin(phase);
      });
    case SynthSound::Thunk:  // low body plus a muffled hit
      return Render(sampleRate, 0.18f, 1.0f, [&](float t, float) {
        float freq = 60.0f + 110.0f * std::exp(-t * 25.0f);
        phase += kTwoPi * freq * dt;
        // A one-pole low-pass: each sample moves 8% of the way to the new noise value, which dulls
        // the hiss.
        low += (noise.Next() - low) * 0.08f;
        return std::exp(-t * 18.0f) * (0.8f * std::sin(phase) + 1.5f * low * std::exp(-t * 60.0f));
      });
    case SynthSound::Whoosh:  // filtered noise that swells and fades
      return Render(sampleRate, 0.3f, 1.6f, [&](float t, float len) {
        float x = t / len;
        float cutoff = 0.04f + 0.25f * x;
        low += (noise.Next() - low) * cutoff;
        return std::sin(3.14159265f * x) * low;
      });
  }
  return {};
}

SynthSound SoundForClipName(std::string_view name) {
  std::string n(name);
  std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  auto has = [&](const char* w) { return n.find(w) != std::string::npos; };
  // The first match wins, so the order of these tests matters: "MoveToPool" is a pop although it
  // also contains "move".
  if (has("pool") || has("pop")) return SynthSound::Pop;
  if (has("jump") || has("land") || has("socket") || has("thunk")) return SynthSound::Thunk;
  if (has("move") || has("whoosh") || has("fly")) return SynthSound::Whoosh;
  return SynthSound::Click;
}

}  // namespace engine::window
