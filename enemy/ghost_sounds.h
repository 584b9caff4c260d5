#pragma once
// What warns the player that the ghost is coming, besides the camera's whisper below 10 units:
//
//   GhostWhisper  on a child of "Ghost_01" with a looping AudioSource: the ghost's own voice,
//                 placed where it is, heard within 25 units and louder as it comes
//   Heartbeat     on a child of the player with an AudioSource: the player's heart, from about
//                 60 beats a minute with the ghost at 25 units to 140 at 2 and nearer
//
// Both go quiet while the ghost is away (its object inactive: a bullet's absence, the pause
// menu) and once its controller is switched off (the rescue), and both keep their caption up
// while they sound (platform/ui/captions.h). The distance is the ghost controller's: from the
// ghost's object to the player's, in three dimensions.
#include <cstdint>
#include <string>

#include "platform/scene/component.h"

namespace game {

// The ghost's distance to the player, or a negative number while it cannot be heard: no ghost,
// its object inactive, or its controller switched off.
float ghost_distance(vd::Object ghost, vd::Object player);

class GhostWhisper : public vd::Behaviour<GhostWhisper> {
public:
    static constexpr const char* kType = "GhostWhisper";
    static constexpr float kHeardFrom = 25;  // world units; farther, it is silent
    static constexpr float kFullFrom = 22;   // world units; nearer, the source's own fall with distance does the rest

    // "close", "near" or "far": how a caption says how near the ghost is.
    static const char* nearness(float distance);
    // The source's volume for a ghost at `distance`: 0 beyond kHeardFrom, 1 within kFullFrom.
    static float volume_at(float distance);

    bool frame_steps() const override { return true; }
    void start() override;
    void update() override;

private:
    vd::Object ghost_, player_, camera_;
    const char* nearness_ = nullptr;  // the words of caption_
    const char* side_ = nullptr;
    std::string caption_;
};

class Heartbeat : public vd::Behaviour<Heartbeat> {
public:
    static constexpr const char* kType = "Heartbeat";
    static constexpr float kFrom = 25;  // world units; farther, the heart is not heard

    // Beats a minute with the ghost at `distance`, or 0 when it is farther than kFrom.
    static float rate(float distance);
    // "slow", "quickening" or "fast": how a caption names a rate.
    static const char* pace(float beats_a_minute);

    bool frame_steps() const override { return true; }
    void start() override;
    void update() override;

    std::int64_t beats() const { return beats_; }  // played since the scene started

private:
    vd::Object ghost_, player_;
    double phase_ = 1;  // of the beat to come, in beats; 1 or more: it is due
    std::int64_t beats_ = 0;
    const char* pace_ = nullptr;  // the word of caption_
    std::string caption_;
};

}  // namespace game
