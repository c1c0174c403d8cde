#pragma once

#include <vector>

#include "engine/math/color.h"
#include "engine/math/vector3.h"
#include "engine/render/renderer.h"

namespace engine {

// A strip through a list of points, its width and colour blended from start to end along it.
class LineRenderer : public Renderer {
public:
    std::vector<Vector3> positions;  // world space, or the object's own space without useWorldSpace
    float startWidth = 1;
    float endWidth = 1;
    Color startColor = Color::white();
    Color endColor = Color::white();
    bool useWorldSpace = true;
    bool loop = false;

    int positionCount() const { return static_cast<int>(positions.size()); }
    void setPositionCount(int count);
    // Throws std::out_of_range for an index outside the current points.
    Vector3 getPosition(int index) const;
    void setPosition(int index, const Vector3& position);
    // The points in world space.
    std::vector<Vector3> worldPositions() const;

    Bounds bounds() const override;

    static void reflect(TypeBuilder<LineRenderer>& t) {
        t.base<Renderer>();
        t.field("positions", &LineRenderer::positions);
        t.field("startWidth", &LineRenderer::startWidth);
        t.field("endWidth", &LineRenderer::endWidth);
        t.field("startColor", &LineRenderer::startColor);
        t.field("endColor", &LineRenderer::endColor);
        t.field("useWorldSpace", &LineRenderer::useWorldSpace);
        t.field("loop", &LineRenderer::loop);
    }
};

// A strip behind a moving object: its world positions over the last `time` seconds of game time, oldest
// first, one point each time it has moved at least minVertexDistance.
class TrailRenderer : public Renderer {
public:
    struct Point {
        Vector3 position;
        double time = 0;  // game time it was recorded
    };

    float time = 5;
    float startWidth = 1;  // at the object
    float endWidth = 0;    // at the oldest point
    Color startColor = Color::white();
    Color endColor = Color{1, 1, 1, 0};
    float minVertexDistance = 0.1f;
    bool emitting = true;

    const std::vector<Point>& points() const { return points_.value; }
    void clear() { points_.value.clear(); }
    // Drops points older than `time` and records the object's position when it moved far enough.
    void sample(double now);

    Bounds bounds() const override;
    void onEnable() override;
    void onDisable() override;

    static void reflect(TypeBuilder<TrailRenderer>& t) {
        t.base<Renderer>();
        t.field("time", &TrailRenderer::time);
        t.field("startWidth", &TrailRenderer::startWidth);
        t.field("endWidth", &TrailRenderer::endWidth);
        t.field("startColor", &TrailRenderer::startColor);
        t.field("endColor", &TrailRenderer::endColor);
        t.field("minVertexDistance", &TrailRenderer::minVertexDistance);
        t.field("emitting", &TrailRenderer::emitting);
    }

private:
    NotCopied<std::vector<Point>> points_;  // a copy starts without the original's trail
};

}  // namespace engine
