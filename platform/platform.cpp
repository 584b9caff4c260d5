/*
 * Connects the platform's services to the process, mostly by handing over callbacks to be run
 * later. The registration callback registers component types, installs systems and clears state
 * left in the services. The shutdown callback resets ads and Android once more. Console commands
 * are installed directly, outside the callbacks.
 */
#include "platform/platform.h"

#include "platform/app/process.h"
#include "platform/ads/ads.h"
#include "platform/android/android.h"
#include "platform/audio/audio.h"
#include "platform/audio/system.h"
#include "platform/input/input.h"
#include "platform/nav/components.h"
#include "platform/overlay/overlay.h"
#include "platform/ui/captions.h"
#include "platform/ui/touch.h"
#include "platform/ui/ui.h"
#include "platform/app/frame.h"
#include "platform/physics/components.h"
#include "platform/render/components.h"

namespace vd {

void install_platform() {
    set_platform_registration([] {
        audio::register_components();
        audio::install_system();
        render::register_components();
        physics::register_components();
        physics::install_system();
        input::register_components();
        // Input, ads and Android hold state outside the scene's components, so registering types
        // alone would carry it into the next process.
        input::reset();
        nav::register_components();
        nav::install_system();
        ui::register_components();
        ui::register_caption_components();
        ads::reset();
        android::reset();
        overlay::install_system();
        clear_quit();
    });
    ads::install_console();
    set_process_shutdown([] {
        ads::reset();
        android::reset();
    });
    // Phase 1 of the frame: input events and the taps they make on the on-screen interface.
    set_frame_hooks({.input = [] { ui::deliver_input(); }, .render = {}});
    nav::install_console();
    input::install_console();
    physics::install_console();
}

}  // namespace vd
