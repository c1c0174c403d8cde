/*
 * Builds a vertical menu by cloning a text template once per label, moves a highlight through it
 * by axis or pointer, and loads the scene whose index matches the chosen entry. The start method
 * fills the list of clones; until then the update and both selection methods return at once. Each
 * clone's title component stores its index, which a pointer raycast reads back. Labels, scene
 * names and game modes share that index, so their order must agree.
 */
#include "game/menus/title_menu.h"

#include "engine/core/transform.h"
#include "engine/input/input_system.h"
#include "engine/physics/physics_world.h"
#include "engine/ui/graphics.h"

namespace {

// Positions in the control map. The default map must reach index 15, because a shorter custom map
// falls back to it with a checked access.
constexpr std::size_t kVertical = 1;
constexpr std::size_t kUse = 11;
constexpr std::size_t kFire = 15;
// Entries beyond the last mode load their scene and leave the chosen mode as it was.
constexpr int kModeCount = 5;

}  // namespace

void PrTitleID::reflect(engine::TypeBuilder<PrTitleID>& t) {
    t.field("menuID", &PrTitleID::menuID);
    t.field("scaleCurve", &PrTitleID::scaleCurve);
    t.field("animationSpeed", &PrTitleID::animationSpeed);
    t.field("animate", &PrTitleID::animate);
    t.field("timer", &PrTitleID::timer);
    t.field("initialScale", &PrTitleID::initialScale);
    t.operation("StartAnim", &PrTitleID::StartAnim);
}

// Every pulse scales from this stored size, not from the current one, so repeated pulses don't add
// up.
void PrTitleID::start() { initialScale = transform().localScale(); }

void PrTitleID::update() {
    if (!animate) return;
    timer += deltaTime();
    // With an animation speed of 2 and 0.25 seconds on the timer, the curve is read at 0.5 and its
    // value multiplies the stored scale.
    transform().setLocalScale(initialScale * scaleCurve.evaluate(animationSpeed * timer));
}

void PrTitleID::StartAnim() {
    animate = true;
    timer = 0;
}

void PrMainMenu::reflect(engine::TypeBuilder<PrMainMenu>& t) {
    t.field("menuCamera", &PrMainMenu::menuCamera);
    t.field("playersSettings", &PrMainMenu::playersSettings);
    t.field("levelsToLoad", &PrMainMenu::levelsToLoad);
    t.field("menus", &PrMainMenu::menus);
    t.field("menuText", &PrMainMenu::menuText);
    t.field("menuSelected", &PrMainMenu::menuSelected);
    t.field("menusOffset", &PrMainMenu::menusOffset);
    t.field("playerCtrlMap", &PrMainMenu::playerCtrlMap);
    t.field("actualMenus", &PrMainMenu::actualMenus);
    t.field("m_isAxisInUse", &PrMainMenu::m_isAxisInUse);
    t.operation("ChangeSelection", &PrMainMenu::ChangeSelection);
    t.operation("ChangeSelectionMouse", &PrMainMenu::ChangeSelectionMouse);
    t.operation("GetMenuSelected", &PrMainMenu::GetMenuSelected);
}

// Clones the template under its own parent, then places each copy in local space. With an offset
// of 100, entry 2 sits 200 below the template. The template is hidden once the copies exist, and
// the first entry is selected whatever index was set before.
void PrMainMenu::start() {
    if (playersSettings) playerCtrlMap = playersSettings->playerCtrlMap;
    if (menus.empty() || !menuText) return;

    engine::Transform& model = menuText->transform();
    const engine::Vector3 localPosition = model.localPosition();
    const engine::Vector3 localScale = model.localScale();
    actualMenus.assign(menus.size(), nullptr);
    for (std::size_t i = 0; i < menus.size(); ++i) {
        engine::GameObject& entry = world().instantiate(*menuText, model.position(), model.rotation(), model.parent());
        const float step = static_cast<float>(i) * menusOffset;
        entry.transform().setLocalPosition(localPosition - engine::Vector3(0, step, 0));
        entry.transform().setLocalScale(localScale);
        entry.setName(std::to_string(i) + "_GameObj");
        if (auto* text = entry.getComponentInChildren<engine::Text>(true)) text->text = menus[i];
        if (auto* id = entry.getComponentInChildren<PrTitleID>(true)) id->menuID = static_cast<int>(i);
        actualMenus[i] = &entry;
        paint(static_cast<int>(i), false);
    }
    menuText->setActive(false);
    ChangeSelection(0);
}

void PrMainMenu::update() {
    if (!built()) return;
    engine::InputSystem& in = world().service<engine::InputSystem>();

    // The latch turns a held axis into a single step: it is released only when the axis reads
    // exactly zero, so holding a direction doesn't run through the list.
    const float vertical = in.getAxisRaw(input(kVertical));
    if (vertical == 0) {
        m_isAxisInUse = false;
    } else if (!m_isAxisInUse) {
        log().info("Changing menu");
        ChangeSelection(vertical > 0 ? -1 : 1);
        m_isAxisInUse = true;
    }

    // A pointer resting on an entry would otherwise undo every step of the axis.
    const engine::Vector2 pointer = in.mousePosition();
    // The first frame counts as a move, so an entry already under the pointer is picked up when
    // the menu opens.
    const bool pointerMoved = !pointerSeen_ || pointer != lastPointer_;
    lastPointer_ = pointer;
    pointerSeen_ = true;
    if (menuCamera && pointerMoved) {
        const engine::Ray ray = menuCamera->screenPointToRay(engine::Vector3(pointer.x, pointer.y, 0));
        engine::RaycastHit hit;
        if (world().service<engine::PhysicsWorld>().raycast(ray.origin, ray.direction, hit) && hit.gameObject &&
            hit.gameObject->compareTag("Canvas")) {
            if (auto* id = hit.gameObject->getComponentInParent<PrTitleID>()) ChangeSelectionMouse(id->menuID);
        }
    }

    GetMenuSelected();
}

// Only the sign of the value matters: positive steps down, negative steps up, zero goes to the
// first entry. Both steps wrap; with four entries, going up from 0 gives (0 + 4 - 1) % 4 = 3. The
// old entry is repainted before the index changes, since afterwards nothing remembers it.
void PrMainMenu::ChangeSelection(int value) {
    if (!built()) return;
    const int count = static_cast<int>(actualMenus.size());
    paint(menuSelected, false);
    if (value > 0) menuSelected = (menuSelected + 1) % count;
    else if (value < 0) menuSelected = (menuSelected + count - 1) % count;
    else menuSelected = 0;
    paint(menuSelected, true);
    if (auto* id = actualMenus[static_cast<std::size_t>(menuSelected)]->getComponentInChildren<PrTitleID>(true))
        id->StartAnim();
}

// Takes an absolute index and ignores one out of range. It moves the highlight without starting
// the pulse.
void PrMainMenu::ChangeSelectionMouse(int value) {
    if (!built() || value < 0 || value >= static_cast<int>(actualMenus.size())) return;
    paint(menuSelected, false);
    menuSelected = value;
    paint(menuSelected, true);
}

void PrMainMenu::GetMenuSelected() {
    engine::InputSystem& in = world().service<engine::InputSystem>();
    const bool fireHeld = in.getButton(input(kFire));
    if (!fireHeld) fireReleased_ = true;
    // The use button counts on its press, the fire button while held, provided it has been seen up
    // at least once since this menu began.
    if (!in.getButtonDown(input(kUse)) && !(fireHeld && fireReleased_)) return;
    if (playersSettings && menuSelected >= 0 && menuSelected < kModeCount)
        playersSettings->TypeSelected = static_cast<PrPlayerSettings::GameMode>(menuSelected);
    log().info("selected " + std::to_string(menuSelected));
    // Labels and scene names are separate lists, so an entry may lack a scene; it is logged here
    // rather than read past the end.
    if (menuSelected < 0 || menuSelected >= static_cast<int>(levelsToLoad.size())) {
        log().error("PrMainMenu: entry " + std::to_string(menuSelected) + " has no scene to load");
        return;
    }
    world().loadScene(levelsToLoad[static_cast<std::size_t>(menuSelected)]);
}

// Quietly skips a bad index, an empty slot, a missing text or missing settings, so callers may
// pass an old selection without checking it.
void PrMainMenu::paint(int entry, bool selected) {
    if (entry < 0 || entry >= static_cast<int>(actualMenus.size()) || !actualMenus[static_cast<std::size_t>(entry)]) return;
    auto* text = actualMenus[static_cast<std::size_t>(entry)]->getComponentInChildren<engine::Text>(true);
    if (!text || !playersSettings) return;
    text->color = selected ? playersSettings->SelectedTextColor : playersSettings->UnselectedTextColor;
}

// Falls back per index, so a short map still supplies the entries it has. The returned reference
// points into the member map or the static defaults, and both outlive the call.
const std::string& PrMainMenu::input(std::size_t index) const {
    static const std::vector<std::string> defaults = PrPlayerSettings().playerCtrlMap;
    return index < playerCtrlMap.size() ? playerCtrlMap[index] : defaults.at(index);
}
