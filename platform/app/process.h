#pragma once
// Starting the process: the services, the registries and the class defaults. Tests call
// start_process() again to get a new process inside one test binary.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace vd {

struct ProcessOptions {
    std::optional<std::uint64_t> seed;  // none: seeded afresh
    std::int64_t clock_start = 1'700'000'000;  // the virtual clock's start, Unix seconds
    bool real_clock = false;                   // the system clock (windowed play)
    std::string content;                       // empty: the built-in content folder
};

// The platform's own component types and systems (physics, navigation), registered and
// installed into each new world.
void set_platform_registration(std::function<void()> register_platform);
// Game code hands in the registration of its components and class resets.
void set_game_registration(std::function<void()> register_game);

// A fresh world, clock, seed, resources and class defaults; every component type registered.
void start_process(const ProcessOptions& options = {});
// The end of the process: the world and its services go (the sound device is closed), and the
// services' own threads are stopped and joined.
void set_process_shutdown(std::function<void()> shutdown);
void stop_process();

}  // namespace vd
