#pragma once

#include "engine/core/component.h"
#include "engine/math/rect.h"
#include "engine/math/vector2.h"

namespace engine {

template <class T> struct TypeBuilder;
class RectTransform;

enum class CanvasRenderMode { ScreenSpaceOverlay, WorldSpace };
enum class CanvasScaleMode { ConstantPixelSize, ScaleWithScreenSize };

// The root of a UI tree. A screen-space canvas covers the screen: its size in canvas units is the
// screen size divided by the scale factor, its origin the screen's lower left. A world-space canvas
// (labels and bars over objects in the scene) is laid out from its own RectTransform's size and is
// never hit by pointers. A canvas below another canvas lays out and sorts as part of the outer one.
class Canvas : public Component {
public:
    CanvasRenderMode renderMode = CanvasRenderMode::ScreenSpaceOverlay;
    int sortingOrder = 0;  // higher draws later, on top
    CanvasScaleMode scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    Vector2 referenceResolution{800, 600};
    // ScaleWithScreenSize: 0 follows the width, 1 the height, between blends them logarithmically.
    float matchWidthOrHeight = 0.5f;
    float scaleFactor = 1;  // ConstantPixelSize

    static void reflect(TypeBuilder<Canvas>& t);
    void onEnable() override;
    void onDisable() override;

    // Screen pixels per canvas unit at the world's current screen size.
    float appliedScaleFactor() const;
    // The canvas's extent in canvas units, with its lower left at (0, 0) for screen space.
    Rect canvasRect() const;
    bool isRootCanvas() const;
};

// The rectangle layout of a UI element, beside its Transform (which stays component 0).
//
// The element's anchored position (its pivot relative to the anchor reference point) is its
// Transform's local position x and y: setAnchoredPosition and Transform::setLocalPosition address
// the same value, so code that moves a knob through its local position moves its rect. The
// Transform's local scale x and y scale the rect about its pivot (and everything below it);
// rotation is ignored by layout and hit testing. Objects without a RectTransform between an
// element and its canvas are skipped by the layout.
class RectTransform : public Component {
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 sizeDelta{100, 100};  // size minus the anchors' span

    static void reflect(TypeBuilder<RectTransform>& t);

    Vector2 anchoredPosition() const;
    void setAnchoredPosition(Vector2 position);
    // The lower-left corner relative to the lower-left anchor, and the upper-right corner relative
    // to the upper-right anchor. Setting one keeps the other corner in place.
    Vector2 offsetMin() const;
    void setOffsetMin(Vector2 offset);
    Vector2 offsetMax() const;
    void setOffsetMax(Vector2 offset);

    // In the element's own units, relative to its pivot (unscaled).
    Rect rect() const;
    // In canvas units of its root canvas (scales applied).
    Rect canvasRect() const;
    // In screen pixels, origin lower left (for a world-space canvas: canvas units).
    Rect screenRect() const;
    // The root canvas above (or on) this element; null when there is none.
    Canvas* canvas() const;
};

// The root canvas an object belongs to (its own or its nearest ancestor's outermost); null if none.
Canvas* rootCanvasOf(const GameObject& object);

}  // namespace engine
