/*
 * Holds the current key and pad bindings and carries out one rebind at a time. begin_rebind()
 * stores the waiting command, and the next rebind() consumes it and records the outcome for
 * last_rebind().
 */
#include "platform/window/bindings.h"

#include <algorithm>

namespace vd::window {
namespace {

std::optional<Waiting>& waiting() {
    static std::optional<Waiting> w;
    return w;
}

RebindResult& last() {
    static RebindResult r;
    return r;
}

}  // namespace

// A name's place in each list is its Command's value: take is 5, so it gets E and a.
Bindings defaults() {
    Bindings b;
    b.keys = {"W", "S", "A", "D", "Left Shift", "E", "F", "Escape", ""};
    b.pad = {"", "", "", "", "", "a", "x", "start", "b"};
    return b;
}

Bindings& bindings() {
    static Bindings b = defaults();
    return b;
}

void begin_rebind(Command command, bool pad) {
    waiting() = Waiting{command, pad};
    last() = {};
}

std::optional<Waiting> rebinding() { return waiting(); }

void cancel_rebind() { waiting().reset(); }

RebindResult rebind(const std::string& name) {
    RebindResult r;
    // With nothing waiting, the result is none and last_rebind() keeps its earlier answer.
    if (!waiting()) return r;
    const Waiting w = *waiting();
    // The wait ends whatever the outcome, so after a refusal begin_rebind() must be called again.
    waiting().reset();
    r.command = w.command;
    r.pad = w.pad;
    r.name = name;
    if (name.empty() || name == (w.pad ? "back" : "Escape")) {
        r.outcome = Rebound::cancelled;
        return last() = r;
    }
    auto& list = w.pad ? bindings().pad : bindings().keys;
    const bool fixed = !w.pad && std::find(std::begin(kFixedKeys), std::end(kFixedKeys), name) != std::end(kFixedKeys);
    for (int c = 0; c < kCommands; ++c)
        if (list[std::size_t(c)] == name && Command(c) != w.command) r.holder = Command(c);
    if (fixed || r.holder) {
        r.outcome = Rebound::taken;
        return last() = r;
    }
    list[std::size_t(w.command)] = name;
    r.outcome = Rebound::done;
    return last() = r;
}

const RebindResult& last_rebind() { return last(); }

}  // namespace vd::window
