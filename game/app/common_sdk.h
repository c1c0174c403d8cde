#pragma once

#include <deque>
#include <optional>
#include <string>

#include "engine/core/ref.h"
#include "engine/core/world.h"
#include "engine/platform/android_bridge.h"
#include "engine/platform/json.h"

namespace Zorvin {

class CommonSDKHelper;

// Sends numbered requests to the Java side and asks it for the platform information.
class CommonSDKComponent : public engine::Component {
public:
    engine::Ref<engine::GameObject> m_PlatformObject;
    // The current activity; null when there is no Java side. The world's platform services own it.
    engine::JavaBridge* m_GameHelperJavaClass = nullptr;
    engine::Ref<CommonSDKHelper> m_CommonSDKHelper;

    static constexpr const char* ReceiverName = "YundoGameObject4Platform";

    static void reflect(engine::TypeBuilder<CommonSDKComponent>& t);

    void awake() override;
    void Init();
    // A null text is passed on to the Java side as null.
    void SendYundoMessageToPlatform(int iMsgId, const std::optional<std::string>& strJson);
    std::string GetPlatformInfo();
};

// Receives the Java side's JSON messages on the hidden receiver object and hands each to the channel
// component that owns its number, once per frame, so every callback runs in the normal frame update.
class CommonSDKHelper : public engine::Component {
public:
    std::deque<engine::JsonValue> msgQueue;

    static void reflect(engine::TypeBuilder<CommonSDKHelper>& t);

    // Only parses and queues: safe whenever the engine delivers it. Text that is not a JSON object
    // with an integer "iMsgId" from 100 to 399 is logged and dropped.
    void OnMessageFromPlatform2Yundo(const std::string& strJson);
    void update() override;

private:
    void dispatch(const engine::JsonValue& message);
};

}  // namespace Zorvin
