/*
 * Holds the points behind two strip renderers and works out the boxes that enclose them. A line's
 * points are set by its caller and converted to world space on demand, while a trail gathers its
 * own as sample is called. Both pass world-space points to boundsOf. A trail is also listed with
 * the RenderWorld service while enabled.
 */
#include "engine/render/line_renderer.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/render/render_world.h"

namespace engine {

namespace {

Bounds boundsOf(const std::vector<Vector3>& points, const Vector3& fallback, float width) {
    // Starting from the first point keeps the world origin out of the box; with no points the box
    // sits at the object's position.
    Bounds b(points.empty() ? fallback : points.front(), Vector3::zero());
    for (const Vector3& p : points) b.encapsulate(p);
    b.expand(width);
    return b;
}

}  // namespace

// ---- LineRenderer -------------------------------------------------------------------------------

void LineRenderer::setPositionCount(int count) { positions.resize(static_cast<std::size_t>(std::max(count, 0))); }

Vector3 LineRenderer::getPosition(int index) const {
    if (index < 0 || index >= positionCount())
        throw std::out_of_range("line point " + std::to_string(index) + " of " + std::to_string(positionCount()));
    return positions[static_cast<std::size_t>(index)];
}

void LineRenderer::setPosition(int index, const Vector3& position) {
    if (index < 0 || index >= positionCount())
        throw std::out_of_range("line point " + std::to_string(index) + " of " + std::to_string(positionCount()));
    positions[static_cast<std::size_t>(index)] = position;
}

std::vector<Vector3> LineRenderer::worldPositions() const {
    if (useWorldSpace) return positions;
    std::vector<Vector3> out;
    out.reserve(positions.size());
    for (const Vector3& p : positions) out.push_back(transform().transformPoint(p));
    return out;
}

Bounds LineRenderer::bounds() const {
    return boundsOf(worldPositions(), transform().position(), std::max(startWidth, endWidth));
}

// ---- TrailRenderer ------------------------------------------------------------------------------

void TrailRenderer::sample(double now) {
    // Expiry runs before the emitting check, so a trail that stops emitting still shrinks away.
    // With time at 5, a point recorded at 2 survives a sample at 7 and goes just after.
    std::erase_if(points_.value, [&](const Point& p) { return now - p.time > time; });
    if (!emitting) return;
    const Vector3 here = transform().position();
    // The distance is from the last recorded point, not the last sample, so slow movement adds up:
    // at a minimum of 0.1, straight steps of 0.04 record on the third.
    if (points_.value.empty() || Vector3::distance(points_.value.back().position, here) >= minVertexDistance)
        points_.value.push_back({here, now});
}

Bounds TrailRenderer::bounds() const {
    std::vector<Vector3> positions;
    positions.reserve(points_.value.size());
    for (const Point& p : points_.value) positions.push_back(p.position);
    return boundsOf(positions, transform().position(), std::max(startWidth, endWidth));
}

void TrailRenderer::onEnable() {
    Renderer::onEnable();
    world().service<RenderWorld>().trails().add(*this);
}

void TrailRenderer::onDisable() {
    Renderer::onDisable();
    world().service<RenderWorld>().trails().remove(*this);
}

}  // namespace engine
