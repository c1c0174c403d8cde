#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/reflect.h"
#include "engine/math/animation_curve.h"
#include "engine/math/vector2.h"
#include "engine/math/vector3.h"
#include "engine/render/camera.h"
#include "game/data/settings.h"

// One entry of the title menu: its index, and the scale pulse played when it is selected.
class PrTitleID : public engine::Component {
public:
    int menuID = 0;
    engine::AnimationCurve scaleCurve;
    float animationSpeed = 1;
    bool animate = false;
    float timer = 0;
    engine::Vector3 initialScale = engine::Vector3::one();

    static void reflect(engine::TypeBuilder<PrTitleID>& t);

    void start() override;
    // The curve decides what happens after its end; the pulse never switches itself off.
    void update() override;
    void StartAnim();
};

// A vertical text menu driven by a controller or the pointer: picks a game mode and loads its scene.
class PrMainMenu : public engine::Component {
public:
    engine::Ref<engine::Camera> menuCamera;
    engine::Ref<PrPlayerSettings> playersSettings;
    std::vector<std::string> levelsToLoad;
    std::vector<std::string> menus;
    engine::Ref<engine::GameObject> menuText;
    int menuSelected = 0;
    float menusOffset = 100;
    std::vector<std::string> playerCtrlMap;
    std::vector<engine::Ref<engine::GameObject>> actualMenus;
    bool m_isAxisInUse = false;

    static void reflect(engine::TypeBuilder<PrMainMenu>& t);

    void start() override;
    void update() override;

    void ChangeSelection(int value);
    void ChangeSelectionMouse(int value);
    void GetMenuSelected();

private:
    void paint(int entry, bool selected);
    bool built() const { return !actualMenus.empty(); }
    const std::string& input(std::size_t index) const;

    engine::Vector2 lastPointer_;
    bool pointerSeen_ = false;
    // The click that chose an entry of the menu before is still held when this menu opens.
    bool fireReleased_ = false;
};
