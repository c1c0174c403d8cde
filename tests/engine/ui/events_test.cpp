/*
 * Checks how pointer input reaches UI objects: which object is hit, which handler takes the event,
 * and when a press and release become a click. Tests queue input on the InputSystem and then tick
 * the world, which delivers the queued events to buttons, bound pointer events and component
 * hooks. Small recording components note what arrives. Other tests check that clones keep the
 * calls bound in content, that pointers on controls do not act as the mouse button, and that
 * clickButton gives a reason when it refuses.
 */
#include <gtest/gtest.h>

#include "engine/content/content.h"
#include "engine/input/input_system.h"
#include "engine/ui/controls.h"
#include "engine/ui/register.h"
#include "engine/ui/ui_system.h"

namespace engine {
namespace {

// Target for bound calls. A call names its operation as text, so only what reflect() registers
// under a name can be bound.
struct Counter : Component {
    int clicks = 0;
    int sum = 0;
    void OnBtnClick() { ++clicks; }
    void Add(int n) { sum += n; }
    static void reflect(TypeBuilder<Counter>& t) {
        t.operation("OnBtnClick", &Counter::OnBtnClick);
        t.operation("Add", &Counter::Add);
    }
};

// Records what the bound pointer operations receive.
struct Stick : Component {
    struct Seen {
        std::string what;
        int pointer;
        Vector2 position, delta, press;
        // Compares every field, which lets the tests check a whole recorded sequence against a
        // literal list.
        friend bool operator==(const Seen&, const Seen&) = default;
    };
    std::vector<Seen> seen;
    void record(const char* what, PointerEventData* d) {
        // On a null pointer the assertion returns before the reads below; it needs a function that
        // returns void.
        ASSERT_NE(d, nullptr);
        seen.push_back({what, d->pointerId, d->position, d->delta, d->pressPosition});
    }
    void JoyDown(PointerEventData* d) { record("down", d); }
    void JoyMove(PointerEventData* d) { record("drag", d); }
    void JoyUp(PointerEventData* d) { record("up", d); }
    static void reflect(TypeBuilder<Stick>& t) {
        t.operation("JoyDown", &Stick::JoyDown);
        t.operation("JoyMove", &Stick::JoyMove);
        t.operation("JoyUp", &Stick::JoyUp);
    }
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace that encloses
// Stick. It makes a failed comparison readable.
void PrintTo(const Stick::Seen& s, std::ostream* os) {
    *os << s.what << " #" << s.pointer << " at (" << s.position.x << ", " << s.position.y << ") delta (" << s.delta.x
        << ", " << s.delta.y << ") from (" << s.press.x << ", " << s.press.y << ")";
}

// Overrides the pointer hooks directly, as game components may.
struct HookRecorder : Component {
    std::vector<std::string> seen;
    bool fail = false;
    void onPointerDown(PointerEventData& d) override {
        // Throws before anything is recorded, so a failing press leaves no "down" entry in the
        // list.
        if (fail) throw std::runtime_error("broken handler");
        seen.push_back("down " + std::to_string(d.pointerId));
    }
    void onPointerClick(PointerEventData& d) override { seen.push_back("click " + std::to_string(d.pointerId)); }
};

class UIEvents : public ::testing::Test {
protected:
    void SetUp() override {
        // SetUp runs for every test, while the initialiser of a static local runs once in the
        // process, so each type is registered a single time.
        static const bool once = [] {
            registerUITypes();
            registerType<Counter>("TestCounter");
            registerType<Stick>("TestStick");
            registerType<HookRecorder>("TestHookRecorder");
            return true;
        }();
        (void)once;
        // The map belongs to this test's world and has to be set each time. "Fire" follows the
        // mouse button, which lets tests see whether a pointer counts as that button.
        input.setMap(parseInputMap("input.json", R"({"buttons": [ {"name": "Fire", "keys": ["Mouse0"]} ]})"));
    }

    // A canvas in screen pixels (scale 1).
    GameObject& canvas(const char* name, int sortingOrder = 0) {
        GameObject& g = world.createObject(name);
        auto* c = g.addComponent<Canvas>();
        // One canvas unit is one pixel here, so rectangles and pointer positions in the tests use
        // the same numbers.
        c->scaleMode = CanvasScaleMode::ConstantPixelSize;
        c->sortingOrder = sortingOrder;
        return g;
    }
    // An image covering `r` (pixels from the canvas's lower left).
    GameObject& box(GameObject& parent, const char* name, Rect r) {
        GameObject& g = world.createObject(name);
        g.transform().setParent(&parent.transform(), false);
        auto* rt = g.addComponent<RectTransform>();
        // With the anchors and the pivot at the lower left, the anchored position is the box's own
        // lower-left corner, measured from that of its parent, and sizeDelta is its full size.
        rt->anchorMin = rt->anchorMax = rt->pivot = Vector2::zero();
        rt->sizeDelta = r.size();
        rt->setAnchoredPosition(r.position());
        g.addComponent<Image>();
        return g;
    }
    Button& button(GameObject& parent, const char* name, Rect r) { return *box(parent, name, r).addComponent<Button>(); }
    void press(Vector2 at, Vector2 releaseAt, int pointer = kMousePointer) {
        // Both events are queued before the single tick, so this also covers a press and release
        // that arrive within one step.
        input.pointerDown(pointer, at);
        input.pointerUp(pointer, releaseAt);
        world.tick(0.02f);
    }
    void press(Vector2 at) { press(at, at); }

    // Declared before the two references below, which are initialised from it.
    World world;
    InputSystem& input = world.service<InputSystem>();
    UISystem& ui = world.service<UISystem>();
};

TEST_F(UIEvents, AClickCallsBoundAndCodeListenersUntilTheyAreRemoved) {
    GameObject& c = canvas("Canvas");
    Button& b = button(c, "btn", {100, 100, 200, 50});
    auto* target = world.createObject("target").addComponent<Counter>();
    b.onClick.calls.push_back({target, "OnBtnClick"});
    // A bound call can carry a fixed argument: here Add receives 5 on each click, whatever the
    // pointer did.
    BoundCall add{target, "Add", CallArgument::Int};
    add.intValue = 5;
    b.onClick.calls.push_back(add);
    int first = 0, second = 0;
    const int firstId = b.onClick.addListener([&] { ++first; });
    b.onClick.addListener([&] { ++second; });

    press({150, 120});
    EXPECT_EQ(target->clicks, 1);
    EXPECT_EQ(target->sum, 5);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);

    EXPECT_TRUE(b.onClick.removeListener(firstId));
    // An id is good for one removal; the second try finds nothing and reports it.
    EXPECT_FALSE(b.onClick.removeListener(firstId));
    press({150, 120});
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);

    // Removes the listeners added from code only. The bound calls run on the third press too,
    // which makes 3 clicks and a sum of 15.
    b.onClick.removeAllListeners();
    EXPECT_EQ(b.onClick.listenerCount(), 0);
    press({150, 120});
    EXPECT_EQ(second, 2);
    EXPECT_EQ(target->clicks, 3) << "calls bound in content stay";
    EXPECT_EQ(target->sum, 15);
}

TEST_F(UIEvents, AClickNeedsPressAndReleaseOverTheSameInteractableButton) {
    struct Case {
        const char* what;
        Vector2 down, up;
        bool interactable;
        float timeScale;
        int clicksA, clicksB;
    };
    // A covers x from 0 to 100 and B from 100 to 200, both 100 high, so (110, 10) lies on B and
    // (500, 500) on neither. The last row shows that buttons still work while game time is
    // stopped.
    const Case cases[] = {
        {"press and release on A", {10, 10}, {20, 20}, true, 1, 1, 0},
        {"released outside", {10, 10}, {500, 500}, true, 1, 0, 0},
        {"pressed outside, released on A", {500, 500}, {10, 10}, true, 1, 0, 0},
        {"pressed on A, released on B", {10, 10}, {110, 10}, true, 1, 0, 0},
        {"not interactable", {10, 10}, {10, 10}, false, 1, 0, 0},
        {"time scale 0", {110, 10}, {110, 10}, true, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a world of its own, so no press, listener or time scale carries over from
        // the case before.
        World w;
        InputSystem& in = w.service<InputSystem>();
        GameObject& root = w.createObject("Canvas");
        root.addComponent<Canvas>()->scaleMode = CanvasScaleMode::ConstantPixelSize;
        int clicks[2] = {0, 0};
        for (int i = 0; i < 2; ++i) {
            GameObject& g = w.createObject(i == 0 ? "A" : "B");
            g.transform().setParent(&root.transform(), false);
            auto* rt = g.addComponent<RectTransform>();
            rt->anchorMin = rt->anchorMax = rt->pivot = Vector2::zero();
            rt->sizeDelta = {100, 100};
            rt->setAnchoredPosition({100.0f * static_cast<float>(i), 0});
            g.addComponent<Image>();
            auto* b = g.addComponent<Button>();
            b->interactable = c.interactable;
            // The index is captured by value because the listener runs after this loop has ended;
            // the counters are captured by reference and outlive it.
            b->onClick.addListener([&clicks, i] { ++clicks[i]; });
        }
        w.setTimeScale(c.timeScale);
        in.pointerDown(kMousePointer, c.down);
        // Here the press gets a tick of its own, unlike in press(), so it must be remembered until
        // the release arrives.
        w.tick(0.02f);
        in.pointerUp(kMousePointer, c.up);
        w.tick(0.02f);
        EXPECT_EQ(clicks[0], c.clicksA);
        EXPECT_EQ(clicks[1], c.clicksB);
    }
}

// The button's bound call points at the counter on its parent panel. Copying the panel therefore
// copies both ends of that reference.
constexpr const char* kPanel = R"({"objects": [
  { "id": "canvas", "name": "Canvas",
    "components": [ {"type": "Canvas", "fields": {"scaleMode": "ConstantPixelSize"}} ],
    "children": [
      { "id": "panel", "name": "Panel",
        "components": [ {"type": "RectTransform"}, {"type": "TestCounter"} ],
        "children": [
          { "name": "Btn", "transform": {"position": [0, 0, 0]},
            "components": [ {"type": "RectTransform"}, {"type": "Image"},
              {"type": "Button", "fields": {"onClick": {"calls": [
                {"target": {"ref": "panel", "component": "TestCounter"}, "operation": "Add",
                 "argument": "Int", "intValue": 3} ]}}} ] } ] } ] } ] })";

TEST_F(UIEvents, BoundCallsAreClonedOntoTheCopyAndCodeListenersAreNot) {
    Content& content = world.service<Content>();
    world.addScene(content.buildSceneFromText("panel.json", kPanel));
    GameObject& panel = *world.find("Canvas/Panel");
    Button& original = *world.find("Canvas/Panel/Btn")->getComponent<Button>();
    int codeClicks = 0;
    // Added before the copy is made; otherwise the clone could not be shown to leave code
    // listeners behind.
    original.onClick.addListener([&] { ++codeClicks; });

    GameObject& copy = world.instantiate(panel, InstantiateOptions{.parent = &world.find("Canvas")->transform()});
    Button& copied = *copy.transform().find("Btn")->gameObject().getComponent<Button>();
    EXPECT_EQ(copied.onClick.listenerCount(), 0);
    ASSERT_EQ(copied.onClick.calls.size(), 1u);
    // The reference was moved to the copy's own counter. Had it been copied as it stood, clicking
    // the copy would add to the original panel.
    EXPECT_EQ(copied.onClick.calls[0].target.get(), copy.getComponent<Counter>());

    EXPECT_TRUE(ui.clickButton(copied.gameObject()));
    EXPECT_EQ(copy.getComponent<Counter>()->sum, 3);
    // Both counters are checked after the copy's click: 3 on the copy and still 0 on the original.
    EXPECT_EQ(panel.getComponent<Counter>()->sum, 0);
    EXPECT_EQ(codeClicks, 0);

    // The original kept its own target and its code listener, so its first click gives 3 and 1.
    EXPECT_TRUE(ui.clickButton("Canvas/Panel/Btn"));
    EXPECT_EQ(panel.getComponent<Counter>()->sum, 3);
    EXPECT_EQ(codeClicks, 1);
}

// The screen is 1280 x 720 and the canvas scales by 2 from 640 x 360: the stick's base covers
// pixels (40, 40) to (240, 240), the shoot button (1000, 40) to (1200, 240).
constexpr const char* kControls = R"({"objects": [
  { "name": "Canvas",
    "components": [ {"type": "Canvas", "fields": {"referenceResolution": [640, 360]}} ],
    "children": [
      { "id": "area", "name": "joystickArea", "transform": {"position": [20, 20, 0]},
        "components": [
          {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0]}},
          {"type": "Image"}, {"type": "TestStick"},
          {"type": "PointerEvents", "fields": {
            "down": {"calls": [ {"target": {"ref": "area", "component": "TestStick"}, "operation": "JoyDown"} ]},
            "drag": {"calls": [ {"target": {"ref": "area", "component": "TestStick"}, "operation": "JoyMove"} ]},
            "up":   {"calls": [ {"target": {"ref": "area", "component": "TestStick"}, "operation": "JoyUp"} ]} }} ],
        "children": [ { "name": "joystickCenter",
          "components": [ {"type": "RectTransform"}, {"type": "Image", "fields": {"raycastTarget": false}} ] } ] },
      { "id": "shoot", "name": "shoot", "transform": {"position": [500, 20, 0]},
        "components": [
          {"type": "RectTransform", "fields": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0]}},
          {"type": "Image"}, {"type": "TestStick"},
          {"type": "PointerEvents", "fields": {
            "down": {"calls": [ {"target": {"ref": "shoot", "component": "TestStick"}, "operation": "JoyDown"} ]},
            "up":   {"calls": [ {"target": {"ref": "shoot", "component": "TestStick"}, "operation": "JoyUp"} ]} }} ] } ] } ] })";

TEST_F(UIEvents, TwoPointersDragAndPressTheirOwnTargetsWithTheirEventData) {
    Content& content = world.service<Content>();
    world.addScene(content.buildSceneFromText("controls.json", kControls));
    Stick& stick = *world.find("joystickArea")->getComponent<Stick>();
    Stick& shoot = *world.find("shoot")->getComponent<Stick>();
    using Seen = Stick::Seen;

    input.pointerDown(1, {100, 100});
    input.pointerDown(2, {1100, 100});
    world.tick(0.02f);
    // At the press there is no movement yet: the delta is zero and the press position equals the
    // current one.
    EXPECT_EQ(stick.seen, (std::vector<Seen>{{"down", 1, {100, 100}, {0, 0}, {100, 100}}}));
    EXPECT_EQ(shoot.seen, (std::vector<Seen>{{"down", 2, {1100, 100}, {0, 0}, {1100, 100}}}));

    // All of these are queued for one tick. Each move is delivered as a drag of its own and is not
    // merged with the others.
    input.pointerMove(1, {130, 90});
    input.pointerMove(2, {1110, 100});  // the shoot button binds no drag
    input.pointerMove(1, {600, 300});   // off the base: drags still go to it
    input.pointerUp(2, {1110, 100});
    world.tick(0.02f);
    // A delta is measured from the pointer's previous position and not from the press: (600, 300)
    // less (130, 90) is (470, 210). The press position stays at (100, 100) throughout.
    EXPECT_EQ(stick.seen, (std::vector<Seen>{{"down", 1, {100, 100}, {0, 0}, {100, 100}},
                                             {"drag", 1, {130, 90}, {30, -10}, {100, 100}},
                                             {"drag", 1, {600, 300}, {470, 210}, {100, 100}}}));
    // Only the press and the release are there, because this control binds no drag and pointer 2's
    // move was not handed to anything else.
    ASSERT_EQ(shoot.seen.size(), 2u);
    EXPECT_EQ(shoot.seen[1], (Seen{"up", 2, {1110, 100}, {0, 0}, {1100, 100}}));

    // Let go far from the base, yet the release goes to the stick, since the object that took the
    // press keeps the pointer until it ends.
    input.pointerUp(1, {600, 300});
    world.tick(0.02f);
    ASSERT_EQ(stick.seen.size(), 4u);
    EXPECT_EQ(stick.seen[3], (Seen{"up", 1, {600, 300}, {0, 0}, {100, 100}}));
    EXPECT_EQ(shoot.seen.size(), 2u);
}

TEST_F(UIEvents, APointerOnAnOnScreenControlIsNeverTheMouseButton) {
    Content& content = world.service<Content>();
    world.addScene(content.buildSceneFromText("controls.json", kControls));
    // A second canvas over the same screen. Its image and its button are placed clear of the
    // controls, so each case hits one known thing or nothing.
    GameObject& hud = canvas("Hud");
    box(hud, "picture", {600, 600, 100, 100});  // an image nothing handles
    button(hud, "btn", {300, 500, 100, 50});
    struct Case {
        const char* what;
        int pointer;
        Vector2 at;
        bool mouseButton;
    };
    // What counts is whether the object hit has a handler, not whether something was hit: the
    // plain image still lets the pointer act as the mouse button. A finger and the mouse are
    // treated alike.
    const Case cases[] = {
        {"a finger on the stick", 1, {100, 100}, false},
        {"the mouse on the stick", kMousePointer, {100, 100}, false},
        {"a finger on the shoot control", 2, {1100, 100}, false},
        {"a finger on a button", 3, {350, 520}, false},
        {"a finger on an image that handles nothing", 1, {650, 650}, true},
        {"the mouse over the play area", kMousePointer, {640, 400}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        input.pointerDown(c.pointer, c.at);
        world.tick(0.02f);
        EXPECT_EQ(input.getButton("Fire"), c.mouseButton);
        EXPECT_EQ(input.getMouseButtonDown(0), c.mouseButton);
        // Ends the press within the case, so the next one starts with no pointer held.
        input.pointerUp(c.pointer, c.at);
        world.tick(0.02f);
        // A press that never counted as the mouse button must not produce a release of it either.
        EXPECT_EQ(input.getButtonUp("Fire"), c.mouseButton);
        EXPECT_FALSE(input.getButton("Fire"));
    }
}

TEST_F(UIEvents, TheMouseButtonFollowsOnlyThePointersOffTheControls) {
    Content& content = world.service<Content>();
    world.addScene(content.buildSceneFromText("controls.json", kControls));
    // Two pointers are down at once, and only the second may drive the button.
    input.pointerDown(1, {100, 100});                // the stick
    input.pointerDown(kMousePointer, {640, 400});    // the play area
    world.tick(0.02f);
    EXPECT_TRUE(input.getButtonDown("Fire"));
    input.pointerUp(kMousePointer, {640, 400});
    // The stick's finger moves in the same tick as the mouse release, and this must not keep the
    // button held.
    input.pointerMove(1, {140, 100});
    world.tick(0.02f);
    EXPECT_TRUE(input.getButtonUp("Fire"));          // released though the stick is still held
    input.pointerMove(1, {180, 100});
    world.tick(0.02f);
    EXPECT_FALSE(input.getButton("Fire"));
    input.pointerUp(1, {180, 100});
    world.tick(0.02f);
    EXPECT_FALSE(input.getButtonUp("Fire"));
    // One press, two drags and one release: the stick received its full sequence while the mouse
    // came and went.
    EXPECT_EQ(world.find("joystickArea")->getComponent<Stick>()->seen.size(), 4u);
}

TEST_F(UIEvents, TheTopmostRaycastTargetTakesThePointerAndItsHandlerMayBeAnAncestor) {
    // Made first but sorted above: sorting order decides between canvases, not creation order.
    GameObject& front = canvas("Front", 1);
    GameObject& back = canvas("Back");
    // Covers the screen's width up to a height of 600, so a point above that hits nothing. Being
    // made first in its canvas, it lies beneath the other boxes there.
    GameObject& plane = box(back, "plane", {0, 0, 1280, 600});
    auto* planeEvents = plane.addComponent<PointerEvents>();
    int planeUps = 0;
    // Counts releases on the plane, to show whether an event also leaks through to what lies
    // beneath the object hit.
    planeEvents->up.addListener([&] { ++planeUps; });
    Button& btn = button(back, "btn", {100, 100, 200, 200});
    int clicks = 0;
    btn.onClick.addListener([&] { ++clicks; });
    box(btn.gameObject(), "icon", {0, 0, 50, 50});  // a child image with no handler of its own
    // Covers the whole button and is drawn above it, but an image that is not a raycast target is
    // passed over, so the button below is still found.
    box(btn.gameObject(), "glass", {0, 0, 200, 200}).getComponent<Image>()->raycastTarget = false;
    // Has the same rectangle as the button and is made later; being inactive, it must not be hit.
    box(back, "hidden", {100, 100, 200, 200}).setActive(false);
    box(front, "banner", {250, 250, 100, 100});
    box(back, "later sibling", {400, 400, 50, 50});  // drawn over the plane

    struct Case {
        Vector2 at;
        const char* hit;
    };
    // The icon covers 100 to 150 on both axes, as its rectangle starts at the button's corner.
    // (260, 260) lies on the button as well as on the banner, and the banner's canvas has the
    // higher sorting order.
    const Case cases[] = {{{120, 120}, "icon"},   {{200, 200}, "btn"},        {{260, 260}, "banner"},
                          {{600, 100}, "plane"},  {{410, 410}, "later sibling"}, {{600, 650}, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hit ? c.hit : "nothing");
        GameObject* hit = ui.raycast(c.at);
        // raycast returns null when nothing is hit, so both sides use a word in its place and can
        // be compared as text.
        EXPECT_EQ(hit ? hit->name() : "nothing", c.hit ? c.hit : "nothing");
    }

    press({120, 120});  // on the icon: the button above it takes the click
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(planeUps, 0) << "the play area is not released when a button was hit";
    // The answer lasts beyond the release: the pointer still rests at its last position, over the
    // icon.
    EXPECT_TRUE(ui.isPointerOverUI(kMousePointer));
    press({600, 100});
    EXPECT_EQ(planeUps, 1);
    // The banner has no handler, but it still blocks: the click is not passed down to the button
    // on the canvas behind it.
    press({260, 260});
    EXPECT_EQ(clicks, 1);

    input.pointerMove(kMousePointer, {600, 650});
    world.tick(0.02f);
    EXPECT_FALSE(ui.isPointerOverUI(kMousePointer));
    // Pointer 5 was never used, and an unknown pointer is over nothing.
    EXPECT_FALSE(ui.isPointerOverUI(5));
}

TEST_F(UIEvents, PointerHooksReachEnabledComponentsOfTheHitObjectAndFailuresAreContained) {
    GameObject& c = canvas("Canvas");
    GameObject& g = box(c, "target", {0, 0, 100, 100});
    auto* broken = g.addComponent<HookRecorder>();
    // Added first, so an exception that escaped would keep the press from the component added
    // after it.
    broken->fail = true;
    auto* working = g.addComponent<HookRecorder>();
    auto* disabled = g.addComponent<HookRecorder>();
    disabled->setEnabled(false);
    // Released 10 pixels away in both directions but on the same object, which still makes a
    // click.
    press({50, 50}, {60, 60}, 4);
    EXPECT_EQ(working->seen, (std::vector<std::string>{"down 4", "click 4"}));
    EXPECT_TRUE(disabled->seen.empty());
    // The failure costs this component that one event only; it is still called for the click that
    // follows.
    EXPECT_EQ(broken->seen, (std::vector<std::string>{"click 4"}));
    EXPECT_TRUE(world.log().contains("broken handler"));
}

TEST_F(UIEvents, ClickButtonRefusesWithAReasonWhatCannotBeClicked) {
    GameObject& c = canvas("Canvas");
    // All the boxes share one rectangle and later ones cover this button. clickButton looks
    // objects up and does no hit test, so the overlap does not matter.
    Button& ok = button(c, "btn_ok", {0, 0, 10, 10});
    int clicks = 0;
    ok.onClick.addListener([&] { ++clicks; });
    Button& off = button(c, "btn_off", {0, 0, 10, 10});
    off.interactable = false;
    Button& hidden = button(c, "btn_hidden", {0, 0, 10, 10});
    hidden.gameObject().setActive(false);
    Button& disabled = button(c, "btn_disabled", {0, 0, 10, 10});
    disabled.setEnabled(false);
    box(c, "label", {0, 0, 10, 10});

    EXPECT_TRUE(ui.clickButton("Canvas/btn_ok"));
    // Both the full path and the bare name find the button.
    EXPECT_TRUE(ui.clickButton("btn_ok"));
    EXPECT_EQ(clicks, 2);
    struct Case {
        const char* path;
        const char* reason;
    };
    // Each reason quotes the path just as it was given, so a message left by an earlier case
    // cannot satisfy a later check.
    const Case cases[] = {{"btn_off", "'btn_off': its Button is not interactable"},
                          {"Canvas/btn_hidden", "'Canvas/btn_hidden': no active object"},
                          {"btn_disabled", "'btn_disabled': its Button is disabled"},
                          {"label", "'label': it has no Button"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.path);
        EXPECT_FALSE(ui.clickButton(k.path));
        EXPECT_TRUE(world.log().contains(k.reason));
    }
    // Passing the object skips the lookup by path, which finds active objects only. The refusal
    // therefore gives a different reason and uses the object's name.
    EXPECT_FALSE(ui.clickButton(hidden.gameObject()));
    EXPECT_TRUE(world.log().contains("'btn_hidden': it is inactive"));
}

}  // namespace
}  // namespace engine
