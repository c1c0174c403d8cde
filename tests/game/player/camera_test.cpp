/*
 * Checks how a camera rig follows one target, shakes, and frames several players at once. The
 * tests move plain objects, tick the world and compare positions with values worked out by hand.
 * In the shared camera, MultiplayerCam turns the player list into a target point, the rig follows
 * that point, and the walls are placed where the screen edges meet the floor. The fixtures build
 * their rigs in code, while the last two tests take theirs from templates.
 */
#include <cmath>

#include "player_fixture.h"

namespace player_test {
namespace {

// A rig with the camera as its child and a bare object as target. Following moves the rig and
// shaking moves the child's view offset, so the two can be checked apart.
class FollowCamera : public PlayerWorld {
protected:
    void SetUp() override {
        engine::GameObject& rig = world.createObject("PlayerCamera");
        camera = rig.addComponent<PrTopDownCamera>();
        engine::GameObject& eye = world.createObject("Camera");
        eye.transform().setParent(&rig.transform(), false);
        view = eye.addComponent<engine::Camera>();
        target = &world.createObject("Target").transform();
        camera->TargetToFollow = target;
        // Gives the components their first frame, so the tests start from a rig that is already
        // running.
        world.tick(kDt);
    }
    engine::Vector3 rigPosition() const { return camera->transform().position(); }

    PrTopDownCamera* camera = nullptr;
    engine::Camera* view = nullptr;
    engine::Transform* target = nullptr;
};

// The fraction is FollowSpeed times dt, held at 1. A speed of 10 with 0.05 s gives 0.5, so the rig
// goes from the origin to (5, 0, -10) on its way to (10, 0, -20). A speed of 100 with 0.02 s gives
// 2, which must stop at the target and not overshoot.
TEST_F(FollowCamera, TheRigClosesItsFollowFractionOfTheDistanceEachFrame) {
    struct Case {
        float followSpeed;
        float dt;
        float fraction;
    };
    // A factor of 1 or more snaps onto the target in one frame.
    const Case cases[] = {{1, 0.02f, 0.02f}, {10, 0.05f, 0.5f}, {50, 0.02f, 1}, {100, 0.02f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "FollowSpeed " << c.followSpeed << " dt " << c.dt);
        // Back to the origin for each row, so the rig's position reads directly as the fraction
        // covered.
        camera->transform().setPosition({0, 0, 0});
        target->setPosition({10, 0, -20});
        camera->FollowSpeed = c.followSpeed;
        world.tick(c.dt);
        EXPECT_NEAR(rigPosition().x, 10 * c.fraction, 1e-4f);
        EXPECT_NEAR(rigPosition().z, -20 * c.fraction, 1e-4f);
    }
}

TEST_F(FollowCamera, WithoutATargetTheRigStays) {
    camera->TargetToFollow = nullptr;
    camera->transform().setPosition({3, 4, 5});
    world.tick(kDt);
    EXPECT_EQ(rigPosition(), (engine::Vector3{3, 4, 5}));
}

TEST_F(FollowCamera, AShakeIsRecordedAndShownOnTheViewWhileTheRigFollows) {
    constexpr int kFrames = 25;  // the shake's length
    const float duration = kFrames * kDt;
    camera->FollowSpeed = 100;  // the rig sits on the target
    for (const bool explosion : {false, true}) {
        SCOPED_TRACE(explosion ? "explosion" : "shake");
        target->setPosition({2, 0, 2});
        world.tick(kDt);
        if (explosion) camera->ExplosionShake(4, duration);
        else camera->Shake(4, duration);

        // Upper bound for the view offset: the shake factor 4 times the metres per unit of factor.
        const float amplitude = 4 * PrTopDownCamera::kShakeMetres;
        float early = 0;  // the first third of the shake
        float late = 0;   // the last third
        // Stops one frame short of the shake's end. With 25 frames the early part is frames 0 to 7
        // and the late part 16 to 23, eight each, so comparing the two sums compares their average
        // strength.
        for (int frame = 0; frame < kFrames - 1; ++frame) {
            // The target moves one unit per frame and the rig must land on it exactly, which fails
            // if the shake leaks into the rig's position.
            target->setPosition({2.0f + frame, 0, 2});
            world.tick(kDt);
            EXPECT_EQ(rigPosition(), target->position());
            const float offset = view->viewOffset.magnitude();
            EXPECT_LE(offset, amplitude + 1e-5f);
            if (frame < kFrames / 3) early += offset;
            if (frame >= 2 * kFrames / 3) late += offset;
        }
        EXPECT_GT(early, 0);
        EXPECT_LT(late, early);
        // 24 frames have passed, so two more go beyond the 25th and the offset must be back to
        // exactly zero.
        run(2);
        EXPECT_EQ(view->viewOffset, engine::Vector3::zero());
        // The rig keeps the request as it was made.
        EXPECT_TRUE(explosion ? camera->isExpShaking : camera->isShaking);
        EXPECT_EQ(explosion ? camera->shakeExpFactor : camera->shakeFactor, 4);
        // The timer field still holds the full duration after the shake is over, so it can't be
        // used to tell how much time is left.
        EXPECT_EQ(explosion ? camera->actualExpShakeTimer : camera->actualShakeTimer, duration);
        EXPECT_EQ(camera->randomShakePos, engine::Vector3::zero());
    }
}

TEST_F(FollowCamera, ShakingTakesNoneOfTheWorldsRandomNumbers) {
    // A copy of the generator in its present state. If a shake drew from the world's generator,
    // the two sequences would part and the comparison below would fail.
    engine::Random untouched = world.random();
    camera->Shake(3, 0.5f);
    camera->ExplosionShake(5, 1);
    run(30);
    // Makes sure a shake is still running after 30 frames; without one the test would prove
    // nothing.
    ASSERT_NE(view->viewOffset, engine::Vector3::zero());
    for (int i = 0; i < 5; ++i) EXPECT_EQ(world.random().range(0, 1 << 30), untouched.range(0, 1 << 30));
}

// The shared camera: a rig with its camera child looking down, over a floor.
class SharedCamera : public PlayerWorld {
protected:
    // The rig is turned by 45 degrees and its camera looks down at 55. There is no tick here, so a
    // test can call MultiplayerCam before the first frame and see its result alone.
    void SetUp() override {
        engine::GameObject& rig = world.createObject("MutiplayerCamera");
        rig.transform().setRotation(engine::Quaternion::euler(0, 45, 0));
        cam = rig.addComponent<PrTopDownMutiplayerCam>();
        engine::GameObject& eye = world.createObject("Camera");
        eye.transform().setParent(&rig.transform(), false);
        eye.transform().setLocalPosition({0, 14, -10});
        eye.transform().setLocalRotation(engine::Quaternion::euler(55, 0, 0));
        eye.addComponent<engine::Camera>();
        // The order left, right, bottom, top is a rule: cameraBounds and the expected viewport
        // points use the same indices.
        for (const char* name : {"WallLeft", "WallRight", "WallBottom", "WallTop"}) {
            engine::GameObject& wall = world.createObject(name);
            wall.setLayer(2);
            cam->walls.emplace_back(&wall.transform());
        }
        // Four different margins, for left, right, bottom and top in that order, so that mixing up
        // two edges would show.
        cam->camaraLimitBounds = {0.05f, 0.1f, 0.15f, 0.2f};
    }
    // Also adds the object to players, the list the tests hand to MultiplayerCam.
    engine::GameObject& player(engine::Vector3 at) {
        engine::GameObject& g = world.createObject("Player");
        g.transform().setPosition(at);
        players.emplace_back(&g);
        return g;
    }
    // Needs an earlier call to MultiplayerCam, which makes the target object.
    engine::Vector3 targetPoint() const { return cam->multiplayerCamTarget->transform().position(); }

    PrTopDownMutiplayerCam* cam = nullptr;
    std::vector<engine::Ref<engine::GameObject>> players;
};

// A lone player is framed at its own position. With several, the point is the middle of the group
// plus 3 on each axis: players at x = 0 and x = 10 have their middle at (5, 0, 0), which gives (8,
// 3, 3).
TEST_F(SharedCamera, TheTargetPointFramesThePlayers) {
    player({4, 0, -2});
    cam->MultiplayerCam(players, 1);
    EXPECT_TRUE(cam->multiplayerCam);
    ASSERT_TRUE(cam->multiplayerCamTarget);
    EXPECT_EQ(cam->multiplayerCamTarget->name(), "MultiPlayerCamTarget");
    EXPECT_EQ(cam->TargetToFollow.get(), &cam->multiplayerCamTarget->transform());
    EXPECT_EQ(targetPoint(), (engine::Vector3{4, 0, -2}));
    EXPECT_EQ(cam->targetHeightOffset, -2);

    players.front()->transform().setPosition({0, 0, 0});
    player({10, 0, 0});
    cam->MultiplayerCam(players, 2);
    EXPECT_EQ(targetPoint(), (engine::Vector3{8, 3, 3}));
    // Four entries exist already but are still zero, since no frame has run to fill them.
    EXPECT_EQ(cam->cameraBounds, std::vector<engine::Vector3>(4));

    // With nobody to frame the point stays where it was.
    cam->MultiplayerCam({}, 0);
    EXPECT_EQ(targetPoint(), (engine::Vector3{8, 3, 3}));
    EXPECT_TRUE(cam->playersGO.empty());
}

TEST_F(SharedCamera, TheRigFollowsTheTargetPointAndPlayersGoneAreNotFramed) {
    cam->FollowSpeed = 100;
    player({0, 0, 0});
    engine::GameObject& leaving = player({20, 0, 0});
    cam->MultiplayerCam(players, 2);
    world.tick(kDt);
    // The middle of 0 and 20 is 10, plus 3 on each axis. At this follow speed the rig arrives
    // within the frame.
    EXPECT_EQ(cam->transform().position(), (engine::Vector3{13, 3, 3}));
    // The list still holds an entry for the destroyed player. It has to be skipped, which leaves
    // one player and so the point without the added 3.
    world.destroyImmediate(leaving);
    world.tick(kDt);
    EXPECT_EQ(targetPoint(), (engine::Vector3{0, 0, 0}));
    EXPECT_EQ(world.log().count(engine::LogLevel::Error), 0);
}

TEST_F(SharedCamera, TheHeightOffsetFollowsTheLargestPlayerDistanceWithinItsBand) {
    // Each row starts at offset 1, so a result of 1 means untouched. Two players at 15 lie between
    // 10 and 40 and give 15, while at 5 or 45 they fall outside and give 0. Three players at 15 do
    // not reach their limit of 20 and leave the 1 alone. With collisions on, the offset is not
    // changed either.
    struct Case {
        std::vector<float> xs;  // players along the x axis
        bool collisions;
        float offset;  // starting from 1
    };
    // Band (10, 40): two players need more than 10, three more than 20, four more than 25.
    const Case cases[] = {
        {{0, 15}, false, 15}, {{0, 5}, false, 0}, {{0, 15}, true, 1},   {{0, 45}, false, 0},
        {{0, 5, 15}, false, 1}, {{0, 5, 30}, false, 30}, {{0, 1, 2, 24}, false, 1}, {{0, 1, 2, 30}, false, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.xs.size() << " players up to " << c.xs.back()
                                        << (c.collisions ? " with walls" : ""));
        // The players of the row before must leave the world as well as the list. The height
        // fields are reset below because MultiplayerCam changes them.
        for (auto& p : players) world.destroyImmediate(*p);
        players.clear();
        for (float x : c.xs) player({x, 0, 0});
        cam->targetHeightOffset = 1;
        cam->lastHeight = 0;
        cam->useCameraColisions = c.collisions;
        cam->MultiplayerCam(players, static_cast<int>(players.size()));
        // Each row begins at 0 and rises, so its last value is the largest distance between two
        // players.
        EXPECT_FLOAT_EQ(cam->MostDistantPlayer(), c.xs.back());
        EXPECT_FLOAT_EQ(cam->targetHeightOffset, c.offset);
    }
}

TEST_F(SharedCamera, WallsStayDownWithoutCollisionsAndComeUpThreeSecondsAfterAReset) {
    player({0, 0, 0});
    player({6, 0, 0});
    floor();
    cam->MultiplayerCam(players, 2);
    cam->ResetWalls();
    // 250 frames of 0.02 s are 5 seconds, well past the delay, so the walls stay down because
    // collisions are off and not for lack of time.
    run(250);
    EXPECT_FALSE(cam->wallActivated);
    for (auto& wall : cam->walls) EXPECT_FALSE(wall->gameObject().activeSelf());

    cam->useCameraColisions = true;
    cam->ResetWalls();
    // 140 frames are 2.8 s, just short of the three seconds, and the 20 after them make 3.2 s.
    run(140);
    EXPECT_FALSE(cam->wallActivated);
    run(20);
    EXPECT_TRUE(cam->wallActivated);
    for (auto& wall : cam->walls) EXPECT_TRUE(wall->gameObject().activeSelf());
    // A reset takes the walls down at once and starts the wait again from zero.
    cam->ResetWalls();
    EXPECT_FALSE(cam->wallActivated);
    EXPECT_EQ(cam->activateTimer, 0);
    for (auto& wall : cam->walls) EXPECT_FALSE(wall->gameObject().activeSelf());
}

TEST_F(SharedCamera, EachWallGoesWhereItsScreenEdgeMeetsTheFloor) {
    // The ray mask is the Floor layer's index (9) as bits: layers 0 and 3.
    world.setLayerName(9, "Floor");
    // The floor is put on layer 0, which the ray mask contains.
    floor(0, {200, 1, 200}, 0);
    player({0, 0, 0});
    cam->FollowSpeed = 0;  // the rig holds still, so the last fixed step's edges are the camera's now
    cam->MultiplayerCam(players, 1);
    run(3);
    engine::Camera& eye = *cam->Mcamera;
    const engine::Vector4& m = cam->camaraLimitBounds;
    // With the margins from SetUp the edges lie at 0.05 from the left, 0.9 for the right, 0.15 for
    // the bottom and 0.8 for the top. The other coordinate is the middle of the screen, and the
    // points lie 10 units in front of the eye.
    const engine::Vector3 viewport[] = {{m.x, 0.5f, 10}, {1 - m.y, 0.5f, 10}, {0.5f, m.z, 10}, {0.5f, 1 - m.w, 10}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(testing::Message() << "wall " << i);
        // Where the line from the eye through the edge point reaches the floor's top (y = 0).
        const engine::Vector3 from = eye.transform().position();
        const engine::Vector3 edge = eye.viewportToWorldPoint(viewport[i]);
        EXPECT_NEAR((cam->cameraBounds[static_cast<std::size_t>(i)] - edge).magnitude(), 0, 1e-3f);
        // Solves for the height zero along the line. An eye at height 14 and an edge point at
        // height 4 give t = 14 / 10 = 1.4, so the floor lies beyond the edge point. The edge point
        // has to be lower than the eye, which the downward tilt provides.
        const float t = from.y / (from.y - edge.y);
        const engine::Vector3 ground = from + (edge - from) * t;
        const engine::Vector3 wall = cam->walls[static_cast<std::size_t>(i)]->position();
        EXPECT_NEAR(wall.x, ground.x, 1e-2f);
        EXPECT_NEAR(wall.z, ground.z, 1e-2f);
        EXPECT_EQ(wall.y, 0);
    }
}

TEST_F(SharedCamera, AFloorOutsideTheMaskLeavesTheWallsInPlace) {
    world.setLayerName(9, "Floor");
    // This floor sits on layer 9 itself. The mask covers layers 0 and 3, so the rays pass through
    // it and the walls keep their starting position.
    floor(0, {200, 1, 200}, 9);
    player({0, 0, 0});
    cam->MultiplayerCam(players, 1);
    run(3);
    for (auto& wall : cam->walls) EXPECT_EQ(wall->position(), engine::Vector3::zero());
}

}  // namespace
}  // namespace player_test

namespace player_test {
namespace {

TEST_F(PlayerWorld, TheSharedCameraTemplateStartsWithItsWallsDownAndFramesThePlayers) {
    floor(0, {200, 1, 200}, 0);
    engine::GameObject& rig = world.instantiate(content->loadTemplate("cameras/multiplayer_cam"), {0, 0, 0},
                                                engine::Quaternion::euler(0, 45, 0));
    auto* cam = rig.getComponent<PrTopDownMutiplayerCam>();
    ASSERT_NE(cam, nullptr);
    ASSERT_EQ(cam->walls.size(), 4u);
    for (auto& wall : cam->walls) ASSERT_TRUE(wall);
    std::vector<engine::Ref<engine::GameObject>> players;
    for (float x : {-3.0f, 3.0f}) {
        engine::GameObject& p = world.createObject("Player");
        p.transform().setPosition({x, 0, 0});
        players.emplace_back(&p);
    }
    cam->MultiplayerCam(players, 2);
    // Switched on after MultiplayerCam but before the first tick, so the whole waiting time runs
    // with collisions enabled.
    cam->useCameraColisions = true;
    world.tick(kDt);
    EXPECT_EQ(cam->Mcamera.get(), rig.getComponentInChildren<engine::Camera>(true));
    EXPECT_FALSE(cam->wallActivated);
    // 200 frames are 4 seconds, enough for the three-second wait and for the rig to settle.
    run(200);
    EXPECT_TRUE(cam->wallActivated);
    // The rig has come to the framed point, and the walls stand on the floor at the screen edges.
    EXPECT_NEAR((rig.transform().position() - engine::Vector3{3, 3, 3}).magnitude(), 0, 0.01f);
    for (auto& wall : cam->walls) {
        EXPECT_TRUE(wall->gameObject().activeSelf());
        EXPECT_NEAR(wall->position().y, 0, 1e-4f);
        // Keeps the walls from passing while bunched up under the framed point: each must stand
        // more than 2 units from it.
        EXPECT_GT((wall->position() - engine::Vector3{3, 0, 3}).magnitude(), 2.0f);
    }
}

TEST_F(PlayerWorld, SplitScreenPlayersEachKeepTheirOwnCameraAndViewport) {
    floor();
    const engine::Rect viewports[] = {{0, 0, 0.5f, 1}, {0.5f, 0, 0.5f, 1}};
    std::vector<PrTopDownCharController*> controllers;
    for (int slot = 0; slot < 2; ++slot) {
        // spawnPlayer points controller at the newest player, so the pointers are gathered in a
        // list before the next one replaces it.
        spawnPlayer({slot * 6.0f, 0, 0});
        controller->playerNmb = slot + 1;
        // Set before the first frame, to show that starting the character does not overwrite its
        // viewport.
        controller->CamScript->getComponentInChildren<engine::Camera>()->rect = viewports[slot];
        controllers.push_back(controller);
    }
    run(30);
    for (int slot = 0; slot < 2; ++slot) {
        SCOPED_TRACE(testing::Message() << "slot " << slot);
        PrTopDownCharController& c = *controllers[static_cast<std::size_t>(slot)];
        engine::Camera* camera = c.CamScript->getComponentInChildren<engine::Camera>();
        EXPECT_EQ(c.m_Cam.get(), &camera->transform());
        EXPECT_EQ(camera->rect, viewports[slot]);
        // Each rig follows its own character.
        EXPECT_NEAR(c.CamScript->transform().position().x, slot * 6.0f, 0.05f);
    }
}

}  // namespace
}  // namespace player_test
