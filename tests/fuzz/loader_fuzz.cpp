// Fuzz target for the scene and template loader: any bytes must give a tree or one message,
// never a crash, a hang or a leak. Built as a libFuzzer target in the `fuzz` preset; the test
// suite replays the corpus through it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/game.h"
#include "platform/app/process.h"
#include "platform/scene/loader.h"
#include "platform/scene/resources.h"
#include "platform/scene/world.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        game::install();
        vd::start_process();
        return true;
    }();
    (void)ready;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const vd::TemplateLookup templates = [](const std::string& name, std::string& error) {
        auto p = vd::resources().template_(name);
        if (!p) error = vd::resources().last_error();
        return p;
    };
    for (const char* kind : {"scene", "template"}) {
        vd::LoadResult r = vd::parse_prefab(text, "fuzz.json", kind, templates);
        if (r.prefab == nullptr && r.error.empty()) __builtin_trap();  // a refusal must say why
        if (r.prefab && std::string_view(kind) == "template") {
            // Whatever loads must also clone and go away cleanly.
            vd::world().destroy(vd::world().instantiate(*r.prefab));
            vd::world().flush_destroys();
        }
    }
    return 0;
}
