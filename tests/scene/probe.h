/*
 * Records the lifecycle hooks the engine calls, as "tag.hook" strings in one shared list, so that
 * a test can compare their exact order. A test calls start_test_process first, which registers
 * Probe and leaves the list empty, then adds probes to objects, steps frames and reads journal().
 */
#pragma once
// A test component that records its lifecycle calls.
#include <string>
#include <vector>

#include "platform/app/process.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"

namespace vd::test {

// The static inside an inline function is one object for the whole program, and it outlives a
// restart of the process.
inline std::vector<std::string>& journal() {
    static std::vector<std::string> j;
    return j;
}

class Probe : public Behaviour<Probe> {
public:
    static constexpr const char* kType = "Probe";
    std::string tag = "probe";
    std::int32_t number = 0;
    float speed = 1.5f;
    bool flag = false;
    Vec3 offset{0};
    Color tint;
    Object target;
    TemplateRef spawn;
    std::vector<std::string> options;
    std::int64_t stamp = 0;
    Vec2 range{0, 1};
    int updates = 0;

    void fields(Fields& f) override {
        f.field("tag", tag);
        f.field("number", number);
        f.field("speed", speed);
        f.field("flag", flag);
        f.field("offset", offset);
        f.field("tint", tint);
        f.field("target", target);
        f.field("spawn", spawn);
        f.field("options", options);
        f.field("stamp", stamp);
        f.field("range", range);
    }
    bool frame_steps() const override { return true; }
    // The tag is read when the hook runs. Adding a probe to an active object enables it at once,
    // so a tag set after add() still logs "probe.enable".
    void on_enable() override { journal().push_back(tag + ".enable"); }
    void start() override { journal().push_back(tag + ".start"); }
    void update() override {
        ++updates;
        journal().push_back(tag + ".update");
    }
    void on_disable() override { journal().push_back(tag + ".disable"); }
    void on_destroy() override { journal().push_back(tag + ".destroy"); }
};

// A fresh process with the probe registered, reading content from the test's own folder.
inline void start_test_process(const std::string& content = VD_TESTS_DIR "/content") {
    set_game_registration([] { register_component<Probe>(); });
    ProcessOptions options;
    options.seed = 1;
    options.content = content;
    start_process(options);
    // Cleared last, so anything logged while the previous world was replaced is dropped.
    journal().clear();
}

}  // namespace vd::test
