#pragma once
// The autoplay bot: plays the game as a person would. It sees the world (where things are, what
// hangs in its hand) but acts only through the player's controls: the movement stick, the look
// drag and taps on the on-screen buttons, delivered by the same touch routing as a finger's.
//
// It presses Play, reads the letter, walks the maze along routes it plans on the navigation
// mesh, takes the axe, breaks the boxes it needs, carries the battery and then the key to the
// satellite and rides the aircraft out. A perfect maze's corridors wind: when what it needs lies
// too far along them, or the ghost comes close, it watches a rewarded video for a help (the
// item, or a teleport next to the satellite) while the network fills. It tells its story one
// line per goal.
//
//   Autoplay bot;           once per run of the app
//   each frame: bot.act();  before the frame runs, so its taps land in the frame's input phase
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/math/vec.h"
#include "platform/scene/object.h"

namespace game {

enum class Outcome { Playing, Won, Caught };

struct AutoplayResult {
    Outcome outcome = Outcome::Playing;
    std::int64_t frames = 0;     // frames of the run, from Play
    double game_seconds = 0;     // on the game's clock
};

class Autoplay {
public:
    Autoplay();
    ~Autoplay();

    // One decision: reads the scene, moves the controls.
    void act();
    // The run is over: won (back in "main" after the rescue) or caught ("gameover").
    bool finished() const { return result_.outcome != Outcome::Playing; }
    const AutoplayResult& result() const { return result_; }
    // Starts a new run from wherever the game is (the soak's next round).
    void restart();

private:
    struct Goal;
    void act_in_menu();
    void act_in_maze();
    void act_in_gameover();
    bool choose_goal();
    void say(const std::string& line);
    void tap(const char* path);
    bool walk_to(vd::Vec3 target, float within);
    bool aim_at(vd::Vec3 target);
    float route_length(vd::Vec3 target);
    // The rewarded video's help `choice` (0 teleports next to the satellite, 2 the battery, 3 the
    // key): true while it is on its way.
    bool ask_for_help(int choice, const std::string& why);

    struct State;
    State* s_;
    AutoplayResult result_;
};

}  // namespace game
