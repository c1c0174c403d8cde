#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/reflect.h"
#include "engine/math/color.h"
#include "engine/math/matrix4x4.h"
#include "engine/math/ray.h"
#include "engine/math/rect.h"
#include "engine/math/vector3.h"

namespace engine {

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

// A view of the world drawn into its part of the screen. Camera space looks along the object's +Z
// (placement only, scale ignored). Viewport coordinates run 0 to 1 across the camera's rect; screen
// coordinates are pixels from the lower left of the screen; a point's z is its depth along the view.
class Camera : public Component {
public:
    float fieldOfView = 60;  // vertical, degrees
    bool orthographic = false;
    float orthographicSize = 5;  // half the view's height in world units
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    float depth = 0;  // drawing order: lower first
    Rect rect{0, 0, 1, 1};  // normalized viewport, origin at the lower left
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.3f, 0.47f, 0};
    int cullingMask = -1;  // layers drawn, as bits
    // Where drawing moves the eye from the transform, in world units (a shake of the view); the
    // transform and every query (screen rays, viewport points) ignore it.
    Vector3 viewOffset{0, 0, 0};

    // The first enabled camera on an active object tagged "MainCamera", in the order the tag look-up
    // gives (objects tagged first come first); null when there is none.
    static Camera* mainCamera(World& world);
    // Live cameras in drawing order.
    static std::vector<Camera*> allCameras(World& world);

    // The rect in pixels, clipped to the screen.
    Rect pixelRect() const;
    float aspect() const;
    Matrix4x4 projectionMatrix() const;
    Matrix4x4 worldToCameraMatrix() const;
    // The world-to-camera matrix the view is drawn with: the eye moved by viewOffset.
    Matrix4x4 viewMatrix() const;

    Vector3 worldToViewportPoint(const Vector3& world) const;
    Vector3 worldToScreenPoint(const Vector3& world) const;
    Vector3 viewportToWorldPoint(const Vector3& viewport) const;
    Vector3 screenToWorldPoint(const Vector3& screen) const;
    Vector3 screenToViewportPoint(const Vector3& screen) const;
    Vector3 viewportToScreenPoint(const Vector3& viewport) const;
    // From the near plane through the point: spreading from the eye, or parallel when orthographic.
    Ray viewportPointToRay(const Vector3& viewport) const;
    Ray screenPointToRay(const Vector3& screen) const;

    void onEnable() override;
    void onDisable() override;

    static void reflect(TypeBuilder<Camera>& t);
};

}  // namespace engine
