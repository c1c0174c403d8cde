#include "game/app/game_entry.h"

#include <cctype>
#include <memory>
#include <string_view>

#include "engine/core/text_input.h"
#include "engine/platform/json.h"
#include "engine/platform/web_request.h"
#include "game/app/channel_sdk.h"
#include "game/app/common_sdk.h"
#include "engine/platform/json.h"
#include "game/app/platform_message.h"
#include "game/app/scene_component.h"
#include "game/app/ui_component.h"

namespace Zorvin {

namespace {

// The component of type T on the direct child of that name; null when either is missing.
template <class T>
T* childComponent(const engine::Transform& root, std::string_view name) {
    engine::Transform* child = root.find(name);
    return child ? child->gameObject().getComponent<T>() : nullptr;
}

bool isHttps(const std::string& url) {
    constexpr std::string_view scheme = "https://";
    if (url.size() < scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    }
    return true;
}

}  // namespace

void GameEntry::reset() {
    ui_ = nullptr;
    commonSDK_ = nullptr;
    vivoSDK_ = nullptr;
    oppoSDK_ = nullptr;
    huaweiSDK_ = nullptr;
    scene_ = nullptr;
}

void GameEntry::reflect(engine::TypeBuilder<GameEntry>& t) {
    t.operation("InitCustomComponents", &GameEntry::InitCustomComponents);
    t.operation("GetPlatformInfoSave", &GameEntry::GetPlatformInfoSave);
    t.operation("GetRequest", &GameEntry::GetRequest);
}

void GameEntry::awake() {
    InitCustomComponents();
}

void GameEntry::InitCustomComponents() {
    const engine::Transform& root = transform();
    setUI(childComponent<UIComponent>(root, "CanvasUI"));
    setCommonSDK(childComponent<CommonSDKComponent>(root, "CommonSDK"));
    setVIVOSDK(childComponent<VIVOSDKComponent>(root, "VIVOSDK"));
    setOPPOSDK(childComponent<OPPOSDKComponent>(root, "OPPOSDK"));
    setHUAWEISDK(childComponent<HUAWEISDKComponent>(root, "HUAWEISDK"));
    setScene(childComponent<SceneComponent>(root, "SceneMgr"));
}

void GameEntry::start() {
    try {
        GetPlatformInfoSave();
    } catch (const engine::JsonError& e) {
        // Without a usable platform record no channel behaviour can be chosen: start-up stops here.
        log().error(std::string("Platform information is unusable, start-up stopped: ") + e.what());
        return;
    }
    startRoutine("GetRequest");
    UI()->OnShow();
}

void GameEntry::GetPlatformInfoSave() {
    const engine::JsonValue info = engine::JsonValue::parse(CommonSDK()->GetPlatformInfo());
    // Every member is read before any is stored, so a bad record leaves the old one whole.
    std::string servertype = info.getString("mServertype");
    const int channel = info.getInt("mChannel");
    std::string company = info.getString("mCompany");
    std::string qq = info.getString("mQQ");
    PlatformMessage::mServertype = std::move(servertype);
    PlatformMessage::mChannel = channel;
    PlatformMessage::mCompany = std::move(company);
    PlatformMessage::mQQ = std::move(qq);
}

engine::Routine GameEntry::GetRequest() {
    // No address is the desktop's ordinary set-up, not a failure: the switch simply stays off.
    if (PlatformMessage::url.empty()) {
        log().info("No remote switch address is configured; the remote switch stays off");
        co_return;
    }
    // The switch turns live advertising on, so it is only ever read from a verified HTTPS peer.
    if (!isHttps(PlatformMessage::url)) {
        log().error("Error While Sending: the remote switch address is not an https:// address");
        co_return;
    }
    engine::WebRequestOptions options;
    options.caFile = PlatformMessage::caFile;
    // Shared with the wait so the request lives until the routine ends, however it ends.
    std::shared_ptr<engine::WebRequest> request = engine::WebRequest::get(PlatformMessage::url, options);
    co_await engine::waitFor(request);

    if (request->result() == engine::WebResult::NetworkError) {
        log().error("Error While Sending: " + request->error());
    } else if (request->result() == engine::WebResult::Success) {
        readSwitchBody(request->text());
    } else {
        log().info("Received: get error");
    }
}

void GameEntry::readSwitchBody(const std::string& body) {
    // Escaped, so a body cannot write lines of its own into the log.
    log().info("Received: " + engine::escaped(body));
    const char* member = PlatformMessage::mChannel == PlatformMessage::PLATFORM_OPPO   ? "oppo"
                         : PlatformMessage::mChannel == PlatformMessage::PLATFORM_VIVO ? "vivo"
                                                                                       : "hw";
    try {
        PlatformMessage::mNetSwitch = engine::JsonValue::parse(body).getBool(member);
    } catch (const engine::JsonError& e) {
        log().error(std::string("Remote switch file unusable: ") + e.what());
    }
}

}  // namespace Zorvin
