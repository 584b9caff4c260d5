#include "platform/ads/ads.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "platform/app/console.h"
#include "platform/app/frame.h"
#include "platform/core/clock.h"
#include "platform/core/file.h"
#include "platform/core/log.h"
#include "platform/scene/resources.h"
#include "platform/scene/world.h"

namespace vd::ads {
namespace {

using json = nlohmann::json;
using SteadyClock = std::chrono::steady_clock;

constexpr double kMaxDelay = 3600;  // seconds; longer would only hang a run
constexpr const char* kKeys = "fill, delay, outcome, banner_unit, interstitial_unit, video_unit";

// The network of windowed play: one thread that waits out each answer's delay in real time and
// then lists the answer as come in. It carries answer numbers only; the answers themselves stay
// on the main thread. Only the main thread adds jobs, takes what came and stops it.
class Network {
public:
    ~Network() { stop(); }

    void after(double seconds, std::uint64_t answer) {
        if (!(seconds > 0)) seconds = 0;  // also NaN
        const auto due = SteadyClock::now() +
                         std::chrono::duration_cast<SteadyClock::duration>(std::chrono::duration<double>(seconds));
        std::lock_guard lock(mutex_);
        jobs_.emplace(due, answer);  // equal due times keep the order of the calls
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
        wake_.notify_one();
    }

    // An answer that needs no network: it comes in at once, behind those already in.
    void arrive(std::uint64_t answer) {
        std::lock_guard lock(mutex_);
        arrived_.push_back(answer);
    }

    // The answers come in since the last call, in the order they came.
    std::vector<std::uint64_t> take() {
        std::lock_guard lock(mutex_);
        return std::exchange(arrived_, {});
    }

    // Drops the jobs not yet due and what came in untaken, and joins the thread.
    void stop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            jobs_.clear();
        }
        wake_.notify_one();
        if (thread_.joinable()) thread_.join();
        std::lock_guard lock(mutex_);
        stopping_ = false;
        arrived_.clear();
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            if (jobs_.empty()) {
                wake_.wait(lock);
                continue;
            }
            // A copy: wait_until reads its time point again on waking, and stop() may have
            // cleared the map, and the node that held it, meanwhile.
            const SteadyClock::time_point due = jobs_.begin()->first;
            if (due > SteadyClock::now()) {
                wake_.wait_until(lock, due);
                continue;
            }
            arrived_.push_back(jobs_.begin()->second);
            jobs_.erase(jobs_.begin());
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::multimap<SteadyClock::time_point, std::uint64_t> jobs_;
    std::vector<std::uint64_t> arrived_;
    bool stopping_ = false;
    std::thread thread_;
};

// An answer on its way: what it does on the main thread, and when it is due on the game's clock.
struct Answer {
    std::int64_t due = 0;  // ticks of game time (see game_now)
    std::function<void()> run;
};

struct BannerView {
    std::string unit;
    Size size;
    Position position = Position::Top;
    bool loaded = false;
    bool shown = true;
};

struct InterstitialView {
    std::string unit;
    bool loaded = false;
    bool shown = false;
    bool on_screen = false;
};

struct VideoView {
    VideoState state = VideoState::Idle;
    std::string unit;
    std::string message;
    VideoHooks hooks;
    std::uint64_t request = 0;  // the latest load or play; older answers are dropped
    std::uint64_t play = 0;     // the number of the answer that ends the play
    std::int64_t play_end = 0;  // ticks of game time
};

void hand_over();

// Everything below is touched on the main thread only; the network thread carries numbers.
struct State {
    State() { add_frame_handover(hand_over); }

    Settings settings;
    std::map<std::uint64_t, BannerView> banners;
    std::map<std::uint64_t, InterstitialView> interstitials;
    VideoView video;
    std::vector<std::string> calls;
    std::uint64_t asked = 0;                  // answers numbered since reset()
    std::map<std::uint64_t, Answer> answers;  // by number: on their way, withdrawn ones too
    std::set<std::uint64_t> waiting;          // the numbers still awaited (pending())
    std::int64_t elapsed = 0;                 // game_now()
    std::optional<std::int64_t> seen;
    std::function<void(std::uint64_t)> observer;
    std::optional<std::map<std::int64_t, std::vector<std::uint64_t>>> schedule;  // a replay's
    bool console_installed = false;
    Network network;  // last: its thread is joined before anything it could reach goes
};

State& state() {
    static State s;
    return s;
}

// Never reset, so a handle kept from an earlier process names no ad of the new one.
std::uint64_t next_id = 1;

// The oldest call gives way: a session of a thousand runs would otherwise keep some 18,000
// texts, and the log's doubling blocks fragment the heap besides. Moving 1023 short texts a
// call costs nothing beside a call's frame of work.
void record(std::string call) {
    std::vector<std::string>& calls = state().calls;
    if (calls.size() >= kCallLogSize) calls.erase(calls.begin());
    calls.push_back(std::move(call));
}

// The settings of the content folder in use; the built-in folder's when it has none of its own
// or a bad one.
Settings content_settings() {
    const std::string builtin = default_content_root() + "/settings.json";
    const std::string own = resources().root() + "/settings.json";
    if (own != builtin) {
        if (!std::filesystem::exists(own)) {
            log("ads: {}: no such file; the built-in settings instead", own);
        } else if (Parsed file = read_settings(own)) {
            return file.settings;
        } else {
            log("ads: {}; the built-in settings instead", file.error);
        }
    }
    Parsed file = read_settings(builtin);
    if (!file) log("ads: {}", file.error);
    return file.settings;
}

// The game's time as the network counts it, in ticks: the clock's forward movement since the
// process began. A clock set back (`clock =T` in a test) holds nothing back; one moved forward
// brings answers due, as the frames would.
std::int64_t game_now() {
    State& s = state();
    const std::int64_t t = clock().ticks();
    if (s.seen && t > *s.seen) s.elapsed += t - *s.seen;
    s.seen = t;
    return s.elapsed;
}

std::int64_t ticks_of(double seconds) {
    return seconds > 0 ? std::int64_t(std::llround(seconds * double(kTicksPerSecond))) : 0;
}

// The network's thread waits only in windowed play, on the real clock, and not in a replay.
bool real_time() { return !state().schedule && !virtual_clock(); }

// The answer runs on the main thread `seconds` from now; returns its number.
std::uint64_t send(std::function<void()> answer, double seconds) {
    State& s = state();
    const std::uint64_t number = ++s.asked;
    s.waiting.insert(number);
    s.answers[number] = {game_now() + ticks_of(seconds), std::move(answer)};
    if (real_time()) s.network.after(seconds, number);
    return number;
}

std::uint64_t send(std::function<void()> answer) { return send(std::move(answer), state().settings.delay); }

// An answer that needs no network: the next frame hands it over.
void answer_soon(std::function<void()> answer) {
    const std::uint64_t number = send(std::move(answer), 0);
    if (real_time()) state().network.arrive(number);
}

// Runs an answer, unless it was withdrawn meanwhile (a closed video's end).
void deliver(std::uint64_t number) {
    State& s = state();
    auto it = s.answers.find(number);
    if (it == s.answers.end()) return;
    std::function<void()> run = std::move(it->second.run);
    s.answers.erase(it);
    if (s.observer) s.observer(number);
    if (s.waiting.erase(number)) run();
}

// Each frame: the answers its time has reached. Those asked for meanwhile wait for the next.
void hand_over() {
    State& s = state();
    std::vector<std::uint64_t> due;
    if (s.schedule) {
        if (auto it = s.schedule->find(world().frame()); it != s.schedule->end()) due = it->second;
    } else if (!virtual_clock()) {
        due = s.network.take();
    } else {
        const std::int64_t now = game_now();
        for (const auto& [number, answer] : s.answers)
            if (answer.due <= now) due.push_back(number);
    }
    for (std::uint64_t number : due) deliver(number);
}

// Hooks are copied before the call: a hook may attach new ones.
template <class Hook, class... Args>
void fire(const Hook& hook, const Args&... args) {
    Hook copy = hook;
    if (copy) copy(args...);
}

const char* name(Position p) { return p == Position::Top ? "top" : "bottom"; }

const char* name(Outcome o) {
    switch (o) {
        case Outcome::Reward: return "reward";
        case Outcome::Close: return "close";
        case Outcome::NoFill: return "nofill";
    }
    return "?";
}

const char* name(VideoState v) {
    switch (v) {
        case VideoState::Idle: return "idle";
        case VideoState::Loading: return "loading";
        case VideoState::Ready: return "ready";
        case VideoState::Playing: return "playing";
    }
    return "?";
}

BannerView* find_banner(std::uint64_t id) {
    auto& b = state().banners;
    auto it = b.find(id);
    return it == b.end() ? nullptr : &it->second;
}

InterstitialView* find_interstitial(std::uint64_t id) {
    auto& i = state().interstitials;
    auto it = i.find(id);
    return it == i.end() ? nullptr : &it->second;
}

// Sets one setting from its text; returns why not, or nothing.
std::string set(Settings& s, std::string_view key, std::string_view value) {
    if (key == "fill") {
        if (value == "1" || value == "true")
            s.fill = true;
        else if (value == "0" || value == "false")
            s.fill = false;
        else
            return "fill is 1, 0, true or false";
    } else if (key == "delay") {
        double d = 0;
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), d);
        if (value.empty() || ec != std::errc() || end != value.data() + value.size() || !(d >= 0 && d <= kMaxDelay))
            return fmt::format("delay is seconds from 0 to {}", kMaxDelay);
        s.delay = d;
    } else if (key == "outcome") {
        if (value == "reward" || value == "both")
            s.outcome = Outcome::Reward;
        else if (value == "close")
            s.outcome = Outcome::Close;
        else if (value == "nofill")
            s.outcome = Outcome::NoFill;
        else
            return "outcome is reward, both, close or nofill";
    } else if (key == "banner_unit" || key == "interstitial_unit" || key == "video_unit") {
        if (value.empty()) return fmt::format("{} is a non-empty text", key);
        std::string& unit = key == "banner_unit" ? s.banner_unit
                            : key == "interstitial_unit" ? s.interstitial_unit
                                                         : s.video_unit;
        unit = value;
    } else {
        return fmt::format("unknown setting '{}' ({})", key, kKeys);
    }
    return {};
}

json settings_json(const Settings& s) {
    return {{"fill", s.fill},
            {"delay", s.delay},
            {"outcome", name(s.outcome)},
            {"banner_unit", s.banner_unit},
            {"interstitial_unit", s.interstitial_unit},
            {"video_unit", s.video_unit}};
}

json report() {
    const State& s = state();
    json banners = json::array();
    for (const auto& [id, b] : s.banners)
        banners.push_back({{"id", id},
                           {"position", name(b.position)},
                           {"unit", b.unit},
                           {"size", {b.size.width, b.size.height}},
                           {"loaded", b.loaded},
                           {"shown", b.shown}});
    json interstitials = json::array();
    for (const auto& [id, i] : s.interstitials)
        interstitials.push_back(
            {{"id", id}, {"unit", i.unit}, {"loaded", i.loaded}, {"shown", i.shown}, {"on_screen", i.on_screen}});
    return {{"banners", std::move(banners)},
            {"interstitials", std::move(interstitials)},
            {"video", {{"state", name(s.video.state)}, {"unit", s.video.unit}, {"message", s.video.message}}},
            {"pending", s.waiting.size()},
            {"settings", settings_json(s.settings)}};
}

}  // namespace

Parsed parse_settings(std::string_view words, const Settings& base) {
    Parsed out{base, {}};
    for (const std::string& word : split_words(words)) {
        const auto eq = word.find('=');
        if (eq == std::string::npos) {
            out.error = fmt::format("'{}': expected key=value ({})", word, kKeys);
        } else if (std::string why = set(out.settings, std::string_view(word).substr(0, eq),
                                         std::string_view(word).substr(eq + 1));
                   !why.empty()) {
            out.error = fmt::format("'{}': {}", word, why);
        }
        if (!out) {
            out.settings = base;
            return out;
        }
    }
    return out;
}

Parsed parse_settings_json(std::string_view text) {
    Parsed out;
    auto refuse = [&](std::string why) {
        out.settings = {};
        out.error = std::move(why);
        return out;
    };
    const json j = json::parse(text, nullptr, false, /*ignore_comments=*/true);
    if (j.is_discarded()) return refuse("not valid JSON");
    if (!j.is_object() || !j.contains("ads") || !j["ads"].is_object()) return refuse("field 'ads': expected an object");
    for (const auto& [key, value] : j["ads"].items()) {
        std::string as_text;
        if (key == "fill") {
            if (!value.is_boolean()) return refuse("ads: field 'fill': expected true or false");
            as_text = value.get<bool>() ? "true" : "false";
        } else if (key == "delay") {
            if (!value.is_number()) return refuse("ads: field 'delay': expected a number of seconds");
            as_text = value.dump();
        } else if (value.is_string()) {
            as_text = value.get<std::string>();
        } else if (key == "outcome" || key.ends_with("_unit")) {
            return refuse(fmt::format("ads: field '{}': expected a text", key));
        }
        if (std::string why = set(out.settings, key, as_text); !why.empty())
            return refuse(fmt::format("ads: field '{}': {}", key, why));
    }
    return out;
}

std::string settings_document(const Settings& settings) { return json{{"ads", settings_json(settings)}}.dump(); }

Parsed read_settings(const std::string& path) {
    std::string error;
    const std::optional<std::string> text = read_file(path, error);
    Parsed out = text ? parse_settings_json(*text) : Parsed{{}, "cannot read"};
    if (!out) out.error = fmt::format("{}: {}", path, out.error);
    return out;
}

void configure(const Settings& settings) { state().settings = settings; }
const Settings& settings() { return state().settings; }

void initialize(std::function<void()> done) {
    record("initialize");
    send([done = std::move(done)] { fire(done); });
}

Banner Banner::make(std::string unit, Size size, Position position) {
    const std::uint64_t id = next_id++;
    record(fmt::format("banner.make {}", name(position)));
    state().banners[id] = BannerView{std::move(unit), size, position};
    return Banner(id);
}

void Banner::load(const Request&) {
    if (!find_banner(id_)) return;
    record("banner.load");
    send([id = id_, fill = state().settings.fill] {
        if (BannerView* b = find_banner(id)) b->loaded = fill;
    });
}

void Banner::show() {
    if (BannerView* b = find_banner(id_)) {
        record("banner.show");
        b->shown = true;
    }
}

void Banner::hide() {
    if (BannerView* b = find_banner(id_)) {
        record("banner.hide");
        b->shown = false;
    }
}

void Banner::destroy() {
    if (state().banners.erase(id_)) record("banner.destroy");
}

bool Banner::alive() const { return find_banner(id_) != nullptr; }
bool Banner::loaded() const {
    const BannerView* b = find_banner(id_);
    return b && b->loaded;
}
bool Banner::shown() const {
    const BannerView* b = find_banner(id_);
    return b && b->shown;
}
Position Banner::position() const {
    const BannerView* b = find_banner(id_);
    return b ? b->position : Position::Top;
}
Size Banner::size() const {
    const BannerView* b = find_banner(id_);
    return b ? b->size : Size{};
}
std::string Banner::unit() const {
    const BannerView* b = find_banner(id_);
    return b ? b->unit : std::string();
}

void replace(Banner& slot, Banner fresh) {
    if (slot != fresh) slot.destroy();
    slot = fresh;
}

std::vector<Banner> banners() {
    std::vector<Banner> out;
    for (const auto& entry : state().banners) out.push_back(Banner(entry.first));
    return out;
}

Interstitial Interstitial::make(std::string unit) {
    const std::uint64_t id = next_id++;
    record("interstitial.make");
    state().interstitials[id] = InterstitialView{std::move(unit)};
    return Interstitial(id);
}

void Interstitial::load(const Request&) {
    if (!find_interstitial(id_)) return;
    record("interstitial.load");
    send([id = id_, fill = state().settings.fill] {
        if (InterstitialView* i = find_interstitial(id)) i->loaded = fill;
    });
}

void Interstitial::show() {
    InterstitialView* i = find_interstitial(id_);
    if (!i) return;
    record("interstitial.show");
    if (!i->loaded) return;
    i->loaded = false;
    i->shown = true;
    i->on_screen = true;
}

void Interstitial::close() {
    InterstitialView* i = find_interstitial(id_);
    if (!i || !i->on_screen) return;
    record("interstitial.close");
    i->on_screen = false;
}

void Interstitial::destroy() {
    if (state().interstitials.erase(id_)) record("interstitial.destroy");
}

bool Interstitial::alive() const { return find_interstitial(id_) != nullptr; }
bool Interstitial::loaded() const {
    const InterstitialView* i = find_interstitial(id_);
    return i && i->loaded;
}
bool Interstitial::shown() const {
    const InterstitialView* i = find_interstitial(id_);
    return i && i->shown;
}
bool Interstitial::on_screen() const {
    const InterstitialView* i = find_interstitial(id_);
    return i && i->on_screen;
}
std::string Interstitial::unit() const {
    const InterstitialView* i = find_interstitial(id_);
    return i ? i->unit : std::string();
}

std::vector<Interstitial> interstitials() {
    std::vector<Interstitial> out;
    for (const auto& entry : state().interstitials) out.push_back(Interstitial(entry.first));
    return out;
}

void Video::attach(VideoHooks hooks) { ads::state().video.hooks = std::move(hooks); }

void Video::load(const Request&, std::string unit) {
    VideoView& v = ads::state().video;
    record("video.load");
    if (v.state == VideoState::Playing) return;
    v.state = VideoState::Loading;
    v.unit = std::move(unit);
    const std::uint64_t request = ++v.request;
    const Settings& s = ads::state().settings;
    const bool fill = s.fill && s.outcome != Outcome::NoFill;
    send([request, fill] {
        VideoView& v = ads::state().video;
        if (v.request != request) return;
        if (fill) {
            v.state = VideoState::Ready;
            v.message.clear();
            fire(v.hooks.loaded);
        } else {
            v.state = VideoState::Idle;
            v.message = "no fill";
            fire(v.hooks.failed, std::string(v.message));
        }
    });
}

void Video::show() {
    VideoView& v = ads::state().video;
    record("video.show");
    if (v.state != VideoState::Ready) return;
    v.state = VideoState::Playing;
    const std::uint64_t request = ++v.request;
    const Settings& s = ads::state().settings;
    v.play_end = game_now() + ticks_of(s.delay);
    // The answer comes when the video has played for `delay` seconds.
    v.play = send([request, rewarded = s.outcome == Outcome::Reward] {
        VideoView& v = ads::state().video;
        if (v.request != request) return;
        if (rewarded) fire(v.hooks.rewarded, Reward{"reward", 1});
        if (v.request != request) return;  // the rewarded hook began something new
        v.state = VideoState::Idle;
        fire(v.hooks.closed);
    });
}

void Video::close() {
    State& s = ads::state();
    VideoView& v = s.video;
    if (v.state != VideoState::Playing) return;
    record("video.close");
    s.waiting.erase(v.play);  // the network's end of this play, reward and all, is dropped
    v.state = VideoState::Idle;
    answer_soon([] { fire(ads::state().video.hooks.closed); });
}

VideoState Video::state() const { return ads::state().video.state; }
double Video::remaining() const {
    const VideoView& v = ads::state().video;
    if (v.state != VideoState::Playing) return 0;
    return std::max(0.0, double(v.play_end - game_now()) / double(kTicksPerSecond));
}
std::string Video::unit() const { return ads::state().video.unit; }
std::string Video::message() const { return ads::state().video.message; }

Video& video() {
    static Video v;
    return v;
}

std::size_t pending() { return state().waiting.size(); }
const std::vector<std::string>& calls() { return state().calls; }

void observe_handovers(std::function<void(std::uint64_t answer)> observer) {
    state().observer = std::move(observer);
}

void replay_handovers(std::map<std::int64_t, std::vector<std::uint64_t>> frames) {
    state().network.stop();
    state().schedule = std::move(frames);
}

void reset() {
    State& s = state();
    s.network.stop();
    s.banners.clear();
    s.interstitials.clear();
    s.video = {};
    s.calls.clear();
    s.asked = 0;
    s.answers.clear();
    s.waiting.clear();
    s.elapsed = 0;
    s.seen.reset();
    s.observer = {};
    s.schedule.reset();
    s.settings = content_settings();
}

void install_console() {
    if (std::exchange(state().console_installed, true)) return;
    add_console_setup([](Console& console) {
        console.add("ads", [](std::string_view args) -> json {
            if (args.empty()) return report();
            Parsed parsed = parse_settings(args, settings());
            if (!parsed) return error_answer(parsed.error);
            configure(parsed.settings);
            return {{"settings", settings_json(parsed.settings)}};
        });
    });
}

}  // namespace vd::ads
