#include "objectives/fondu_script.h"

#include "platform/core/clock.h"
#include "platform/scene/world.h"
#include "platform/ui/graphics.h"

namespace game {

void FonduScript::update() {
    if (!fondu) return;
    auto* image = object().get<vd::ui::Image>();
    auto black = [&](float alpha) {
        if (image) image->color = {0, 0, 0, alpha};
    };
    if (count < 110 && !p2) {
        black(count / 100);
        count += 1;
    } else if (count >= 110 && !p2) {
        // The whole game holds still here: nothing moves, draws or reads the screen.
        vd::clock().block(2000);
        p2 = true;
    }
    if (count > -1 && p2) {
        black(count / 100);
        count -= 1;
    }
    if (count == 0 && p2) {
        count = 0;
        fondu = false;
        p2 = false;
    }
}

}  // namespace game
