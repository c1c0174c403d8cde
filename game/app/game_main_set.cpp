/*
 * Turns clicks on two sets of test buttons into requests to the current channel's component.
 * GameMainSet sets up its labels and listeners once in start, from the channel and server type in
 * PlatformMessage, so that record has to be filled first. A click on a numbered button goes
 * through OnClickBtns, which invokes the SDK method of that number by name. Video rewards come
 * back later through rewardCallback. MainADclick wires two button groups, and the handler of the
 * second also needs the remote switch.
 */
#include "game/app/game_main_set.h"

#include "game/app/advertising.h"
#include "game/app/channel_sdk.h"
#include "game/app/game_entry.h"
#include "game/app/platform_message.h"
#include "game/app/ui_component.h"

namespace Zorvin {

namespace {

// Old listeners go first, so wiring a button twice still gives one call per click. T is deduced
// from both self and handler, so the Ref must name the very class that declares the handler.
template <class T>
void onClick(engine::Button& button, engine::Ref<T> self, void (T::*handler)()) {
    button.onClick.removeAllListeners();
    button.onClick.addListener([self, handler] { ((*self).*handler)(); });
}

bool isChannel(int channel) {
    return PlatformMessage::mChannel == channel;
}

}  // namespace

// ---- GameMainSet --------------------------------------------------------------------------------

void GameMainSet::reflect(engine::TypeBuilder<GameMainSet>& t) {
    t.field("cube", &GameMainSet::cube);
    t.field("channel", &GameMainSet::channel);
    t.field("emil", &GameMainSet::emil);
    t.field("video", &GameMainSet::video);
    t.field("start", &GameMainSet::start_);
    t.field("test", &GameMainSet::test);
    t.field("btn_more", &GameMainSet::btn_more);
    t.field("btn_yszc", &GameMainSet::btn_yszc);
    t.field("btn_start", &GameMainSet::btn_start);
    t.field("btns", &GameMainSet::btns);
    t.field("videoNum", &GameMainSet::videoNum);
    t.operation("OnClickBtns", &GameMainSet::OnClickBtns);
    // OnClickBtns builds these names at run time, so each one must stay equal to SDK plus the
    // button's number.
    t.operation("SDK1", &GameMainSet::SDK1);
    t.operation("SDK2", &GameMainSet::SDK2);
    t.operation("SDK3", &GameMainSet::SDK3);
    t.operation("SDK4", &GameMainSet::SDK4);
    t.operation("SDK5", &GameMainSet::SDK5);
    t.operation("SDK6", &GameMainSet::SDK6);
    t.operation("SDK7", &GameMainSet::SDK7);
    t.operation("SDK8", &GameMainSet::SDK8);
    t.operation("OnClickBtnStart", &GameMainSet::OnClickBtnStart);
    t.operation("OnClickBtnReturn", &GameMainSet::OnClickBtnReturn);
    t.operation("OnClickBtnYSZC", &GameMainSet::OnClickBtnYSZC);
}

void GameMainSet::start() {
    std::string& contact = emil->text;
    const std::string placeholder = "@Pararm1";
    // The search resumes after the inserted text, so a value that itself contains the placeholder
    // cannot loop for ever. With mQQ 123 and text ab@Pararm1, the match is at 2, the text becomes
    // ab123 and the search goes on from 5.
    for (std::size_t at = contact.find(placeholder); at != std::string::npos;
         at = contact.find(placeholder, at + PlatformMessage::mQQ.size())) {
        contact.replace(at, placeholder.size(), PlatformMessage::mQQ);
    }

    if (isChannel(PlatformMessage::PLATFORM_HUAWEI)) {
        channel->text = "华为";
        if (engine::Transform* parent = emil->transform().parent()) parent->gameObject().setActive(false);
    } else if (isChannel(PlatformMessage::PLATFORM_VIVO)) {
        channel->text = "VIVO";
    } else if (isChannel(PlatformMessage::PLATFORM_OPPO)) {
        channel->text = "OPPO";
    }

    const engine::Ref<GameMainSet> self(this);
    onClick(*btn_start, self, &GameMainSet::OnClickBtnStart);

    // With the development server the numbered buttons are disabled and get no listeners here; the
    // start button, wired above, is set up for either server.
    if (PlatformMessage::mServertype == PlatformMessage::SERVER_DEV) {
        btn_yszc->gameObject().setActive(false);
        btn_more->gameObject().setActive(false);
        for (const engine::Ref<engine::Button>& b : btns) b->interactable = false;
    } else {
        if (isChannel(PlatformMessage::PLATFORM_OPPO)) {
            btn_more->onClick.removeAllListeners();
            btn_more->onClick.addListener([] { GameEntry::OPPOSDK()->OPPOCommon(OPPOSDKComponent::EVENT_MORE); });
        } else {
            btn_more->gameObject().setActive(false);
        }
        onClick(*btn_yszc, self, &GameMainSet::OnClickBtnYSZC);
        for (std::size_t i = 0; i < btns.size(); ++i) {
            // Ids start at 1 while the vector starts at 0: btns[2] gets id 3 and ends in SDK3. The
            // lambda copies id, since the loop variable is gone by the time of a click.
            const int id = static_cast<int>(i) + 1;
            btns[i]->onClick.removeAllListeners();
            btns[i]->onClick.addListener([self, id] { self->OnClickBtns(id); });
        }
    }

    // Index 4 is button 5, whose SDK5 is empty, so it is off on every channel. A short list makes
    // at throw std::out_of_range, so content must supply at least five buttons, seven on OPPO and
    // eight on VIVO or HUAWEI.
    btns.at(4)->interactable = false;
    // SDK7 talks to VIVO and SDK8 to OPPO whatever the current channel is, so index 6 is switched
    // off on OPPO, index 7 on VIVO and both on HUAWEI.
    if (isChannel(PlatformMessage::PLATFORM_OPPO)) {
        btns.at(6)->interactable = false;
    } else if (isChannel(PlatformMessage::PLATFORM_VIVO)) {
        btns.at(7)->interactable = false;
    } else if (isChannel(PlatformMessage::PLATFORM_HUAWEI)) {
        btns.at(6)->interactable = false;
        btns.at(7)->interactable = false;
    }
}

void GameMainSet::OnClickBtns(int id) {
    invoke(engine::Name("SDK" + std::to_string(id)), 0);
}

void GameMainSet::SDK1() {
    if (isChannel(PlatformMessage::PLATFORM_OPPO)) GameEntry::OPPOSDK()->OPPOCommon(OPPOSDKComponent::EVENT_ADKAIPING);
    else if (isChannel(PlatformMessage::PLATFORM_VIVO)) GameEntry::VIVOSDK()->VIVOCommon(VIVOSDKComponent::EVENT_ADKAIPING);
    else if (isChannel(PlatformMessage::PLATFORM_HUAWEI)) GameEntry::HUAWEISDK()->HUAWEICommon(HUAWEISDKComponent::EVENT_ADKAIPING);
}

void GameMainSet::SDK2() {
    Advertising::channelInterstitial();
}

void GameMainSet::SDK3() {
    const engine::Ref<GameMainSet> self(this);
    Advertising::channelVideo([self](int code) {
        // The answer may come after this screen is gone, so the Ref is tested before use.
        if (self) self->rewardCallback(code);
    });
}

void GameMainSet::SDK4() {
    const engine::Ref<GameMainSet> self(this);
    if (isChannel(PlatformMessage::PLATFORM_OPPO)) {
        GameEntry::OPPOSDK()->OPPOADInsterVideoPlay(std::nullopt, [self](int code) { self->rewardCallback(code); });
    } else if (isChannel(PlatformMessage::PLATFORM_VIVO)) {
        GameEntry::VIVOSDK()->VIVOADInsterVideoPlay(std::nullopt, nullptr);
    } else if (isChannel(PlatformMessage::PLATFORM_HUAWEI)) {
        GameEntry::HUAWEISDK()->HUAWEIADInsterVideoPlay(std::nullopt, nullptr);
    }
}

void GameMainSet::SDK5() {}

void GameMainSet::SDK6() {
    if (isChannel(PlatformMessage::PLATFORM_OPPO)) GameEntry::OPPOSDK()->OPPOCommon(OPPOSDKComponent::EVENT_ADBANNER);
    else if (isChannel(PlatformMessage::PLATFORM_VIVO)) GameEntry::VIVOSDK()->VIVOCommon(VIVOSDKComponent::EVENT_ADBANNER);
    else if (isChannel(PlatformMessage::PLATFORM_HUAWEI)) GameEntry::HUAWEISDK()->HUAWEICommon(HUAWEISDKComponent::EVENT_ADBANNER);
}

void GameMainSet::SDK7() {
    GameEntry::VIVOSDK()->VIVOCommon(VIVOSDKComponent::EVENT_ADICON);
}

void GameMainSet::SDK8() {
    GameEntry::OPPOSDK()->OPPOCommon(OPPOSDKComponent::EVENT_ADNATIVEBANNER);
}

void GameMainSet::OnClickBtnStart() {
    test->setActive(true);
    start_->setActive(false);
}

void GameMainSet::OnClickBtnReturn() {
    test->setActive(false);
    start_->setActive(true);
}

void GameMainSet::OnClickBtnYSZC() {
    GameEntry::UI()->pag_Protocol->setActive(true);
}

void GameMainSet::update() {
    const float dt = deltaTime();
    // Scaling by dt keeps the speed independent of the frame rate: at 0.02 the two angles are 2
    // and 0.6. The first turn circles the world origin, the second spins the cube about its own
    // axis.
    cube->rotateAround(engine::Vector3::zero(), engine::Vector3::forward(), 100 * dt);
    cube->rotate(engine::Vector3::up(), 30 * dt, engine::Space::Self);
}

void GameMainSet::rewardCallback(int code) {
    // Only code 1 counts as a reward; any other leaves both the count and the label alone.
    if (code != 1) return;
    ++videoNum;
    video->text = "视频奖励数:" + std::to_string(videoNum);
}

// ---- MainADclick --------------------------------------------------------------------------------

void MainADclick::reflect(engine::TypeBuilder<MainADclick>& t) {
    t.field("btns1", &MainADclick::btns1);
    t.field("btns2", &MainADclick::btns2);
    t.operation("OnClickADTest1", &MainADclick::OnClickADTest1);
    t.operation("OnClickADTest2", &MainADclick::OnClickADTest2);
}

void MainADclick::start() {
    const engine::Ref<MainADclick> self(this);
    for (const engine::Ref<engine::Button>& b : btns1) onClick(*b, self, &MainADclick::OnClickADTest1);
    for (const engine::Ref<engine::Button>& b : btns2) onClick(*b, self, &MainADclick::OnClickADTest2);
}

void MainADclick::OnClickADTest1() {
    log().info("sssssssssssssssssssssss11111");
    if (isChannel(PlatformMessage::PLATFORM_OPPO)) GameEntry::OPPOSDK()->OPPOCommon(OPPOSDKComponent::EVENT_ADINSERT);
    else if (isChannel(PlatformMessage::PLATFORM_VIVO)) GameEntry::VIVOSDK()->VIVOCommon(VIVOSDKComponent::EVENT_ADINSERT);
}

void MainADclick::OnClickADTest2() {
    log().info("sssssssssssssssssssssss2222222");
    // The switch is read at each click, not in start, so a value that GameEntry fetches later
    // still takes effect. While it is false the click is just logged.
    if (!PlatformMessage::mNetSwitch) return;
    if (isChannel(PlatformMessage::PLATFORM_OPPO)) GameEntry::OPPOSDK()->OPPOCommon(OPPOSDKComponent::EVENT_ADINSERT);
    else if (isChannel(PlatformMessage::PLATFORM_VIVO)) GameEntry::VIVOSDK()->VIVOCommon(VIVOSDKComponent::EVENT_ADINSERT);
}

}  // namespace Zorvin
