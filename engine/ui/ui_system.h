#pragma once

#include <map>
#include <string_view>
#include <vector>

#include "engine/core/world.h"
#include "engine/input/input_system.h"
#include "engine/math/vector2.h"
#include "engine/ui/events.h"
#include "engine/ui/layout.h"

namespace engine {

class Graphic;

// Routes pointers into the UI. Each frame (after start, before update; also while the time scale
// is 0) it takes the pointer changes the InputSystem sampled and, pointer by pointer:
// - down: finds the topmost raycast target under the point; the nearest object from there up that
//   handles pointer-down (else pointer-click) takes the press, the nearest that handles drag takes
//   the drags; both receive the event;
// - move while held: a drag event to the object that took the drags;
// - up: an up event to the object that took the press, then a click if the topmost target under
//   the release leads to that same object.
// "Handles" means a component, enabled on an active object, that overrides the pointer hook.
// Several pointers (the mouse and touches) are tracked independently.
//
// Topmost: screen-space root canvases from the highest sortingOrder down (on a tie the canvas
// enabled later first), and inside a canvas the graphic drawn last (children after their parent,
// later siblings after earlier ones).
//
// It also tells the InputSystem where the controls are (a raycast target whose object or an ancestor
// takes a press or a drag), so that a finger on one is not the mouse button.
class UISystem : public WorldService, public PointerControls {
public:
    explicit UISystem(World& world);
    int order() const override { return 50; }
    void dispatchEvents() override;

    void addCanvas(Canvas& canvas);
    void removeCanvas(Canvas& canvas);
    // Active root canvases in drawing order (the desktop draws them in this order).
    std::vector<Canvas*> canvasesInDrawOrder() const;

    // The object of the topmost raycast target at a screen point; null over no UI.
    GameObject* raycast(Vector2 screenPoint) const;
    // The pointer's last known position is over a raycast target.
    bool isPointerOverUI(int pointerId = 0) const;
    bool controlAt(Vector2 screenPoint) const override;
    // The pointer's event data while it is known (held, or the mouse once it has moved).
    const PointerEventData* pointer(int pointerId) const;

    // For tests and automation: a click on the button of this object (or of the active object found
    // by name or path), delivered at once as a press, release and click at the centre of its rect.
    // False, with a logged warning saying why, when there is no such object, it has no button, or
    // the button is inactive, disabled or not interactable.
    bool clickButton(GameObject& object);
    bool clickButton(std::string_view nameOrPath);

private:
    struct PointerState {
        PointerEventData data;
        Ref<GameObject> dragTarget;
        bool held = false;
    };

    void pointerDown(PointerState& p, Vector2 position);
    void pointerMove(PointerState& p, Vector2 position);
    void pointerUp(PointerState& p, Vector2 position);
    void deliver(GameObject* target, Hook hook, PointerEventData& data);

    std::vector<Canvas*> canvases_;
    std::map<int, PointerState> pointers_;
};

// The nearest object from `hit` up that handles the hook; null when none does.
GameObject* pointerHandlerOf(GameObject* hit, Hook hook);

}  // namespace engine
