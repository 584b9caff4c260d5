/*
 * Registers the interface's component types and adds the two console commands that tap it. Both
 * commands end in tap_answer(), which routes the tap at once through tap() and adds the outcome to
 * what the command has already put in its answer.
 */
#include "platform/ui/ui.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <string>

#include "platform/app/console.h"
#include "platform/scene/fields_json.h"
#include "platform/scene/registry.h"
#include "platform/scene/world.h"
#include "platform/ui/controls.h"
#include "platform/ui/graphics.h"
#include "platform/ui/layout.h"
#include "platform/ui/touch.h"

namespace vd::ui {

namespace {

using json = nlohmann::json;

json point_json(Vec2 p) { return json::array({p.x, p.y}); }

json tap_answer(json answer, Vec2 point) {
    const TapResult result = tap(point);
    answer["receiver"] = path_or_null(result.receiver);
    answer["handled"] = result.handled;
    return answer;
}


void add_commands(Console& console) {
    console.add("tap", [](std::string_view args) -> json {
        if (args.empty()) return error_answer("usage: tap PATH");
        const Object element = world().find(args);
        if (!element) return {{"found", false}};
        const auto center = center_of(element);
        // The tap goes to a point, not to the element itself: if something that takes touches
        // covers the centre, that is the receiver reported.
        if (!center) return error_answer(fmt::format("\"{}\" has no Rect below a Canvas", args));
        return tap_answer({{"tapped", std::string(args)}, {"point", point_json(*center)}}, *center);
    });
    console.add("tap_at", [](std::string_view args) -> json {
        // A point of the reference canvas, its edges included.
        std::vector<float> v;
        // The range passed along is X's, so Y's lower maximum needs its own test. It comes second
        // because v[1] may be read only once the parse has succeeded.
        if (split_numbers(std::string("tap_at ") + std::string(args), 2, v, {0, 1920}) != "tap_at" || v[1] > 1080)
            return error_answer("usage: tap_at X Y (canvas units, X from 0 to 1920, Y from 0 to 1080)");
        const Vec2 point(v[0], v[1]);
        return tap_answer({{"tapped_at", point_json(point)}}, point);
    });
}

}  // namespace

void register_components() {
    register_component<Canvas>();
    register_component<Rect>();
    register_component<Text>();
    register_component<Image>();
    register_component<RawImage>();
    register_component<Button>();
    register_component<Dropdown>();
    register_component<Slider>();
    // Without this reset, queued events and slider grabs would carry over into the next process.
    register_class_reset("ui.queued_taps", clear_queued_taps);
    // Console setups are kept for the life of the program, not per process.
    [[maybe_unused]] static const bool commands_added = (add_console_setup(add_commands), true);
}

}  // namespace vd::ui
