/*
 * Turns the pointer changes sampled by the InputSystem into hook calls on UI components. Each
 * pointer has a state that lasts between events: a press picks the object that gets the release
 * and the one that gets the drags, and moves and the release then use those choices. raycast()
 * finds what lies under a point, pointerHandlerOf() climbs from there to an object that reacts,
 * and deliver() makes the calls. Canvases add and remove themselves, and the order they were added
 * in breaks ties in drawing and hit testing. clickButton() skips the raycast and delivers straight
 * to its object.
 */
#include "engine/ui/ui_system.h"

#include <algorithm>

#include "engine/input/input_system.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphics.h"

namespace engine {
namespace {

// Pointer events of clicks made by clickButton, so handlers can tell them from real pointers.
constexpr int kAutomationPointer = -1;

bool handles(const GameObject& g, Hook hook) {
    for (const auto& c : g.components()) {
        if (!c->isDestroyed() && c->type().has(hook) && c->isActiveAndEnabled()) return true;
    }
    return false;
}

const char* hookName(Hook hook) {
    switch (hook) {
        case HookPointerDown: return "OnPointerDown";
        case HookPointerDrag: return "OnPointerDrag";
        case HookPointerUp: return "OnPointerUp";
        default: return "OnPointerClick";
    }
}

// The last raycast target drawn at the point under `g`, in drawing order.
void hitIn(GameObject& g, Vector2 point, GameObject*& hit) {
    // An inactive object ends the search for its whole subtree.
    if (!g.activeInHierarchy()) return;
    if (const RectTransform* rt = g.getComponent<RectTransform>()) {
        for (const auto& c : g.components()) {
            const auto* graphic = dynamic_cast<const Graphic*>(c.get());
            // Any enabled raycast target on the object is enough, and the object is recorded once.
            // Without a RectTransform there is no rect to test, but the children are still
            // searched.
            if (graphic && !graphic->isDestroyed() && graphic->raycastTarget && graphic->isActiveAndEnabled() &&
                rt->screenRect().contains(point)) {
                hit = &g;
                break;
            }
        }
    }
    // Children are visited after their parent and in order, each hit replacing the last, so the
    // one drawn on top remains. They are tested even when the point misses the parent, so a child
    // reaching outside its parent's rect can still be hit.
    for (Transform* child : g.transform().children()) hitIn(child->gameObject(), point, hit);
}

}  // namespace

GameObject* pointerHandlerOf(GameObject* hit, Hook hook) {
    // The climb starts at the hit object itself, and a null hit gives null, so callers can pass a
    // raycast result straight in.
    for (GameObject* g = hit; g; g = g->transform().parent() ? &g->transform().parent()->gameObject() : nullptr) {
        if (handles(*g, hook)) return g;
    }
    return nullptr;
}

// The input service comes before this one in the world's order and goes first, so it never holds a
// UISystem that is gone.
UISystem::UISystem(World& world) : WorldService(world) { world.service<InputSystem>().setPointerControls(this); }

void UISystem::addCanvas(Canvas& canvas) {
    // A canvas is listed once. One that was disabled and enabled again goes to the end, and so on
    // top of others with the same sortingOrder.
    if (std::find(canvases_.begin(), canvases_.end(), &canvas) == canvases_.end()) canvases_.push_back(&canvas);
}

void UISystem::removeCanvas(Canvas& canvas) { std::erase(canvases_, &canvas); }

std::vector<Canvas*> UISystem::canvasesInDrawOrder() const {
    std::vector<Canvas*> out;
    for (Canvas* c : canvases_) {
        if (!c->isDestroyed() && c->isActiveAndEnabled() && c->isRootCanvas()) out.push_back(c);
    }
    // The sort must be stable to keep the order of enabling on ties: A(0), B(1), C(0) become A, C,
    // B, and raycast() then tries B, C, A.
    std::stable_sort(out.begin(), out.end(), [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return out;
}

GameObject* UISystem::raycast(Vector2 screenPoint) const {
    const std::vector<Canvas*> order = canvasesInDrawOrder();
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        if ((*it)->renderMode != CanvasRenderMode::ScreenSpaceOverlay) continue;
        GameObject* hit = nullptr;
        hitIn((*it)->gameObject(), screenPoint, hit);
        // The first canvas with a hit settles it, even if nothing there handles pointers; canvases
        // below are not tried.
        if (hit) return hit;
    }
    return nullptr;
}

bool UISystem::isPointerOverUI(int pointerId) const {
    // Tests the stored position against the layout as it is now, so the answer can change while
    // the pointer rests. An unknown pointer is over nothing.
    auto it = pointers_.find(pointerId);
    return it != pointers_.end() && raycast(it->second.data.position) != nullptr;
}

bool UISystem::controlAt(Vector2 screenPoint) const {
    GameObject* hit = raycast(screenPoint);
    return pointerHandlerOf(hit, HookPointerDown) || pointerHandlerOf(hit, HookPointerClick) ||
           pointerHandlerOf(hit, HookPointerDrag);
}

const PointerEventData* UISystem::pointer(int pointerId) const {
    auto it = pointers_.find(pointerId);
    return it == pointers_.end() ? nullptr : &it->second.data;
}

// ---- dispatch ----------------------------------------------------------------------------------

void UISystem::dispatchEvents() {
    const InputSystem* input = world().findService<InputSystem>();
    if (!input) return;
    for (const PointerEvent& e : input->pointerEvents()) {
        // Creates the state on a pointer's first event. References into a std::map stay valid when
        // other entries are added, so p holds through the handlers.
        PointerState& p = pointers_[e.pointerId];
        p.data.pointerId = e.pointerId;
        switch (e.phase) {
            case PointerPhase::Down: pointerDown(p, e.position); break;
            case PointerPhase::Move: pointerMove(p, e.position); break;
            case PointerPhase::Up: pointerUp(p, e.position); break;
        }
    }
}

void UISystem::pointerDown(PointerState& p, Vector2 position) {
    PointerEventData& d = p.data;
    p.held = true;
    d.position = position;
    d.pressPosition = position;
    d.delta = Vector2::zero();
    d.dragging = false;
    GameObject* hit = raycast(position);
    d.hovered = hit;
    GameObject* press = pointerHandlerOf(hit, HookPointerDown);
    // An object that handles only clicks still has to be remembered as pressed, or pointerUp would
    // have nothing to compare with. The down event delivered below then finds no receiver on it.
    if (!press) press = pointerHandlerOf(hit, HookPointerClick);
    d.pressed = press;
    // Chosen separately from the press, so dragging that starts on a button can go to an ancestor
    // of it.
    p.dragTarget = pointerHandlerOf(hit, HookPointerDrag);
    deliver(press, HookPointerDown, d);
}

void UISystem::pointerMove(PointerState& p, Vector2 position) {
    PointerEventData& d = p.data;
    d.delta = position - d.position;
    d.position = position;
    // The position is stored before this exit, so a mouse moving with nothing held still keeps
    // isPointerOverUI() current.
    if (!p.held || d.delta == Vector2::zero()) return;
    d.dragging = true;
    d.hovered = raycast(position);
    // The target was fixed at the press, so drags keep reaching it after the pointer has left its
    // rect.
    deliver(p.dragTarget.get(), HookPointerDrag, d);
}

void UISystem::pointerUp(PointerState& p, Vector2 position) {
    PointerEventData& d = p.data;
    // A release without a press before it is ignored.
    if (!p.held) return;
    d.delta = position - d.position;
    d.position = position;
    GameObject* hit = raycast(position);
    d.hovered = hit;
    GameObject* press = d.pressed.get();
    deliver(press, HookPointerUp, d);
    // A press on a button's label and a release on its background both lead up to the button, so
    // it is clicked. Released elsewhere, the object gets the up event alone.
    if (press && pointerHandlerOf(hit, HookPointerClick) == press) deliver(press, HookPointerClick, d);
    // Reset only after delivery, so the up and click handlers can still read pressed and dragging.
    p.held = false;
    d.pressed = nullptr;
    d.dragging = false;
    p.dragTarget = nullptr;
}

void UISystem::deliver(GameObject* target, Hook hook, PointerEventData& data) {
    if (!target || !target->activeInHierarchy()) return;
    // A snapshot of Refs: handlers may add, remove or destroy components.
    std::vector<Ref<Component>> receivers;
    for (const auto& c : target->components()) {
        if (c->type().has(hook)) receivers.emplace_back(c.get());
    }
    for (const Ref<Component>& r : receivers) {
        Component* c = r.get();
        // Checked again right before each call, because an earlier receiver may have destroyed or
        // disabled this one.
        if (!c || !c->isActiveAndEnabled()) continue;
        world().guarded(*c, hookName(hook), [&] {
            switch (hook) {
                case HookPointerDown: c->onPointerDown(data); break;
                case HookPointerDrag: c->onPointerDrag(data); break;
                case HookPointerUp: c->onPointerUp(data); break;
                default: c->onPointerClick(data); break;
            }
        });
    }
}

// ---- automation --------------------------------------------------------------------------------

bool UISystem::clickButton(GameObject& object) {
    const auto refuse = [&](const char* why) {
        world().log().warning("Cannot click '" + object.name() + "': " + why);
        return false;
    };
    const Button* button = object.getComponent<Button>();
    if (!button) return refuse("it has no Button");
    // The checks run from the object to the button's own settings, so the warning names the first
    // obstacle.
    if (!object.activeInHierarchy()) return refuse("it is inactive");
    if (!button->enabled()) return refuse("its Button is disabled");
    if (!button->interactable) return refuse("its Button is not interactable");
    // The event data is local and is not entered in pointers_, so a real pointer held at the same
    // time keeps its state.
    PointerEventData data;
    data.pointerId = kAutomationPointer;
    if (const auto* rt = object.getComponent<RectTransform>()) data.position = rt->screenRect().center();
    data.pressPosition = data.position;
    data.pressed = &object;
    data.hovered = &object;
    // Same order as a real press and release. No raycast is made, so a button covered by other UI
    // is clicked all the same.
    deliver(&object, HookPointerDown, data);
    deliver(&object, HookPointerUp, data);
    deliver(&object, HookPointerClick, data);
    return true;
}

bool UISystem::clickButton(std::string_view nameOrPath) {
    GameObject* g = world().find(nameOrPath);
    if (!g) {
        world().log().warning("Cannot click '" + std::string(nameOrPath) + "': no active object of that name");
        return false;
    }
    return clickButton(*g);
}

}  // namespace engine
