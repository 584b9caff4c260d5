#pragma once
// Advertising: banners, interstitials and the one rewarded video, served by a simulated network.
//
//   initialize(done)                    done() runs once the network has answered
//   Banner::make(unit, size, position)  a banner view: load, show, hide, destroy
//   replace(slot, fresh)                destroys the banner held in `slot` and keeps `fresh` there
//   Interstitial::make(unit)            a full-screen ad: load, loaded, show; close takes it off
//   video()                             the process's rewarded video: attach, load, show, close
//
// Answers. Every call is made on the main thread, and every answer runs there: ad state changes
// and every video hook run at the start of phase 2 of a frame (platform/app/frame.h), after input
// and before the frame steps, never while a step runs. pending() counts the answers still to
// come. Each comes `delay` seconds after its call, on the game's clock:
//   the virtual clock (headless runs, tests)  game seconds: the first frame whose time has
//       reached an answer hands it over, the answers due together in the order they were asked,
//       however fast or slow the machine. No thread and no sleep: a delay of 0.5 s is 30 frames.
//       A clock moved forward (`clock +S`) brings answers due; one set back delays none.
//   the system clock (windowed play)  real seconds: a thread of the network's own waits them
//       out, and the next frame hands over what has come in, in the order it came.
//   a replay  at the frames a recorded run says (replay_handovers), whatever the clock.
// Answers are numbered 1, 2, ... in the order asked since reset(); observe_handovers() tells a
// journal each number as a frame hands it over (a withdrawn one too: it runs nothing).
//
// The simulated network (settings):
//   fill      does a request get an ad
//   delay     seconds before each answer, and how long a video plays (on the game's clock, as
//             above; 0 is allowed: the next frame)
//   outcome   how a video ends: reward (rewarded, then closed), close (closed before the
//             reward) or nofill (fails to load with "no fill"); "both" is read as reward
//   banner_unit, interstitial_unit, video_unit
//             the ad unit identifiers the game asks for; placeholders in content/settings.json
// Text form, for the command line and the console: "fill=0 delay=0.5 outcome=close".
// The console's `ads` prints the live ads, the video and the settings as JSON; `ads WORDS`
// changes the settings for the requests that follow.
//
// Headless nothing is drawn; position, loaded and shown stay queryable for a build that draws
// (platform/overlay/overlay.h puts them on screen).
// Every call that reaches the network is recorded in calls() ("banner.make top", "banner.load",
// "banner.hide", "banner.destroy", "video.load", ...), oldest first; it keeps the latest
// kCallLogSize calls, so a long session holds a log of fixed size. Handles are plain values: a
// default one, a destroyed one or one from an earlier process ignores every call and records
// nothing.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vd::ads {

enum class Position { Top, Bottom };
enum class Outcome { Reward, Close, NoFill };
enum class VideoState { Idle, Loading, Ready, Playing };

struct Size {
    int width = 0;  // density-independent pixels
    int height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};
constexpr Size kStandardBanner{320, 50};

// An ad request. The game sends none of the options a network could take (keywords, targeting).
struct Request {};

struct Settings {
    bool fill = true;
    double delay = 0;  // seconds
    Outcome outcome = Outcome::Reward;
    std::string banner_unit;
    std::string interstitial_unit;
    std::string video_unit;
};

// The result of reading settings: on failure `error` says which word or field and why, and
// `settings` is the base it started from.
struct Parsed {
    Settings settings;
    std::string error;
    explicit operator bool() const { return error.empty(); }
};

// Applies "key=value" words over `base`; any bad word refuses the whole text.
Parsed parse_settings(std::string_view words, const Settings& base);
// The "ads" object of a settings file (JSON, comments allowed); missing fields keep the defaults.
Parsed read_settings(const std::string& path);
// The same from a settings document's text, and a document of `settings` that reads back to them.
Parsed parse_settings_json(std::string_view text);
std::string settings_document(const Settings& settings);
// Takes effect for the calls that follow; answers already on their way keep their settings.
void configure(const Settings& settings);
const Settings& settings();

void initialize(std::function<void()> done);

class Banner {
public:
    Banner() = default;
    // A new banner is shown: it appears as soon as an ad has loaded, unless hidden first.
    static Banner make(std::string unit, Size size, Position position);

    void load(const Request& request);
    void show();
    void hide();
    void destroy();

    bool alive() const;
    bool loaded() const;
    bool shown() const;
    Position position() const;
    Size size() const;
    std::string unit() const;  // empty once destroyed
    std::uint64_t id() const { return id_; }
    friend bool operator==(const Banner&, const Banner&) = default;

private:
    friend std::vector<Banner> banners();
    explicit Banner(std::uint64_t id) : id_(id) {}
    std::uint64_t id_ = 0;
};

void replace(Banner& slot, Banner fresh);
std::vector<Banner> banners();  // the live ones, oldest first

class Interstitial {
public:
    Interstitial() = default;
    static Interstitial make(std::string unit);

    void load(const Request& request);
    // Puts a loaded ad on screen, which uses it up: loaded() is false again until the next load.
    // Without a loaded ad it does nothing.
    void show();
    // The person's close button: the ad leaves the screen (shown() stays true).
    void close();
    void destroy();

    bool alive() const;
    bool loaded() const;
    bool shown() const;      // has been put on screen
    bool on_screen() const;  // put on screen and not closed since
    std::string unit() const;  // empty once destroyed
    std::uint64_t id() const { return id_; }
    friend bool operator==(const Interstitial&, const Interstitial&) = default;

private:
    friend std::vector<Interstitial> interstitials();
    explicit Interstitial(std::uint64_t id) : id_(id) {}
    std::uint64_t id_ = 0;
};

std::vector<Interstitial> interstitials();  // the live ones, oldest first

struct Reward {
    std::string type;
    double amount = 0;
};

// Each hook runs on the main thread; an empty one is skipped.
struct VideoHooks {
    std::function<void()> loaded;
    std::function<void(const std::string& message)> failed;
    std::function<void(const Reward& reward)> rewarded;
    std::function<void()> closed;
};

// The one rewarded video. A load takes it from Idle to Loading, then to Ready (loaded) or back to
// Idle (failed); show() plays a Ready video for `delay` seconds, then it ends by the outcome and
// is Idle again. A load while it plays and a show when it is not Ready do nothing.
class Video {
public:
    void attach(VideoHooks hooks);  // replaces the hooks attached before
    void load(const Request& request, std::string unit);
    void show();
    // The person's close button while it plays: it is Idle at once, its closed hook comes with
    // the next frame's answers, and that play never rewards. Otherwise nothing.
    void close();

    VideoState state() const;
    // Seconds of play left on the game's clock before the network ends it; 0 unless Playing.
    double remaining() const;
    std::string unit() const;
    std::string message() const;  // why the last load failed; empty after a success
};

Video& video();

std::size_t pending();
// About 60 runs of play (some 18 calls a run); at most 1024 short texts (some 64 KiB).
constexpr std::size_t kCallLogSize = 1024;
const std::vector<std::string>& calls();

// Recorded runs. `observer` hears each answer's number as a frame hands it over. A replay hands
// over, at each frame in `frames`, the answers it lists, in that order, instead of by the clock.
// Both last until reset().
void observe_handovers(std::function<void(std::uint64_t answer)> observer);
void replay_handovers(std::map<std::int64_t, std::vector<std::uint64_t>> frames);

// A new process: every ad destroyed, the hooks detached, answers still on their way dropped and
// their numbering begun again, the call log emptied, the settings read again from the content
// folder's settings.json (the built-in content/settings.json when the folder has none, or a bad
// one: one log line says so).
void reset();
void install_console();  // the `ads` command

}  // namespace vd::ads
