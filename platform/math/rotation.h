#pragma once
// Rotations from Euler angles and back.
//
// Angles are degrees (x, y, z). A rotation is R = Ry(y) · Rx(x) · Rz(z) with the ordinary
// rotation matrices: roll about z first, then pitch about x, then yaw about y. So (0, 90, 0)
// turns forward into right, and a pitch of +40 looks 40° down. Angles read back lie in [0, 360).
#include "platform/math/vec.h"

namespace vd {

Quat from_euler(Vec3 degrees);
Vec3 to_euler(Quat rotation);
// An angle in degrees brought into [0, 360).
float wrap_degrees(float degrees);

}  // namespace vd
