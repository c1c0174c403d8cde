/*
 * Turns a camera's settings and its object's transform into matrices, and converts points between
 * world, viewport and screen coordinates. The viewport and screen conversions go through
 * pixelRect(), and the world conversions take their proportions from aspect(), which is derived
 * from that same rect, so they agree on the part of the screen the view covers. Enabling a camera
 * registers it with the world's RenderWorld, where allCameras() looks; mainCamera() searches by
 * tag instead.
 */
#include "engine/render/camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/math/mathf.h"
#include "engine/render/render_world.h"

namespace engine {

void Camera::reflect(TypeBuilder<Camera>& t) {
    registerEnum<CameraClearFlags>("CameraClearFlags", {{"Skybox", CameraClearFlags::Skybox},
                                                        {"SolidColor", CameraClearFlags::SolidColor},
                                                        {"Depth", CameraClearFlags::Depth}, {"Nothing", CameraClearFlags::Nothing}});
    t.field("fieldOfView", &Camera::fieldOfView, {1, 179});
    t.field("orthographic", &Camera::orthographic);
    t.field("orthographicSize", &Camera::orthographicSize, {0.001, 1e6});
    t.field("nearClipPlane", &Camera::nearClipPlane, {0.001, 1e6});
    t.field("farClipPlane", &Camera::farClipPlane, {0.001, 1e7});
    t.field("depth", &Camera::depth);
    t.field("rect", &Camera::rect);
    t.field("clearFlags", &Camera::clearFlags);
    t.field("backgroundColor", &Camera::backgroundColor);
    t.field("cullingMask", &Camera::cullingMask);
}

Camera* Camera::mainCamera(World& world) {
    for (GameObject* g : world.findGameObjectsWithTag("MainCamera")) {
        for (const auto& c : g->components()) {
            auto* camera = dynamic_cast<Camera*>(c.get());
            if (camera && camera->isActiveAndEnabled()) return camera;
        }
    }
    return nullptr;
}

std::vector<Camera*> Camera::allCameras(World& world) { return world.service<RenderWorld>().camerasByDepth(); }

Rect Camera::pixelRect() const {
    const auto w = static_cast<float>(world().screenWidth());
    const auto h = static_cast<float>(world().screenHeight());
    // Clamping edges rather than sizes cuts off what lies outside the screen: on a screen 800
    // wide, a rect from -0.25 to 0.25 covers pixels 0 to 200. The max below keeps a size from
    // turning negative when the far edge lies below the near one.
    const float x0 = mathf::clamp01(rect.xMin());
    const float x1 = mathf::clamp01(rect.xMax());
    const float y0 = mathf::clamp01(rect.yMin());
    const float y1 = mathf::clamp01(rect.yMax());
    return Rect::minMaxRect(x0 * w, y0 * h, std::max(x0, x1) * w, std::max(y0, y1) * h);
}

float Camera::aspect() const {
    const Rect r = pixelRect();
    return r.height > 0 && r.width > 0 ? r.width / r.height : 1.0f;
}

Matrix4x4 Camera::projectionMatrix() const {
    if (orthographic) {
        const float halfWidth = orthographicSize * aspect();
        return Matrix4x4::ortho(-halfWidth, halfWidth, -orthographicSize, orthographicSize, nearClipPlane,
                                farClipPlane);
    }
    return Matrix4x4::perspective(fieldOfView, aspect(), nearClipPlane, farClipPlane);
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    const Transform& t = transform();
    // Applied right to left: the eye is moved to the origin first, then the camera's turn is
    // undone.
    return Matrix4x4::rotate(Quaternion::inverse(t.rotation())) * Matrix4x4::translate(-t.position());
}

// The offset is subtracted in world axes before the camera's turn is undone, which equals an eye
// at position plus viewOffset.
Matrix4x4 Camera::viewMatrix() const { return worldToCameraMatrix() * Matrix4x4::translate(-viewOffset); }

Vector3 Camera::worldToViewportPoint(const Vector3& point) const {
    const Vector3 view = worldToCameraMatrix().multiplyPoint3x4(point);
    const Vector4 clip = projectionMatrix() * Vector4{view.x, view.y, view.z, 1};
    // A zero w cannot be divided by, so such a point keeps its undivided x and y. The returned z
    // is the camera-space depth, not the clip depth, and is negative behind the camera.
    const float w = clip.w != 0 ? clip.w : 1.0f;
    return {clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, view.z};
}

Vector3 Camera::worldToScreenPoint(const Vector3& point) const {
    return viewportToScreenPoint(worldToViewportPoint(point));
}

Vector3 Camera::viewportToWorldPoint(const Vector3& viewport) const {
    // Half the view's height at the wanted depth: with 60 degrees and z = 10 it is tan(30 degrees)
    // * 10, about 5.77, so viewport y = 1 lies 5.77 above the view axis and y = 0.5 on it. When
    // orthographic, the depth does not change it.
    const float halfHeight = orthographic ? orthographicSize : std::tan(fieldOfView * mathf::Deg2Rad * 0.5f) * viewport.z;
    const float halfWidth = halfHeight * aspect();
    const Vector3 local{(viewport.x * 2 - 1) * halfWidth, (viewport.y * 2 - 1) * halfHeight, viewport.z};
    const Transform& t = transform();
    return t.position() + t.rotation() * local;
}

Vector3 Camera::screenToWorldPoint(const Vector3& screen) const {
    return viewportToWorldPoint(screenToViewportPoint(screen));
}

Vector3 Camera::screenToViewportPoint(const Vector3& screen) const {
    const Rect r = pixelRect();
    return {r.width > 0 ? (screen.x - r.x) / r.width : 0.0f, r.height > 0 ? (screen.y - r.y) / r.height : 0.0f,
            screen.z};
}

Vector3 Camera::viewportToScreenPoint(const Vector3& viewport) const {
    const Rect r = pixelRect();
    return {r.x + viewport.x * r.width, r.y + viewport.y * r.height, viewport.z};
}

Ray Camera::viewportPointToRay(const Vector3& viewport) const {
    const Vector3 origin = viewportToWorldPoint({viewport.x, viewport.y, nearClipPlane});
    // The origin lies on the near plane, so its difference from the eye gives the perspective
    // direction; this needs a nearClipPlane above zero.
    return Ray(origin, orthographic ? transform().forward() : origin - transform().position());
}

Ray Camera::screenPointToRay(const Vector3& screen) const { return viewportPointToRay(screenToViewportPoint(screen)); }

void Camera::onEnable() { world().service<RenderWorld>().cameras().add(*this); }

void Camera::onDisable() { world().service<RenderWorld>().cameras().remove(*this); }

}  // namespace engine
