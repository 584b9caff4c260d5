/*
 * Drives and inspects the game through text commands, answering each with one line of JSON on
 * stdout. A line passes from run() through run_line() to execute(), which splits off the first
 * word and gives the rest to the handler stored under it. The constructor registers the built-in
 * commands and then runs the setups, through which other code adds its own. The console is built
 * on the first call to console(), so a setup has to be added before that to take part.
 * reset_console() drops the console but keeps the setups for the next one.
 */
#include "platform/app/console.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/app/frame.h"
#include "platform/app/journal.h"
#include "platform/core/clock.h"
#include "platform/scene/fields_json.h"
#include "platform/scene/world.h"

namespace vd {
namespace {

using json = nlohmann::json;

// The result is a view into the caller's text, valid only as long as that text. Dropping '\r' lets
// lines with Windows endings work.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// `frames N` at most: about 19 days of game time, minutes of a machine's.
constexpr double kMaxFrames = 1e8;
// `place`: a hundred times the maze's size. Farther out a float position is too coarse for the
// physics (a hundredth of a unit at 100,000).
constexpr NumberRange kPlaceRange{-100'000, 100'000};

json object_answer(Object o) {
    if (!o) return {{"found", false}};
    json components = json::array();
    for (std::size_t i = 0; i < o.component_count(); ++i) {
        Component* c = o.component(i);
        json entry = {{"type", c->type()}, {"enabled", c->enabled()}};
        json f = fields_to_json(*c);
        // Components without fields get no "fields" key at all, rather than an empty object.
        if (!f.empty()) entry["fields"] = std::move(f);
        components.push_back(std::move(entry));
    }
    return {{"found", true},
            {"name", o.name()},
            {"path", path_of(o)},
            {"active", o.active_self()},
            {"active_in_scene", o.active_in_scene()},
            {"position", to_json(o.position())},
            {"euler", to_json(o.euler_angles())},
            {"parent", o.parent() ? json(o.parent().name()) : json()},
            {"child_count", o.child_count()},
            {"components", std::move(components)}};
}

// Groups children by name in order of first appearance, with index mapping a name to its slot in
// the array. Children Wall, Lamp, Wall give Wall with count 2, then Lamp with count 1, while the
// outer count stays 3.
json children_answer(Object o) {
    if (!o) return {{"found", false}};
    json names = json::array();
    std::map<std::string, std::size_t> index;
    for (std::size_t i = 0; i < o.child_count(); ++i) {
        const std::string& name = o.child(i).name();
        // names.size() is the slot the next push_back fills, so a fresh name is indexed just
        // before its entry is added.
        auto [it, fresh] = index.emplace(name, names.size());
        if (fresh)
            names.push_back({{"name", name}, {"count", 1}});
        else
            names[it->second]["count"] = names[it->second]["count"].get<int>() + 1;
    }
    return {{"found", true}, {"count", o.child_count()}, {"children", std::move(names)}};
}

// A function-local static is built on first call, so setups can be added even during static
// initialization.
std::vector<std::function<void(Console&)>>& setups() {
    static std::vector<std::function<void(Console&)>> s;
    return s;
}

}  // namespace

// Runs of blanks count as one separator and there is no quoting: "a  b " gives "a" and "b". At
// trailing blanks j equals i, and nothing is added.
std::vector<std::string> split_words(std::string_view text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        std::size_t j = i;
        while (j < text.size() && text[j] != ' ' && text[j] != '\t') ++j;
        if (j > i) words.emplace_back(text.substr(i, j - i));
        i = j;
    }
    return words;
}

json error_answer(std::string message) { return {{"error", std::move(message)}}; }

bool parse_number(std::string_view s, NumberRange range, double& out) {
    if (s.empty()) return false;
    // std::from_chars refuses a leading '+', so one is removed first.
    if (s.front() == '+') s.remove_prefix(1);
    // The whole text must be used up, so "12x" is refused. out may be changed even when the result
    // is false: "12x" leaves 12 in it.
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // NaN fails both comparisons.
    return ec == std::errc() && ptr == s.data() + s.size() && out >= range.min && out <= range.max;
}

// Takes the numbers from the right end, because a path may itself contain blanks: "Big Door 1 2 3"
// with count 3 reads 3, then 2, then 1, and returns "Big Door". On failure, numbers may be partly
// filled.
std::optional<std::string> split_numbers(std::string_view args, std::size_t count, std::vector<float>& numbers,
                                         NumberRange range) {
    numbers.assign(count, 0);
    std::string_view rest = trim(args);
    for (std::size_t k = count; k-- > 0;) {
        const auto space = rest.find_last_of(" \t");
        // No blank left means a single word remains, which would have to be both path and number.
        if (space == std::string_view::npos) return std::nullopt;
        double value;
        if (!parse_number(rest.substr(space + 1), range, value)) return std::nullopt;
        numbers[k] = float(value);
        rest = trim(rest.substr(0, space));
    }
    if (rest.empty()) return std::nullopt;
    return std::string(rest);
}

Console::Console() {
    add("frames", [](std::string_view args) -> json {
        double n;
        // The parse comes first, since n is unset if it fails. Exponents are accepted: "1e3" is
        // 1000 frames, while "1.5" is refused as not whole.
        if (!parse_number(args, {0, kMaxFrames}, n) || n != std::floor(n))
            return error_answer(fmt::format("usage: frames N (a whole number from 0 to {})", kMaxFrames));
        for (long i = 0; i < long(n); ++i) run_frame();
        return {{"frames", long(n)}, {"frame", world().frame()}, {"scene", world().scene_name()}};
    });
    add("clock", [](std::string_view args) -> json {
        VirtualClock* c = virtual_clock();
        if (!c) return error_answer("the clock is the system clock and cannot be moved");
        double value;
        // The first character picks the kind of move and the rest is the number: "+90" adds 90
        // seconds, "=90" sets the clock to Unix second 90. The size check guards args[0], and
        // value is read only once parsed. A move the clock itself refuses ends in the same usage
        // answer.
        const bool moved = args.size() >= 2 && parse_number(args.substr(1), {}, value) &&
                           ((args[0] == '+' && c->add_seconds(value)) || (args[0] == '=' && c->set_seconds(value)));
        if (!moved)
            return error_answer(fmt::format("usage: clock +SECONDS | clock =UNIX (the clock stays within Unix "
                                            "seconds {} to {}, the years 1 to 9999)",
                                            VirtualClock::kEarliest, VirtualClock::kLatest));
        return {{"unix", c->unix_seconds()}, {"seconds", c->seconds()}};
    });
    add("scene", [](std::string_view) -> json {
        return {{"scene", world().scene_name()}, {"frame", world().frame()}};
    });
    add("load", [](std::string_view args) -> json {
        if (args.empty()) return error_answer("usage: load NAME");
        if (!world().request_load(std::string(args))) return error_answer(fmt::format("no scene \"{}\"", args));
        return {{"load", std::string(args)}};
    });
    add("get", [](std::string_view args) -> json {
        if (args.empty()) return error_answer("usage: get PATH");
        return object_answer(world().find(args));
    });
    add("children", [](std::string_view args) -> json {
        if (args.empty()) return error_answer("usage: children PATH");
        return children_answer(world().find(args));
    });
    add("place", [](std::string_view args) -> json {
        std::vector<float> v;
        // The range is checked on the double, before it is narrowed to float.
        auto path = split_numbers(args, 3, v, kPlaceRange);
        if (!path)
            return error_answer(
                fmt::format("usage: place PATH X Y Z (each from {} to {})", kPlaceRange.min, kPlaceRange.max));
        Object o = world().find(*path);
        if (!o) return {{"found", false}};
        o.set_position({v[0], v[1], v[2]});  // a teleport: bodies and agents on it follow
        return object_answer(o);
    });
    add("quit", [this](std::string_view) -> json {
        quit_ = true;
        return {{"quit", true}};
    });
    // Run last, so a setup that adds a built-in name replaces the built-in command.
    for (auto& setup : setups()) setup(*this);
}

void Console::add(std::string name, Handler handler) { commands_[std::move(name)] = std::move(handler); }

// No answer (nullopt) is for blank lines and '#' comments; an unknown command does get an answer,
// an error. " place  Door 1 2 3 " gives the word "place" and the arguments "Door 1 2 3".
std::optional<json> Console::execute(std::string_view line) {
    line = trim(line);
    if (line.empty() || line.front() == '#') return std::nullopt;
    const auto space = line.find_first_of(" \t");
    // Without a blank, space is npos and substr takes the whole line as the word.
    const std::string_view word = line.substr(0, space);
    const std::string_view args = space == std::string_view::npos ? std::string_view() : trim(line.substr(space));
    auto it = commands_.find(word);
    if (it == commands_.end()) return error_answer(fmt::format("unknown command \"{}\"", word));
    return it->second(args);
}

void Console::run(std::istream& in) {
    std::string line;
    // The game may quit too (the menu's Exit): stop reading then.
    while (!quit_ && !vd::quit_requested() && std::getline(in, line)) {
        // Noted before it runs, so the journal has the command ahead of anything the command
        // itself causes. Lines that execute() would skip are left out.
        if (const std::string_view command = trim(line); !command.empty() && command.front() != '#')
            journal::note({{"console", std::string(command)}});
        run_line(line);
    }
}

void Console::run_line(std::string_view line) {
    if (auto answer = execute(line)) {
        // By default dump() throws on text that is not valid UTF-8; the replace handler
        // substitutes such bytes, so an odd object name cannot end the session. The indent of -1
        // keeps the answer on one line.
        std::fputs(answer->dump(-1, ' ', false, json::error_handler_t::replace).c_str(), stdout);
        std::fputc('\n', stdout);
        // Flushed at once, so a program reading through a pipe gets each answer before sending its
        // next command.
        std::fflush(stdout);
    }
}

namespace {
std::unique_ptr<Console>& current() {
    static std::unique_ptr<Console> c;
    return c;
}
}  // namespace

Console& console() {
    if (!current()) current() = std::make_unique<Console>();
    return *current();
}

// Any reference obtained from console() is dead after this. The next call builds a new console,
// with its quit flag and commands starting afresh.
void reset_console() { current().reset(); }
void add_console_setup(std::function<void(Console&)> setup) { setups().push_back(std::move(setup)); }

}  // namespace vd
