/*
 * Holds the start of the game until the player consents, then runs a chain of channel SDK calls
 * that ends in loading scene 1. OnShow prepares the page for the channel in
 * PlatformMessage::mChannel and either waits for a button or, with consent already stored, goes
 * straight to agreed(). From there each step hands the next one over as a callback, and a code of
 * 1 moves the chain on: advertising, game centre, then on HUAWEI a login. The development server
 * skips all of it.
 */
#include "game/app/ui_component.h"

#include "game/app/channel_sdk.h"
#include "game/app/game_entry.h"
#include "game/app/platform_message.h"
#include "game/app/saved_data.h"
#include "game/app/scene_component.h"

namespace Zorvin {

namespace {

// Makes a button run one handler of the dialog (replacing what code gave it before).
void bind(engine::Button& button, engine::Ref<UIComponent> self, void (UIComponent::*handler)()) {
    // Cleared first so that a second OnShow does not leave two handlers on the button and run the
    // action twice per click.
    button.onClick.removeAllListeners();
    button.onClick.addListener([self, handler] { ((*self).*handler)(); });
}

// A missing child and a child without a Button end in the same exception, so callers use the
// reference without a check.
engine::Button& buttonOf(const engine::GameObject& page, std::string_view child) {
    engine::Transform* t = page.transform().find(child);
    engine::Button* b = t ? t->gameObject().getComponent<engine::Button>() : nullptr;
    if (!b) throw engine::MissingReference("'" + page.name() + "' has no button \"" + std::string(child) + "\"");
    return *b;
}

// Children are picked by position, so reordering them under the page changes what OnShow shows and
// hides.
void showChild(const engine::GameObject& page, int index, bool show) {
    engine::Transform* t = page.transform().child(index);
    if (!t) throw engine::MissingReference("'" + page.name() + "' has no child " + std::to_string(index));
    t->gameObject().setActive(show);
}

}  // namespace

void UIComponent::reflect(engine::TypeBuilder<UIComponent>& t) {
    t.field("mysdk", &UIComponent::mysdk);
    t.field("pag_Advise", &UIComponent::pag_Advise);
    t.field("pag_Protocol", &UIComponent::pag_Protocol);
    t.field("pag_hwlogin", &UIComponent::pag_hwlogin);
    t.field("btn_close", &UIComponent::btn_close);
    t.field("btn_ok", &UIComponent::btn_ok);
    t.field("btn_no", &UIComponent::btn_no);
    t.field("pag_btn", &UIComponent::pag_btn);
    t.field("rt_mask", &UIComponent::rt_mask);
    t.field("rt_content", &UIComponent::rt_content);
    t.field("protocol", &UIComponent::protocol);
    t.operation("OnShow", &UIComponent::OnShow);
    t.operation("OnClickBtnOK", &UIComponent::OnClickBtnOK);
    t.operation("OnClickBtnNO", &UIComponent::OnClickBtnNO);
    t.operation("OnClickBtnClose", &UIComponent::OnClickBtnClose);
    t.operation("PlatformADinitCallBack", &UIComponent::PlatformADinitCallBack);
    t.operation("PlatformGameCenterinitCallBack", &UIComponent::PlatformGameCenterinitCallBack);
    t.operation("PlatformHWloginCallBack", &UIComponent::PlatformHWloginCallBack);
}

void UIComponent::OnShow() {
    // Here no consent is asked for or saved and no SDK is called.
    if (PlatformMessage::mServertype == PlatformMessage::SERVER_DEV) {
        pag_Protocol->setActive(false);
        loadMenu();
        return;
    }
    const int channel = PlatformMessage::mChannel;
    const engine::Ref<UIComponent> self(this);
    if (channel == PlatformMessage::PLATFORM_HUAWEI) {
        showChild(*pag_Advise, 0, false);
        showChild(*pag_Advise, 2, true);
        // Leaving the login page quits the game, through the same handler as refusing the
        // agreement.
        bind(buttonOf(*pag_hwlogin, "BtnExit"), self, &UIComponent::OnClickBtnNO);
        engine::Button& enter = buttonOf(*pag_hwlogin, "BtnEnter");
        enter.onClick.removeAllListeners();
        // Retries the login. The page is hidden first, and PlatformHWloginCallBack shows it again
        // when the code is not 1, so the player can try repeatedly.
        enter.onClick.addListener([self] {
            self->pag_hwlogin->setActive(false);
            GameEntry::HUAWEISDK()->HUAWEILogin(std::nullopt,
                                                [self](int code) { self->PlatformHWloginCallBack(code); });
        });
    } else if (channel == PlatformMessage::PLATFORM_VIVO) {
        showChild(*pag_Advise, 0, false);
        showChild(*pag_Advise, 1, true);
    }

    // Channels count from 1 and the list from 0: with three pages, channel 3 shows protocol[2],
    // while channels 0 and 4 only log the warning and the set-up goes on.
    if (channel >= 1 && channel <= static_cast<int>(protocol.size())) {
        protocol[channel - 1]->setActive(true);
    } else {
        log().warning("No agreement page for channel " + std::to_string(channel));
    }
    bind(*btn_close, self, &UIComponent::OnClickBtnClose);

    if (!SavedData::hasAgreed(SavedData::store(world()))) {
        bind(*btn_ok, self, &UIComponent::OnClickBtnOK);
        bind(*btn_no, self, &UIComponent::OnClickBtnNO);
        // Before consent the close button would hide the agreement without an answer, so it stays
        // hidden until agreed() brings it back.
        btn_close->gameObject().setActive(false);
        return;
    }
    pag_Protocol->setActive(false);
    agreed();
}

void UIComponent::OnClickBtnOK() {
    // Saved before the SDK chain starts, so the stored consent does not depend on how the later
    // steps turn out.
    SavedData::saveAgreement(SavedData::store(world()));
    pag_Protocol->setActive(false);
    rt_content->setAnchoredPosition({0, 0});
    agreed();
}

void UIComponent::OnClickBtnNO() {
    world().quit();
}

void UIComponent::OnClickBtnClose() {
    pag_Protocol->setActive(false);
    rt_content->setAnchoredPosition({0, 0});
}

void UIComponent::PlatformADinitCallBack(int code) {
    log().info("安卓传来信息 广告 : " + std::to_string(code));
    if (code != 1) return;
    const engine::Ref<UIComponent> self(this);
    // The same continuation serves each channel. VIVO and OPPO send EVENT_ADKAIPING in this step,
    // whereas HUAWEI sends it after a successful login.
    auto next = [self](int c) { self->PlatformGameCenterinitCallBack(c); };
    switch (PlatformMessage::mChannel) {
        case PlatformMessage::PLATFORM_HUAWEI:
            GameEntry::HUAWEISDK()->HUAWEIGameCenterInit(std::nullopt, next);
            break;
        case PlatformMessage::PLATFORM_VIVO:
            GameEntry::VIVOSDK()->VIVOCommon(VIVOSDKComponent::EVENT_ADKAIPING);
            GameEntry::VIVOSDK()->VIVOGameCenterInit(std::nullopt, next);
            break;
        case PlatformMessage::PLATFORM_OPPO:
            GameEntry::OPPOSDK()->OPPOCommon(OPPOSDKComponent::EVENT_ADKAIPING);
            GameEntry::OPPOSDK()->OPPOGameCenterInit(std::nullopt, next);
            break;
        default:
            break;
    }
}

void UIComponent::PlatformGameCenterinitCallBack(int code) {
    log().info("安卓传来信息 游戏中心 : " + std::to_string(code));
    if (code != 1) return;
    // HUAWEI must pass the login before the menu, so loadMenu() is left to its login callback; the
    // other channels load it here.
    if (PlatformMessage::mChannel == PlatformMessage::PLATFORM_HUAWEI) {
        const engine::Ref<UIComponent> self(this);
        GameEntry::HUAWEISDK()->HUAWEILogin(std::nullopt, [self](int c) { self->PlatformHWloginCallBack(c); });
    } else {
        loadMenu();
    }
}

void UIComponent::PlatformHWloginCallBack(int code) {
    if (code != 1) {
        pag_hwlogin->setActive(true);
        return;
    }
    GameEntry::HUAWEISDK()->HUAWEICommon(HUAWEISDKComponent::EVENT_ADKAIPING);
    loadMenu();
}

// Reached from the OK button and from OnShow with stored consent, so both starts get the same
// layout and the same chain.
void UIComponent::agreed() {
    pag_btn->setActive(false);
    btn_close->gameObject().setActive(true);
    rt_mask->setOffsetMin({20, 10});
    requestADInit();
}

void UIComponent::requestADInit() {
    const engine::Ref<UIComponent> self(this);
    auto next = [self](int code) { self->PlatformADinitCallBack(code); };
    switch (PlatformMessage::mChannel) {
        case PlatformMessage::PLATFORM_OPPO: GameEntry::OPPOSDK()->OPPOADInit(std::nullopt, next); break;
        case PlatformMessage::PLATFORM_VIVO: GameEntry::VIVOSDK()->VIVOADInit(std::nullopt, next); break;
        case PlatformMessage::PLATFORM_HUAWEI: GameEntry::HUAWEISDK()->HUAWEIADInit(std::nullopt, next); break;
        default: break;
    }
}

void UIComponent::loadMenu() {
    // The int argument selects the overload that loads by number.
    GameEntry::Scene()->LoadSceneAsync(1);
}

}  // namespace Zorvin
