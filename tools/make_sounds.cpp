// Writes the game's sound effects and its music loop as 16-bit mono WAV files:
//   make_sounds <output folder>
// The sounds are synthesised at build time, so the repository carries the recipe instead of
// the files. The output is the same bit for bit on every run and machine: the noise comes from
// a seeded Mersenne twister, the arithmetic is plain IEEE double in a fixed order (no fused
// multiply-adds, see tools/CMakeLists.txt), and samples are rounded half to even.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kPi = std::numbers::pi;

using Samples = std::vector<double>;
using Harmonics = std::vector<double>;

// MT19937 seeded from a one-word key, drawing doubles in [0, 1) from 53 bits (two draws each):
// the noise of the recipes as first tuned.
class Noise {
 public:
  explicit Noise(uint32_t seed) {
    Init(19650218u);
    // The key-array seeding with the key {seed}.
    size_t i = 1;
    for (size_t k = kN; k > 0; --k) {
      mt_[i] = (mt_[i] ^ ((mt_[i - 1] ^ (mt_[i - 1] >> 30)) * 1664525u)) + seed;
      if (++i >= kN) {
        mt_[0] = mt_[kN - 1];
        i = 1;
      }
    }
    for (size_t k = kN - 1; k > 0; --k) {
      mt_[i] = (mt_[i] ^ ((mt_[i - 1] ^ (mt_[i - 1] >> 30)) * 1566083941u)) - static_cast<uint32_t>(i);
      if (++i >= kN) {
        mt_[0] = mt_[kN - 1];
        i = 1;
      }
    }
    mt_[0] = 0x80000000u;
  }

  double Next() {
    const uint32_t a = Word() >> 5, b = Word() >> 6;
    return (a * 67108864.0 + b) * (1.0 / 9007199254740992.0);
  }

 private:
  static constexpr size_t kN = 624, kM = 397;

  void Init(uint32_t s) {
    mt_[0] = s;
    for (size_t i = 1; i < kN; ++i) mt_[i] = 1812433253u * (mt_[i - 1] ^ (mt_[i - 1] >> 30)) + static_cast<uint32_t>(i);
    index_ = kN;
  }

  uint32_t Word() {
    if (index_ >= kN) {
      for (size_t k = 0; k < kN; ++k) {
        const uint32_t y = (mt_[k] & 0x80000000u) | (mt_[(k + 1) % kN] & 0x7fffffffu);
        mt_[k] = mt_[(k + kM) % kN] ^ (y >> 1) ^ ((y & 1u) ? 0x9908b0dfu : 0u);
      }
      index_ = 0;
    }
    uint32_t y = mt_[index_++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
  }

  std::array<uint32_t, kN> mt_{};
  size_t index_ = kN;
};

double Sum(const Harmonics& h) {
  double s = 0.0;
  for (double a : h) s += a;
  return s;
}

// A fast attack and an exponential fall that reaches silence at the end.
double Envelope(double t, double length, double attack = 0.004) {
  if (t < attack) return t / attack;
  const double fall = (t - attack) / std::max(length - attack, 1e-6);
  return std::exp(-5.0 * fall) * (1.0 - fall);
}

Samples Tone(double length, double freqFrom, double freqTo, const Harmonics& harmonics = {1.0}, double noise = 0.0,
             uint32_t seed = 1) {
  Noise rng(seed);
  const int count = static_cast<int>(length * kRate);
  Samples out;
  out.reserve(static_cast<size_t>(count));
  double phase = 0.0;
  for (int i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double freq = freqFrom + (freqTo - freqFrom) * (static_cast<double>(i) / count);
    phase += 2.0 * kPi * freq / kRate;
    double v = 0.0;
    for (size_t k = 0; k < harmonics.size(); ++k) v += harmonics[k] * std::sin(phase * static_cast<double>(k + 1));
    v = v / Sum(harmonics) + noise * (rng.Next() * 2.0 - 1.0);
    out.push_back(v * Envelope(t, length));
  }
  return out;
}

void Append(Samples& to, const Samples& more) { to.insert(to.end(), more.begin(), more.end()); }

struct Note {
  double length, freq;
  Harmonics harmonics;
};

// Notes one after the other, each with its own envelope.
Samples Notes(std::initializer_list<Note> parts) {
  Samples out;
  for (const Note& n : parts) Append(out, Tone(n.length, n.freq, n.freq, n.harmonics));
  return out;
}

Samples Coin() { return Notes({{0.07, 1318.5, {1.0, 0.3}}, {0.2, 1975.5, {1.0, 0.3, 0.1}}}); }

// A noisy crack over a low boom.
Samples Burst(double length = 0.38) {
  Noise rng(7);
  Samples out;
  double low = 0.0, phase = 0.0;
  const int count = static_cast<int>(length * kRate);
  for (int i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / kRate;
    low += (rng.Next() * 2.0 - 1.0 - low) * 0.25;
    phase += 2.0 * kPi * (55.0 + 90.0 * std::exp(-t * 20.0)) / kRate;
    const double v = 0.8 * low * std::exp(-t * 14.0) + 0.9 * std::sin(phase) * std::exp(-t * 9.0);
    out.push_back(v * Envelope(t, length, 0.002));
  }
  return out;
}

// A heavy thud with a metal ring.
Samples Hit(double length = 0.28) {
  Noise rng(9);
  Samples out;
  double phase = 0.0;
  const int count = static_cast<int>(length * kRate);
  for (int i = 0; i < count; ++i) {
    const double t = static_cast<double>(i) / kRate;
    phase += 2.0 * kPi * (70.0 + 120.0 * std::exp(-t * 30.0)) / kRate;
    const double ring = std::sin(2.0 * kPi * 1240.0 * t) * 0.25 * std::exp(-t * 18.0);
    const double v = std::sin(phase) + ring + 0.3 * (rng.Next() * 2.0 - 1.0) * std::exp(-t * 60.0);
    out.push_back(v * Envelope(t, length, 0.002));
  }
  return out;
}

// A rising sweep ending on a chime.
Samples Gate() {
  Samples out = Tone(0.16, 400, 1200, {1.0, 0.25}, 0.05, 11);
  Append(out, Tone(0.22, 1568, 1568, {1.0, 0.4, 0.2}));
  return out;
}

// A rising four-note fanfare.
Samples Fanfare() {
  const double c5 = 523.25, e5 = 659.25, g5 = 783.99, c6 = 1046.5;
  const Harmonics bright{1.0, 0.5, 0.25, 0.12};
  return Notes({{0.12, c5, bright}, {0.12, e5, bright}, {0.12, g5, bright}, {0.6, c6, bright}});
}

// C, A minor, F, G: an arpeggio in eighths over a bass in quarters and a soft off-beat tick.
// Every note ends before the loop does, so the end joins the start without a click.
Samples Music(int bpm = 120, int bars = 4) {
  const double beat = 60.0 / bpm;
  const double length = bars * 4 * beat;
  const int count = static_cast<int>(std::nearbyint(length * kRate));
  Samples out(static_cast<size_t>(count), 0.0);
  struct Chord {
    double bass;
    std::array<double, 3> arp;
  };
  const Chord chords[] = {{130.81, {261.63, 329.63, 392.0}},
                          {110.0, {220.0, 261.63, 329.63}},
                          {87.31, {174.61, 220.0, 261.63}},
                          {98.0, {196.0, 246.94, 293.66}}};
  Noise rng(13);
  auto add = [&](double start, const Samples& note, double gain) {
    const int first = static_cast<int>(start * kRate);
    for (size_t k = 0; k < note.size(); ++k)
      if (first + static_cast<int>(k) < count) out[static_cast<size_t>(first) + k] += gain * note[k];
  };
  for (int bar = 0; bar < std::min(bars, 4); ++bar) {
    const Chord& c = chords[bar];
    for (int q = 0; q < 4; ++q) add((bar * 4 + q) * beat, Tone(beat * 0.9, c.bass, c.bass, {1.0, 0.5, 0.2}), 0.5);
    const double pattern[] = {c.arp[0], c.arp[1], c.arp[2], c.arp[1] * 2, c.arp[2], c.arp[1], c.arp[0] * 2, c.arp[2]};
    for (int e = 0; e < 8; ++e) add((bar * 4 + e * 0.5) * beat, Tone(beat * 0.45, pattern[e], pattern[e], {1.0, 0.3, 0.1}), 0.28);
    for (int q = 0; q < 4; ++q) {
      Samples tick;
      const int ticks = static_cast<int>(0.04 * kRate);
      for (int i = 0; i < ticks; ++i)
        tick.push_back(0.06 * (rng.Next() * 2.0 - 1.0) * std::exp(static_cast<double>(-i) / kRate * 120.0));
      add((bar * 4 + q + 0.5) * beat, tick, 1.0);
    }
  }
  return out;
}

void Put16(std::string& b, uint16_t v) {
  b += static_cast<char>(v & 0xff);
  b += static_cast<char>(v >> 8);
}
void Put32(std::string& b, uint32_t v) {
  Put16(b, static_cast<uint16_t>(v & 0xffff));
  Put16(b, static_cast<uint16_t>(v >> 16));
}

// Normalised to `peak` of full scale, mono, 16 bits, the plain 44-byte header.
bool Write(const std::filesystem::path& path, const Samples& samples, double peak = 0.8) {
  double top = 1e-9;
  for (double s : samples) top = std::max(top, std::abs(s));
  const auto data = static_cast<uint32_t>(samples.size() * 2);
  std::string b;
  b.reserve(44 + data);
  b += "RIFF";
  Put32(b, 36 + data);
  b += "WAVEfmt ";
  Put32(b, 16);
  Put16(b, 1);  // PCM
  Put16(b, 1);  // mono
  Put32(b, kRate);
  Put32(b, kRate * 2);
  Put16(b, 2);
  Put16(b, 16);
  b += "data";
  Put32(b, data);
  for (double s : samples) {
    const double v = std::nearbyint(s / top * peak * 32767);
    Put16(b, static_cast<uint16_t>(static_cast<int16_t>(v)));
  }
  // Written beside the target and renamed, so a stopped build never leaves half a file.
  const std::filesystem::path part = path.string() + ".part";
  {
    std::ofstream f(part, std::ios::binary | std::ios::trunc);
    if (!f.write(b.data(), static_cast<std::streamsize>(b.size()))) return false;
  }
  std::error_code ec;
  std::filesystem::rename(part, path, ec);
  return !ec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    std::fprintf(stderr, "make_sounds: %s: %s\n", folder.c_str(), ec.message().c_str());
    return 1;
  }
  const std::pair<const char*, Samples> sounds[] = {
      // the runner's hand presses a button: a short, dull click
      {"press.wav", Tone(0.07, 900, 520, {1.0, 0.35, 0.15}, 0.25, 2)},
      // a button starts to move: a light rising blip
      {"move.wav", Tone(0.12, 480, 880, {1.0, 0.2})},
      // a button lands in a socket: a bright two-harmonic pop
      {"jump.wav", Tone(0.16, 660, 990, {1.0, 0.5, 0.25})},
      // a bullet is taken up by a target: a low falling thud
      {"pool.wav", Tone(0.14, 320, 140, {1.0, 0.4}, 0.1, 3)},
      // a coin reaches the counter: two quick bright notes
      {"coin.wav", Coin()},
      // a drum or a jackpot cube bursts
      {"burst.wav", Burst()},
      // the runner is thrown back by an obstacle
      {"hit.wav", Hit()},
      // the runner passes a gate
      {"gate.wav", Gate()},
      // a tap on the interface: a very short click
      {"tap.wav", Tone(0.035, 1800, 1400, {1.0, 0.3}, 0.15, 5)},
      // the level is won
      {"levelend.wav", Fanfare()},
      // the music: four bars that loop without a seam
      {"music.wav", Music()},
  };
  for (const auto& [name, samples] : sounds) {
    if (!Write(folder / name, samples)) {
      std::fprintf(stderr, "make_sounds: %s: cannot write\n", (folder / name).c_str());
      return 1;
    }
  }
  return 0;
}
