/*
 * Computes where UI elements lie by walking from an element up to its root canvas and composing
 * anchors, pivots and scales on the way back down. Each step yields a Frame; RectTransform's rect,
 * canvasRect and screenRect are three views of the final one, in own units, canvas units and
 * pixels. Nothing is cached, so a changed anchor, parent or screen size shows in the next query,
 * at the cost of a fresh walk per call. Canvases also enter and leave the UISystem's list here as
 * they are enabled and disabled.
 */
#include "engine/ui/layout.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"
#include "engine/math/mathf.h"
#include "engine/ui/ui_system.h"

namespace engine {
namespace {

// Where an element's own units sit in its root canvas: its pivot's position and its accumulated
// scale, with its rect relative to the pivot in its own units.
struct Frame {
    Vector2 origin;
    Vector2 scale{1, 1};
    Rect local;
};

// Declared ahead because frameOf and parentFrameOf call each other, climbing one laid-out ancestor
// per round until a root canvas or the screen ends the recursion.
Frame frameOf(const GameObject& g);

// The frame an element is laid out in: the nearest ancestor with a RectTransform or root canvas,
// else the screen in pixels.
Frame parentFrameOf(const GameObject& g) {
    // Ancestors with neither component are passed over, so their position and scale do not affect
    // the layout. A nested canvas counts only through its RectTransform.
    for (const Transform* t = g.transform().parent(); t; t = t->parent()) {
        const GameObject& p = t->gameObject();
        const Canvas* c = p.getComponent<Canvas>();
        if (p.getComponent<RectTransform>() || (c && c->isRootCanvas())) return frameOf(p);
    }
    const World* w = g.world();
    const float width = static_cast<float>(w ? w->screenWidth() : 1280);
    const float height = static_cast<float>(w ? w->screenHeight() : 720);
    return {Vector2::zero(), Vector2::one(), {0, 0, width, height}};
}

Vector2 sizeIn(const RectTransform& rt, const Rect& parent) {
    // With anchors (0, 0) and (1, 1) in an 800x600 parent, a sizeDelta of (-20, -20) gives
    // 780x580. With equal anchors the span is zero and sizeDelta is the size itself.
    return Vector2::scale(rt.anchorMax - rt.anchorMin, parent.size()) + rt.sizeDelta;
}

Frame frameOf(const GameObject& g) {
    const Canvas* c = g.getComponent<Canvas>();
    // Tested before the RectTransform: a root canvas takes its extent from canvasRect() and starts
    // at the origin with scale 1, so its own local position and scale are not applied.
    if (c && c->isRootCanvas()) return {Vector2::zero(), Vector2::one(), c->canvasRect()};
    const RectTransform* rt = g.getComponent<RectTransform>();
    const Frame parent = parentFrameOf(g);
    if (!rt) return parent;
    const Rect& pr = parent.local;
    const Vector2 anchorMinAt = pr.position() + Vector2::scale(rt->anchorMin, pr.size());
    const Vector2 anchorMaxAt = pr.position() + Vector2::scale(rt->anchorMax, pr.size());
    // The pivot also picks the reference point between the anchors. In an 800x600 parent with
    // anchors and pivot at 0.5, an anchored position of (10, 0) puts the pivot at (410, 300); a
    // 100x100 element then covers 360 to 460 across and 250 to 350 up.
    const Vector2 pivotAt = anchorMinAt + Vector2::scale(anchorMaxAt - anchorMinAt, rt->pivot) + rt->anchoredPosition();
    const Vector3& s = g.transform().localScale();
    const Vector2 size = sizeIn(*rt, pr);
    // The parent's scale applies to the offset of the pivot, while the element's own scale is
    // multiplied in only for what is measured from that pivot.
    return {parent.origin + Vector2::scale(parent.scale, pivotAt), Vector2::scale(parent.scale, {s.x, s.y}),
            {-rt->pivot.x * size.x, -rt->pivot.y * size.y, size.x, size.y}};
}

Rect placed(const Frame& f) {
    const Vector2 a = f.origin + Vector2::scale(f.scale, f.local.position());
    const Vector2 b = f.origin + Vector2::scale(f.scale, {f.local.xMax(), f.local.yMax()});
    // A negative scale swaps the corners: a span of 0 to 100 scaled by -1 runs from 0 to -100.
    // Sorting them keeps width and height from turning negative.
    const Vector2 lo = Vector2::min(a, b);
    const Vector2 hi = Vector2::max(a, b);
    return Rect::minMaxRect(lo.x, lo.y, hi.x, hi.y);
}

}  // namespace

// ---- Canvas ------------------------------------------------------------------------------------

void Canvas::reflect(TypeBuilder<Canvas>& t) {
    t.field("renderMode", &Canvas::renderMode);
    t.field("sortingOrder", &Canvas::sortingOrder);
    t.field("scaleMode", &Canvas::scaleMode);
    t.field("referenceResolution", &Canvas::referenceResolution);
    t.field("matchWidthOrHeight", &Canvas::matchWidthOrHeight, {0, 1});
    t.field("scaleFactor", &Canvas::scaleFactor, {0.001, 1000});
}

void Canvas::onEnable() { world().service<UISystem>().addCanvas(*this); }

void Canvas::onDisable() {
    if (auto* ui = world().findService<UISystem>()) ui->removeCanvas(*this);
}

float Canvas::appliedScaleFactor() const {
    if (renderMode == CanvasRenderMode::WorldSpace) return 1;
    // A factor of zero or less counts as 1, since canvasRect() divides by the result.
    if (scaleMode == CanvasScaleMode::ConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1;
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
    const World* w = gameObject().world();
    const float width = static_cast<float>(w ? w->screenWidth() : 1280);
    const float height = static_cast<float>(w ? w->screenHeight() : 720);
    const float logWidth = std::log2(width / referenceResolution.x);
    const float logHeight = std::log2(height / referenceResolution.y);
    // Blending logarithms gives the geometric mean at 0.5. A 1600x600 screen against 800x600 has
    // ratios 2 and 1, hence logs 1 and 0, and a factor of 2^0.5, about 1.41.
    return std::exp2(mathf::lerp(logWidth, logHeight, matchWidthOrHeight));
}

Rect Canvas::canvasRect() const {
    if (renderMode == CanvasRenderMode::WorldSpace) {
        const RectTransform* rt = getComponent<RectTransform>();
        if (!rt) return {};
        // The rect is placed about the pivot, and sizeDelta is the whole size because a root has
        // no parent span to add.
        return {-rt->pivot.x * rt->sizeDelta.x, -rt->pivot.y * rt->sizeDelta.y, rt->sizeDelta.x, rt->sizeDelta.y};
    }
    const World* w = gameObject().world();
    const float scale = appliedScaleFactor();
    return {0, 0, static_cast<float>(w ? w->screenWidth() : 1280) / scale,
            static_cast<float>(w ? w->screenHeight() : 720) / scale};
}

bool Canvas::isRootCanvas() const {
    const Transform* p = transform().parent();
    return !p || !p->gameObject().getComponentInParent<Canvas>();
}

Canvas* rootCanvasOf(const GameObject& object) {
    Canvas* root = nullptr;
    for (const Transform* t = &object.transform(); t; t = t->parent()) {
        // Each canvas found higher up replaces the previous one, so the outermost remains.
        if (Canvas* c = t->gameObject().getComponent<Canvas>()) root = c;
    }
    return root;
}

// ---- RectTransform -----------------------------------------------------------------------------

void RectTransform::reflect(TypeBuilder<RectTransform>& t) {
    t.field("anchorMin", &RectTransform::anchorMin);
    t.field("anchorMax", &RectTransform::anchorMax);
    t.field("pivot", &RectTransform::pivot);
    t.field("sizeDelta", &RectTransform::sizeDelta);
}

Vector2 RectTransform::anchoredPosition() const {
    const Vector3& p = transform().localPosition();
    return {p.x, p.y};
}

void RectTransform::setAnchoredPosition(Vector2 position) {
    // The z is carried over, as layout owns only x and y.
    transform().setLocalPosition({position.x, position.y, transform().localPosition().z});
}

Vector2 RectTransform::offsetMin() const { return anchoredPosition() - Vector2::scale(sizeDelta, pivot); }

void RectTransform::setOffsetMin(Vector2 offset) {
    // The change must be measured before sizeDelta is altered, because offsetMin() depends on it.
    // With pivot 0.5, size 100 and position 0, moving the offset from -50 to -70 gives size 120
    // and position -10, and the upper corner stays at 50.
    const Vector2 change = offset - offsetMin();
    sizeDelta -= change;
    setAnchoredPosition(anchoredPosition() + Vector2::scale(change, Vector2::one() - pivot));
}

Vector2 RectTransform::offsetMax() const {
    return anchoredPosition() + Vector2::scale(sizeDelta, Vector2::one() - pivot);
}

void RectTransform::setOffsetMax(Vector2 offset) {
    const Vector2 change = offset - offsetMax();
    sizeDelta += change;
    // The pivot moves by its share of the growth: with pivot 0 it is the fixed corner and stays
    // put.
    setAnchoredPosition(anchoredPosition() + Vector2::scale(change, pivot));
}

Rect RectTransform::rect() const { return frameOf(gameObject()).local; }

Rect RectTransform::canvasRect() const { return placed(frameOf(gameObject())); }

Rect RectTransform::screenRect() const {
    const Rect r = canvasRect();
    const Canvas* c = canvas();
    // Without a canvas the layout was already done against the screen in pixels, so the factor is
    // 1.
    const float s = c ? c->appliedScaleFactor() : 1;
    return {r.x * s, r.y * s, r.width * s, r.height * s};
}

Canvas* RectTransform::canvas() const { return rootCanvasOf(gameObject()); }

}  // namespace engine
