#include "platform/platform.h"

#include "platform/app/process.h"
#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/nav/components.h"
#include "platform/physics/components.h"
#include "platform/render/components.h"

namespace vd {

void install_platform() {
    set_platform_registration([] {
        audio::register_components();
        render::register_components();
        physics::register_components();
        physics::install_system();
        input::register_components();
        input::reset();
        nav::register_components();
        nav::install_system();
    });
    nav::install_console();
    input::install_console();
    physics::install_console();
}

}  // namespace vd
