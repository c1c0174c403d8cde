#pragma once

#include <vector>

#include "engine/core/ref.h"
#include "engine/core/world.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphics.h"

namespace Zorvin {

// The start screen: channel name and contact text, and buttons that exercise each channel request.
class GameMainSet : public engine::Component {
public:
    engine::Ref<engine::Transform> cube;
    engine::Ref<engine::Text> channel;
    engine::Ref<engine::Text> emil;
    engine::Ref<engine::Text> video;
    // Content names this field "start"; in C++ that name is taken by the start hook.
    engine::Ref<engine::GameObject> start_;
    engine::Ref<engine::GameObject> test;
    engine::Ref<engine::Button> btn_more;
    engine::Ref<engine::Button> btn_yszc;
    engine::Ref<engine::Button> btn_start;
    std::vector<engine::Ref<engine::Button>> btns;
    int videoNum = 0;

    static void reflect(engine::TypeBuilder<GameMainSet>& t);

    void start() override;
    void OnClickBtns(int id);
    void SDK1();
    void SDK2();
    void SDK3();
    void SDK4();
    void SDK5();
    void SDK6();
    void SDK7();
    void SDK8();
    void OnClickBtnStart();
    void OnClickBtnReturn();
    void OnClickBtnYSZC();
    void update() override;

private:
    void rewardCallback(int code);
};

// Two groups of test buttons that request interstitials; the second only while the remote switch is on.
class MainADclick : public engine::Component {
public:
    std::vector<engine::Ref<engine::Button>> btns1;
    std::vector<engine::Ref<engine::Button>> btns2;

    static void reflect(engine::TypeBuilder<MainADclick>& t);

    void start() override;
    void OnClickADTest1();
    void OnClickADTest2();
};

}  // namespace Zorvin
