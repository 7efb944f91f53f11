// Tests engine/tilemap/CameraFollow.h: the offset taken once, the lerp of the position and the
// shorter-way slerp of the tilt per frame, and what stops it.
#include <gtest/gtest.h>

#include "engine/tilemap/CameraFollow.h"
#include "tests/engine/tilemap/TilemapFixture.h"

namespace tilemaptest {
namespace {

using engine::GameObject;
using engine::Vec3;
using engine::tilemap::CameraFollow;

TEST(CameraFollowMathTest, SlerpTurnsTheShorterWayAndStopsAtTheTarget) {
    struct Case {
        float from, to, t, want;
    };
    const Case cases[] = {
        {0, 45, 0.5f, 22.5f},   {0, -45, 0.25f, -11.25f}, {170, -170, 0.5f, 180},
        {-170, 170, 0.5f, 180}, {350, 10, 0.5f, 0},       {0, 90, 3, 90},  // t clamps to 1
        {30, 30, 0.7f, 30},     {45, 0, 0, 45},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(CameraFollow::slerpAngle(c.from, c.to, c.t), c.want, 1e-4)
            << c.from << " -> " << c.to << " by " << c.t;
}

TEST_F(TilemapTest, FollowerTrailsItsTargetByLerpAndTiltsBySlerpEachFrame) {
    auto* target = GameObject::create("Target");
    target->transform().setPosition({2, 3, 0});
    auto* cam = makeCamera();
    cam->transform().setPosition({2, 1, -10});
    auto* follow = cam->gameObject().addComponent<CameraFollow>();
    follow->setTarget(target);
    follow->setTilt(45);
    follow->setRotationRate(3);
    frame(0.1f);
    EXPECT_EQ(follow->offset(), (Vec3{0, 2, 10}));  // taken from where both stood
    EXPECT_EQ(cam->transform().position(), (Vec3{2, 1, -10}));
    EXPECT_NEAR(cam->transform().rotationZ(), 45 * 0.3f, 1e-4);

    target->transform().setPosition({2, 13, 0});
    frame(0.1f);  // half way: t = 0.1 x 5
    EXPECT_NEAR(cam->transform().position().y, 6, 1e-4);
    EXPECT_NEAR(cam->transform().position().z, -10, 1e-4);
    EXPECT_EQ(follow->offset(), (Vec3{0, 2, 10})) << "never taken again";

    // Paused game: no frame time, no movement.
    engine_.time().setTimeScale(0);
    frame(0.1f);
    EXPECT_NEAR(cam->transform().position().y, 6, 1e-4);
    engine_.time().setTimeScale(1);
    for (int i = 0; i < 300; ++i) frame();
    EXPECT_NEAR(cam->transform().position().y, 11, 1e-3);
    EXPECT_NEAR(cam->transform().rotationZ(), 45, 1e-3);

    // A target that is gone leaves the follower where it is.
    engine::destroy(target);
    frame(0.1f);
    frame(0.1f);
    EXPECT_NEAR(cam->transform().position().y, 11, 1e-3);
}

}  // namespace
}  // namespace tilemaptest
