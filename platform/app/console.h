#pragma once
// The automation console: one command a line in, one line of JSON per answer out, so that a
// test, a tester or a bot can drive and inspect the game. "#" starts a comment. With a fixed
// --seed and the virtual clock the same script plays the same game; run() notes each command in
// a recorded run's journal (journal.h).
//
//   frames N         run N frames                  get PATH       an object by scene path
//   clock +S | =T    move the virtual clock         children PATH  its direct children by name
//   scene            the current scene's name       load NAME      request a scene load
//   place PATH X Y Z a teleport          quit           stop reading
// Later services add their own commands with add(). A number out of its range is refused with
// an answer that states the range.
#include <functional>
#include <istream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vd {

class Console {
public:
    // A handler gets the rest of the line after the command word, trimmed.
    using Handler = std::function<nlohmann::json(std::string_view args)>;

    Console();
    void add(std::string name, Handler handler);

    // The answer to one line, or nothing for a blank line or a comment.
    std::optional<nlohmann::json> execute(std::string_view line);
    // Reads commands until the end or `quit`; prints each answer on its own line.
    void run(std::istream& in);
    // Executes one line and prints its answer, as run() does (a replay's commands).
    void run_line(std::string_view line);
    bool quit_requested() const { return quit_; }

private:
    std::map<std::string, Handler, std::less<>> commands_;
    bool quit_ = false;
};

// The values a number argument may take, both ends included. A handler names the range in its
// answer when it refuses a number.
struct NumberRange {
    double min = -1e30, max = 1e30;  // a float's range, with room to spare
};

// Helpers for handlers.
std::vector<std::string> split_words(std::string_view text);
nlohmann::json error_answer(std::string message);
// One word as a number in range ("+" allowed in front); false for anything else, NaN and
// infinities included.
bool parse_number(std::string_view word, NumberRange range, double& out);
// Parses the last `count` words of args as numbers in range and returns the text before them (a
// scene path that may contain spaces). Empty optional on a malformed line or a number out of range.
std::optional<std::string> split_numbers(std::string_view args, std::size_t count, std::vector<float>& numbers,
                                         NumberRange range = {});

// The console commands that every process has; game code adds its own.
Console& console();
void reset_console();
// Registers the hooks other services use to add commands to a new console.
void add_console_setup(std::function<void(Console&)> setup);

}  // namespace vd
