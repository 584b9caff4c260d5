#include <gtest/gtest.h>

#include "platform/math/rotation.h"

namespace vd {
namespace {

void expect_near(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

TEST(Euler, the_three_checks_of_the_convention_hold) {
    // A quarter turn about y turns forward into right.
    expect_near(from_euler({0, 90, 0}) * kForward, {1, 0, 0});
    // A pitch of 40 looks 40 degrees down.
    const Vec3 look = from_euler({40, 0, 0}) * kForward;
    EXPECT_NEAR(look.y, -std::sin(glm::radians(40.0f)), 1e-5f);
    EXPECT_NEAR(look.z, std::cos(glm::radians(40.0f)), 1e-5f);
    // The quaternion (x 0, y 1, z 0, w 1), normalised, reads back as (0, 90, 0).
    expect_near(to_euler(glm::normalize(Quat(1, 0, 1, 0))), {0, 90, 0});
}

TEST(Euler, rotations_read_back_as_the_same_rotation_in_0_to_360) {
    const Vec3 cases[] = {{0, 0, 0},      {10, 20, 30},   {-70, 270, 90}, {180, 270, 200},
                          {0, 70, -10},   {-80, 0, 0},    {359, 1, 358},  {89.9f, 45, 0}};
    for (const Vec3& c : cases) {
        const Quat q = from_euler(c);
        const Vec3 back = to_euler(q);
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.0f);
            EXPECT_LT(back[i], 360.0f);
        }
        // Angles may differ (pitch above 90 flips yaw and roll) but the rotation must not.
        const Quat again = from_euler(back);
        EXPECT_NEAR(std::abs(glm::dot(q, again)), 1.0f, 1e-4f) << c.x << " " << c.y << " " << c.z;
    }
    expect_near(to_euler(from_euler({-70, 270, 90})), {290, 270, 90}, 1e-3f);
}

TEST(Euler, wrap_brings_angles_into_0_to_360) {
    EXPECT_FLOAT_EQ(wrap_degrees(-180), 180);
    EXPECT_FLOAT_EQ(wrap_degrees(720), 0);
    EXPECT_FLOAT_EQ(wrap_degrees(-1e-9f), 0);
    EXPECT_FALSE(std::signbit(wrap_degrees(-0.0f)));
}

TEST(Vectors, normalising_a_tiny_vector_gives_zero) {
    expect_near(normalized({0, 0, 0.000009f}), {0, 0, 0});
    expect_near(normalized({0, 0, 0.00002f}), {0, 0, 1});
    expect_near(normalized({3, 0, 4}), {0.6f, 0, 0.8f});
}

}  // namespace
}  // namespace vd
