#pragma once
// The game's short sounds, synthesized at start-up instead of shipped as files: a press
// click, a pop, a landing thunk and a whoosh. Mono, signed 16-bit samples.
#include <cstdint>
#include <string_view>
#include <vector>

namespace engine::window {

enum class SynthSound { Click, Pop, Thunk, Whoosh };

std::vector<int16_t> SynthesizeSound(SynthSound sound, int sampleRate);
// The sound a clip without a playable file stands for, from words in its name ("Press..." is
// a click, "...ToPool" a pop, "...Jump..." a thunk, "...Move..." a whoosh); a click otherwise.
SynthSound SoundForClipName(std::string_view name);

}  // namespace engine::window
