/*
 * Plays a shot as a run of frames: the first releases the bullet, five in all keep the flame and
 * lights on while the weapon tilts, and the sixth puts everything back. A request made meanwhile
 * adds no second bullet, because that last frame clears shoot.
 */
#include "objectives/shoot.h"

#include "platform/math/rotation.h"
#include "platform/physics/components.h"
#include "platform/render/components.h"
#include "platform/scene/resources.h"
#include "platform/scene/world.h"

namespace game {
namespace {

void switch_lights(vd::Object weapon, bool on) {
    if (auto* light = weapon.get<vd::render::Light>()) light->set_enabled(on);
    if (auto* torch = weapon.get<vd::render::TorchLight>()) torch->set_enabled(on);
}

}  // namespace

void Shoot::start() {
    shared.player = vd::world().find("RigidBodyFPSController");
    shared.visor = vd::world().find("RigidBodyFPSController/Visor");
}

void Shoot::update() {
    if (!shoot && count == 0) return;
    const vd::Object weapon = object();
    if (shoot && count <= 4) {
        shared.flam = vd::world().find("RigidBodyFPSController/Weapon/flam");
        if (count == 0) {
            if (auto bullet = vd::resources().template_("Bullet")) {
                const vd::Object clone =
                    vd::world().instantiate(*bullet, shared.visor.position(), vd::from_euler({0, 90, 0}));
                if (auto* body = clone.get<vd::physics::RigidBody>())
                    body->set_velocity(shared.player.forward() * 30.0f);
            }
        }
        // The angle goes from -10 at count 0 to -18 at count 4.
        weapon.set_local_euler_angles({0, 70, float(-10 - 2 * count)});
        shared.flam.set_active(true);
        switch_lights(weapon, true);
        ++count;
        return;
    }
    // Reached at count 5, or sooner if shoot is cleared in mid-shot, so a shot cut short is put
    // back too.
    weapon.set_local_euler_angles({0, 70, 0});
    switch_lights(weapon, false);
    shared.flam.set_active(false);
    count = 0;
    shoot = false;
}

}  // namespace game
