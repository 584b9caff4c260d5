#pragma once
// The game's sounds, synthesised: each a mono signal at kRate samples per second.
//
//   Amb_Burn    crackling fire and wind, a seamless 4 s loop
//   Misc_Ghost  a breathy whisper, a seamless 3 s loop
//   shoot       a gunshot, 0.4 s
//   satcom      radio beeps over static, 2 s
//   satcom2     a voice-like burst on the radio, 2 s
//   saved       a rising major chord, 2 s
//   JetEngine   a jet's roar and whine, a seamless 3 s loop
//   Misc_Laugh  a low, slow laugh, 2 s
//   Hit_Piano   a dissonant low piano cluster, 3 s
//   Ghost_Whisper  whispered syllables over a low moan, a seamless 4 s loop (the ghost's own voice)
//   Step_Walk   a walking footstep on stone, 0.3 s
//   Step_Run    a running footstep, harder and scraping, 0.25 s
//   Heartbeat   one beat, lub-dub, 0.4 s
//
// Every sound comes from fixed seeds: the same bytes on every build.
#include <span>

#include "synth.h"

namespace makecontent {

struct Sound {
    const char* name;
    Signal (*make)();
};

std::span<const Sound> sounds();

}  // namespace makecontent
