/*
 * Carries messages both ways between the game and the Android side. Outgoing calls go straight
 * through the bridge pointer that Init picks, which stays null until then. Incoming text is
 * checked and queued by the helper on the receiver object, then taken off the queue in update and
 * passed to one of three channel components through GameEntry. Those GameEntry references must
 * therefore be set before a queued message is dispatched.
 */
#include "game/app/common_sdk.h"

#include "engine/platform/platform_services.h"
#include "game/app/channel_sdk.h"
#include "game/app/game_entry.h"
#include "engine/platform/json.h"

namespace Zorvin {

void CommonSDKComponent::reflect(engine::TypeBuilder<CommonSDKComponent>& t) {
    t.field("m_PlatformObject", &CommonSDKComponent::m_PlatformObject);
    t.field("m_CommonSDKHelper", &CommonSDKComponent::m_CommonSDKHelper);
    t.operation("Init", &CommonSDKComponent::Init);
    t.operation("GetPlatformInfo", &CommonSDKComponent::GetPlatformInfo);
}

void CommonSDKComponent::awake() {
    Init();
}

void CommonSDKComponent::Init() {
    // Calling Init again keeps the receiver, its helper and the messages waiting there; just the
    // bridge pointer is looked up afresh.
    if (!m_PlatformObject) {
        engine::GameObject& receiver = world().createObject(ReceiverName);
        receiver.setHideFlags(engine::HideAndDontSave);
        m_CommonSDKHelper = receiver.addComponent<CommonSDKHelper>();
        m_PlatformObject = &receiver;
    }
    engine::JavaBridge& bridge = engine::platformServices(world()).bridge();
    m_GameHelperJavaClass = bridge.hasActivity() ? &bridge : nullptr;
    log().info("Platform Init com.brumo.minigame.MessageMaster");
}

void CommonSDKComponent::SendYundoMessageToPlatform(int iMsgId, const std::optional<std::string>& strJson) {
    // Returning before the log line means that a logged number was really handed to the bridge.
    if (!m_GameHelperJavaClass) return;
    log().info("SendYundoMessageToPlatform in yundo:" + std::to_string(iMsgId));
    m_GameHelperJavaClass->callVoid("SendYundoMessageToPlatform", iMsgId, strJson);
}

std::string CommonSDKComponent::GetPlatformInfo() {
    // Without a bridge the result is empty text, which GameEntry::GetPlatformInfoSave still hands
    // to the JSON parser.
    if (!m_GameHelperJavaClass) {
        log().info("不存在安卓对象");
        return {};
    }
    return m_GameHelperJavaClass->callString("getInfo");
}

void CommonSDKHelper::reflect(engine::TypeBuilder<CommonSDKHelper>& t) {
    t.operation("OnMessageFromPlatform2Yundo", &CommonSDKHelper::OnMessageFromPlatform2Yundo);
}

void CommonSDKHelper::OnMessageFromPlatform2Yundo(const std::string& strJson) {
    engine::JsonValue message;
    try {
        message = engine::JsonValue::parse(strJson);
        const int id = message.getInt("iMsgId");
        if (id < 100 || id > 399) {
            log().warning("Platform message dropped: iMsgId " + std::to_string(id) + " is outside 100-399");
            return;
        }
    } catch (const engine::JsonError& e) {
        log().warning(std::string("Platform message dropped: ") + e.what());
        return;
    }
    msgQueue.push_back(std::move(message));
}

void CommonSDKHelper::update() {
    while (!msgQueue.empty()) {
        // The message leaves the queue before it is dispatched, so one that throws is not tried
        // again next frame.
        const engine::JsonValue message = std::move(msgQueue.front());
        msgQueue.pop_front();
        // One bad message or failing callback must not hold back the ones queued after it.
        try {
            dispatch(message);
        } catch (const engine::JsonError& e) {
            log().error(std::string("Platform message dropped: ") + e.what());
        } catch (const std::exception& e) {
            log().error("Platform message " + message.dump() + " failed: " + e.what());
        }
    }
}

// The hundreds pick the channel and the remainder is the number passed on: 305 calls HUAWEI with
// 5, 210 calls VIVO with 10.
void CommonSDKHelper::dispatch(const engine::JsonValue& message) {
    const int id = message.getInt("iMsgId");
    if (id >= 300 && id <= 399) {
        GameEntry::HUAWEISDK()->HandlerCallBack(id % 100, message);
    } else if (id >= 200 && id <= 299) {
        GameEntry::VIVOSDK()->HandlerCallBack(id % 100, message);
    } else if (id >= 100 && id <= 199) {
        GameEntry::OPPOSDK()->HandlerCallBack(id % 100, message);
    }
}

}  // namespace Zorvin
