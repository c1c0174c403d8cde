#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/core/transform.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"
#include "engine/math/vector4.h"
#include "engine/render/camera.h"

// A camera rig that follows one target smoothly; the engine camera is a child of the rig, whose
// yaw is the view direction the character controller turns its input by. Weapons, projectiles and
// destroyable actors ask it to shake.
struct PrTopDownCamera : engine::Component {
    float FollowSpeed = 1;
    engine::Ref<engine::Transform> TargetToFollow;
    float TargetHeight = 0;
    float targetHeightOffset = -1;
    float ActualHeight = 0;
    float HeightSpeed = 1;
    engine::Ref<engine::Transform> CameraOffset;
    bool isShaking = false;
    float shakeFactor = 3;
    float shakeTimer = 0.2f;
    float shakeSmoothness = 5;
    float actualShakeTimer = 0.2f;
    bool isExpShaking = false;
    float shakeExpFactor = 5;
    float shakeExpTimer = 1;
    float shakeExpSmoothness = 3;
    float actualExpShakeTimer = 1;
    float movShaking = 1;
    engine::Vector3 randomShakePos{0, 0, 0};
    bool showBlood = true;

    // Metres of view displacement per unit of shake factor, at the start of a shake.
    static constexpr float kShakeMetres = 0.1f;

    void start() override;
    // After all movement: follow the target, and show the shake on the view.
    void lateUpdate() override;
    void Shake(float factor, float duration);
    void ExplosionShake(float factor, float duration);

    static void reflect(engine::TypeBuilder<PrTopDownCamera>& t);

private:
    // A shake as the player sees it: the rig and its fields stay as requested, only the camera's
    // drawn view moves, by random numbers of its own so that shaking changes nothing in the game.
    struct ViewShake {
        float factor = 0;
        float duration = 0;
        float smoothness = 0;
        float remaining = 0;
        engine::Vector3 offset{0, 0, 0};

        void begin(float f, float d, float s) { *this = {f, d, s, d, offset}; }
        // Its offset after `dt`: chasing a random point that shrinks as its time runs out.
        engine::Vector3 step(engine::Random& random, float strength, float dt);
    };

    ViewShake shake_;
    ViewShake explosionShake_;
    // The offset last given to the camera's view.
    engine::Vector3 viewShake_{0, 0, 0};
    engine::Random shakeRandom_;
};

// The shared camera of multi-player play without split screen: it follows a point at the centre
// of the living players and can push invisible walls to the screen edges to keep them in view.
struct PrTopDownMutiplayerCam : PrTopDownCamera {
    engine::Ref<engine::Camera> Mcamera;
    bool multiplayerCam = false;
    engine::Ref<engine::GameObject> multiplayerCamTarget;
    std::vector<engine::Ref<engine::GameObject>> playersGO;
    engine::Vector2 targetHeightVariation{10, 40};
    float targetHeightDistanceFactor = 1;
    float targetHeightCorrection = -3;
    float targetHeightLimit = 5;
    std::vector<engine::Ref<engine::Transform>> walls;
    std::vector<engine::Vector3> cameraBounds = std::vector<engine::Vector3>(4);
    engine::Vector4 camaraLimitBounds{0, 0, 0, 0};
    float activateTimer = 0;
    bool wallActivated = false;
    bool useCameraColisions = false;
    float lastHeight = 0;

    // Seconds after a reset before the walls come up, so spawning players are not pushed.
    static constexpr float kWallDelay = 3;
    // How far in front of the camera the screen-edge points are taken.
    static constexpr float kEdgeDepth = 10;

    void start() override;
    virtual void ActivateWalls(bool active);
    void fixedUpdate() override;

    void MultiplayerCam(const std::vector<engine::Ref<engine::GameObject>>& playerForCamera, int actualPlayerCount);
    void ResetWalls();
    float MostDistantPlayer() const;
    void SetMultiplayerCamHeight();

    static void reflect(engine::TypeBuilder<PrTopDownMutiplayerCam>& t);
};
