/*
 * Moves a camera rig after its target, shakes the view, and in the shared variant frames up to
 * four players at once. The base class follows TargetToFollow in lateUpdate and adds two
 * independent shakes. The shared variant points TargetToFollow at an object of its own, which
 * fixedUpdate keeps centred on the players, so the base's follow moves the shared rig too. Its
 * fixedUpdate also places walls where rays through the view's edges meet the floor.
 */
#include "game/player/top_down_camera.h"

#include <algorithm>

#include "engine/core/world.h"
#include "engine/math/mathf.h"
#include "engine/physics/physics_world.h"

namespace {

// Draws points in the cube from -1 to 1 until one lies in the unit sphere, which keeps the spread
// even in all directions. A point (0.9, 0.9, 0) has squared length 1.62 and is drawn again; about
// half the draws are kept.
engine::Vector3 insideUnitSphere(engine::Random& random) {
    for (;;) {
        const engine::Vector3 p{random.range(-1.0f, 1.0f), random.range(-1.0f, 1.0f), random.range(-1.0f, 1.0f)};
        if (p.sqrMagnitude() <= 1.0f) return p;
    }
}

}  // namespace

// ---- PrTopDownCamera ------------------------------------------------------------------------

void PrTopDownCamera::start() { actualShakeTimer = shakeTimer; }

void PrTopDownCamera::lateUpdate() {
    const float dt = deltaTime();
    if (TargetToFollow) {
        // Covers a share of the remaining distance each frame: FollowSpeed 5 at 0.02 s moves a
        // tenth of the way. The clamp keeps a long frame from overshooting the target.
        transform().setPosition(engine::Vector3::lerp(transform().position(), TargetToFollow->position(),
                                                      engine::mathf::clamp01(FollowSpeed * dt)));
    }
    // Both shakes advance every frame and their offsets add up, so an explosion does not cut off
    // an ordinary shake. movShaking scales the two alike.
    const engine::Vector3 offset =
        shake_.step(shakeRandom_, kShakeMetres * movShaking, dt) +
        explosionShake_.step(shakeRandom_, kShakeMetres * movShaking, dt);
    // At rest both offsets stay zero, so the camera is not looked up. The return to zero when a
    // shake ends still counts as a change and is written.
    if (offset == viewShake_) return;
    viewShake_ = offset;
    // The shake goes to the camera's view offset and not to the rig's position, so the follow
    // above never starts from a shaken position.
    if (auto* camera = getComponentInChildren<engine::Camera>(true)) camera->viewOffset = offset;
}

engine::Vector3 PrTopDownCamera::ViewShake::step(engine::Random& random, float strength, float dt) {
    // With no time passing, the view holds its current offset and the shake uses up none of its
    // duration.
    if (dt <= 0) return offset;
    remaining -= dt;
    if (remaining <= 0) {
        remaining = 0;
        offset = engine::Vector3::zero();
        return offset;
    }
    // The strength fades linearly: with 0.25 s left of 0.5 s, the random points reach half as far.
    const float fade = duration > 0 ? remaining / duration : 0;
    const engine::Vector3 aim = insideUnitSphere(random) * (factor * strength * fade);
    // A larger smoothness makes the view chase each new random point more slowly (60 = frames per second).
    const float follow = smoothness > 0 ? engine::mathf::clamp01(dt * 60.0f / smoothness) : 1.0f;
    offset = engine::Vector3::lerp(offset, aim, follow);
    return offset;
}

// The public fields record the request, but lateUpdate moves the view from shake_ alone.
// Smoothness is handed over here, so changing the field later does not reach a shake already
// begun.
void PrTopDownCamera::Shake(float factor, float duration) {
    shakeFactor = factor;
    shakeTimer = duration;
    actualShakeTimer = duration;
    isShaking = true;
    shake_.begin(factor, duration, shakeSmoothness);
}

void PrTopDownCamera::ExplosionShake(float factor, float duration) {
    shakeExpFactor = factor;
    shakeExpTimer = duration;
    actualExpShakeTimer = duration;
    isExpShaking = true;
    explosionShake_.begin(factor, duration, shakeExpSmoothness);
}

void PrTopDownCamera::reflect(engine::TypeBuilder<PrTopDownCamera>& t) {
    t.field("FollowSpeed", &PrTopDownCamera::FollowSpeed);
    t.field("TargetToFollow", &PrTopDownCamera::TargetToFollow);
    t.field("TargetHeight", &PrTopDownCamera::TargetHeight);
    t.field("targetHeightOffset", &PrTopDownCamera::targetHeightOffset);
    t.field("ActualHeight", &PrTopDownCamera::ActualHeight);
    t.field("HeightSpeed", &PrTopDownCamera::HeightSpeed);
    t.field("CameraOffset", &PrTopDownCamera::CameraOffset);
    t.field("isShaking", &PrTopDownCamera::isShaking);
    t.field("shakeFactor", &PrTopDownCamera::shakeFactor);
    t.field("shakeTimer", &PrTopDownCamera::shakeTimer);
    t.field("shakeSmoothness", &PrTopDownCamera::shakeSmoothness);
    t.field("actualShakeTimer", &PrTopDownCamera::actualShakeTimer);
    t.field("isExpShaking", &PrTopDownCamera::isExpShaking);
    t.field("shakeExpFactor", &PrTopDownCamera::shakeExpFactor);
    t.field("shakeExpTimer", &PrTopDownCamera::shakeExpTimer);
    t.field("shakeExpSmoothness", &PrTopDownCamera::shakeExpSmoothness);
    t.field("actualExpShakeTimer", &PrTopDownCamera::actualExpShakeTimer);
    t.field("movShaking", &PrTopDownCamera::movShaking);
    t.field("randomShakePos", &PrTopDownCamera::randomShakePos);
    t.field("showBlood", &PrTopDownCamera::showBlood);
}

// ---- PrTopDownMutiplayerCam -----------------------------------------------------------------

void PrTopDownMutiplayerCam::start() {
    PrTopDownCamera::start();
    Mcamera = getComponentInChildren<engine::Camera>(true);
    SetMultiplayerCamHeight();
    ActualHeight = TargetHeight;
    // Walls start switched off; fixedUpdate raises them once the delay has passed.
    ActivateWalls(false);
}

void PrTopDownMutiplayerCam::ActivateWalls(bool active) {
    for (const engine::Ref<engine::Transform>& wall : walls) {
        if (wall) wall->gameObject().setActive(active);
    }
    wallActivated = active;
}

void PrTopDownMutiplayerCam::fixedUpdate() {
    if (!multiplayerCam) return;
    SetMultiplayerCamHeight();
    // The timer first has to pass kWallDelay, and the walls come on in a later step, once, because
    // wallActivated then blocks the branch.
    if (activateTimer <= kWallDelay) {
        activateTimer += deltaTime();
    } else if (useCameraColisions && !wallActivated) {
        ActivateWalls(true);
    }

    // The shared camera may step before its start has run in the frame it was created.
    if (!Mcamera) Mcamera = getComponentInChildren<engine::Camera>(true);
    engine::Camera& camera = *Mcamera;
    const engine::Vector4& m = camaraLimitBounds;
    cameraBounds.resize(4);
    // Each limit is an inset from its own edge of the view, in viewport units from 0 to 1: x = 0.1
    // and y = 0.1 give points at 0.1 and 0.9. The order here must match that of `walls`, as both
    // are read with one index.
    cameraBounds[0] = camera.viewportToWorldPoint({m.x, 0.5f, kEdgeDepth});
    cameraBounds[1] = camera.viewportToWorldPoint({1 - m.y, 0.5f, kEdgeDepth});
    cameraBounds[2] = camera.viewportToWorldPoint({0.5f, m.z, kEdgeDepth});
    cameraBounds[3] = camera.viewportToWorldPoint({0.5f, 1 - m.w, kEdgeDepth});

    // The mask is the Floor layer's index taken as a bit mask, as the level content expects.
    const auto mask = static_cast<std::uint32_t>(world().layerIndex("Floor"));
    auto& physics = world().service<engine::PhysicsWorld>();
    const engine::Vector3 eye = camera.transform().position();
    // cameraBounds holds four points, so further walls are not placed.
    const std::size_t count = std::min<std::size_t>(walls.size(), 4);
    for (std::size_t i = 0; i < count; ++i) {
        engine::RaycastHit hit;
        if (physics.raycast(eye, cameraBounds[i] - eye, hit, 999, mask) && walls[i]) {
            // The wall is set at height 0 whatever the height of the hit. On a miss it keeps its
            // last position.
            walls[i]->setPosition({hit.point.x, 0, hit.point.z});
        }
    }
}

void PrTopDownMutiplayerCam::MultiplayerCam(const std::vector<engine::Ref<engine::GameObject>>& playerForCamera,
                                            int /*actualPlayerCount*/) {
    multiplayerCam = true;
    // A second call reuses the target object. It must exist, and the player list be set, before
    // SetMultiplayerCamHeight runs, which returns early without them.
    if (!multiplayerCamTarget) multiplayerCamTarget = &world().createObject("MultiPlayerCamTarget");
    TargetToFollow = &multiplayerCamTarget->transform();
    cameraBounds.assign(4, engine::Vector3::zero());
    playersGO = playerForCamera;
    SetMultiplayerCamHeight();
}

void PrTopDownMutiplayerCam::ResetWalls() {
    ActivateWalls(false);
    wallActivated = false;
    // Restarting the timer makes the full delay run again before the walls return.
    activateTimer = 0;
}

// Compares each pair once and returns the largest distance; with fewer than two players left that
// is 0.
float PrTopDownMutiplayerCam::MostDistantPlayer() const {
    float most = 0;
    for (std::size_t i = 0; i < playersGO.size(); ++i) {
        if (!playersGO[i]) continue;
        for (std::size_t j = i + 1; j < playersGO.size(); ++j) {
            if (!playersGO[j]) continue;
            most = std::max(most, engine::Vector3::distance(playersGO[i]->transform().position(),
                                                            playersGO[j]->transform().position()));
        }
    }
    return most;
}

void PrTopDownMutiplayerCam::SetMultiplayerCamHeight() {
    // Players destroyed since the list was handed over (a respawn in progress) are not framed.
    std::vector<engine::Vector3> positions;
    for (const engine::Ref<engine::GameObject>& player : playersGO) {
        if (player) positions.push_back(player->transform().position());
    }
    const std::size_t n = positions.size();
    // With no players or more than four, the target and the height offset stay as they were.
    if (n == 0 || n > 4 || !multiplayerCamTarget) return;
    engine::Transform& target = multiplayerCamTarget->transform();
    if (n == 1) {
        target.setPosition(positions[0]);
        targetHeightOffset = -2;
        return;
    }
    engine::Vector3 centre = engine::Vector3::zero();
    for (const engine::Vector3& p : positions) centre += p;
    centre = centre / static_cast<float>(n);
    // The correction is taken off all three axes: players at x = 0 and x = 10 with a correction of
    // 1 put the target at x = 4.
    target.setPosition(centre - engine::Vector3{targetHeightCorrection, targetHeightCorrection, targetHeightCorrection});

    const float d = MostDistantPlayer();
    const float vmin = targetHeightVariation.x;
    const float vmax = targetHeightVariation.y;
    if (n == 2) {
        // With camera collisions on, two players still move the target but leave the height offset
        // alone.
        if (useCameraColisions) return;
        if (vmin < d && d < vmax) {
            // Keeps the offset from before this update. Once the distance leaves the range, the
            // branch below returns to that value and holds it.
            lastHeight = targetHeightOffset;
            targetHeightOffset = d * targetHeightDistanceFactor;
        } else {
            targetHeightOffset = lastHeight;
        }
    } else if (n == 3) {
        // More players need a wider spread before the height reacts: with limits 4 and 20, three
        // players must be over 8 apart and four over 10. Outside the range the offset keeps its
        // last value.
        if (2 * vmin < d && d < vmax) targetHeightOffset = d * targetHeightDistanceFactor;
    } else if (2.5f * vmin < d && d < vmax) {
        targetHeightOffset = d * targetHeightDistanceFactor;
    }
}

void PrTopDownMutiplayerCam::reflect(engine::TypeBuilder<PrTopDownMutiplayerCam>& t) {
    // Brings in the follow and shake fields, so only the shared camera's own are listed here.
    t.base<PrTopDownCamera>();
    t.field("Mcamera", &PrTopDownMutiplayerCam::Mcamera);
    t.field("multiplayerCam", &PrTopDownMutiplayerCam::multiplayerCam);
    t.field("multiplayerCamTarget", &PrTopDownMutiplayerCam::multiplayerCamTarget);
    t.field("playersGO", &PrTopDownMutiplayerCam::playersGO);
    t.field("targetHeightVariation", &PrTopDownMutiplayerCam::targetHeightVariation);
    t.field("targetHeightDistanceFactor", &PrTopDownMutiplayerCam::targetHeightDistanceFactor);
    t.field("targetHeightCorrection", &PrTopDownMutiplayerCam::targetHeightCorrection);
    t.field("targetHeightLimit", &PrTopDownMutiplayerCam::targetHeightLimit);
    t.field("walls", &PrTopDownMutiplayerCam::walls);
    t.field("cameraBounds", &PrTopDownMutiplayerCam::cameraBounds);
    t.field("camaraLimitBounds", &PrTopDownMutiplayerCam::camaraLimitBounds);
    t.field("activateTimer", &PrTopDownMutiplayerCam::activateTimer);
    t.field("wallActivated", &PrTopDownMutiplayerCam::wallActivated);
    t.field("useCameraColisions", &PrTopDownMutiplayerCam::useCameraColisions);
    t.field("lastHeight", &PrTopDownMutiplayerCam::lastHeight);
    t.operation("ActivateWalls", &PrTopDownMutiplayerCam::ActivateWalls);
    t.operation("ResetWalls", &PrTopDownMutiplayerCam::ResetWalls);
    t.operation("SetMultiplayerCamHeight", &PrTopDownMutiplayerCam::SetMultiplayerCamHeight);
}
