/*
 * Sends channel requests to the platform as numbered messages and leads the answers back to the
 * callbacks that wait for them. A request logs a line, stores its callback in a slot and sends
 * base plus event id through CommonSDK. The answer comes in through HandlerCallBack with the bare
 * event id, which callbackFor turns into the slot to call. The channel classes add only their
 * event ids, log wording and choice of slot, so a change to the shared part reaches all three.
 */
#include "game/app/channel_sdk.h"

#include "game/app/common_sdk.h"
#include "game/app/game_entry.h"

namespace Zorvin {

// ---- shared -------------------------------------------------------------------------------------

void ChannelSDKComponent::HandlerCallBack(int eventId, const engine::JsonValue& msg) {
    // The lookup is virtual, which is how the extra login event of HUAWEI gets found from this
    // shared code.
    Callback* slot = callbackFor(eventId);
    if (!slot) {
        log().error(noEventText_ + std::to_string(eventId));
        return;
    }
    // Read only once a slot is known, so an unhandled event is logged without its message being
    // looked at. An event whose slot is empty still has its code read and can still throw.
    const int code = msg.getInt("iPararm1");
    call(*slot, code);
}

// With the tail "OPPOCommon =>", the detail "4" and event 4, the OPPO channel logs "OPPO
// OPPOCommon =>4" and sends message 104.
void ChannelSDKComponent::send(std::string_view tail, std::string_view detail, int eventId,
                               const std::optional<std::string>& text) {
    std::string line = channel_;
    line += ' ';
    line += tail;
    line += detail;
    log().info(line);
    GameEntry::CommonSDK()->SendYundoMessageToPlatform(base_ + eventId, text);
}

// Nothing is stored for the answer. If one arrives, it goes to whatever slot its event id has, or
// is logged as unknown when there is none, as for event 4.
void ChannelSDKComponent::common(std::string_view operationName, int eventid) {
    send(std::string(operationName) + " =>", std::to_string(eventid), eventid, std::nullopt);
}

// The caller names the slot, and it has to be the one callbackFor returns for the same event id,
// or the answer would reach another callback.
void ChannelSDKComponent::request(std::string_view tail, int eventId, const std::optional<std::string>& text,
                                  Callback& slot, Callback callback) {
    std::string line = channel_;
    line += ' ';
    line += tail;
    // Without a text the log line ends after the tail, and the missing value is passed on as such,
    // not as an empty string.
    if (text) line += *text;
    log().info(line);
    // Stored before the message goes out, so an answer given during the send already finds this
    // callback. It replaces an earlier one for the same event, whose caller then hears nothing
    // more.
    slot = std::move(callback);
    GameEntry::CommonSDK()->SendYundoMessageToPlatform(base_ + eventId, text);
}

void ChannelSDKComponent::call(const Callback& callback, int code) {
    // An answer may come before any request was made, and calling an empty std::function would
    // throw. The slot is not cleared after a call, so a repeated answer calls it again.
    if (!callback) return;
    // A copy: the callback may make the same request again and so replace the stored one.
    Callback f = callback;
    f(code);
}

// Expects the id without the channel's base: 5 finds the video slot, while 105 gives null. The
// literals 1, 2, 5 and 8 equal the EVENT constants for these requests in all three channel classes
// and must change together with them.
ChannelSDKComponent::Callback* ChannelSDKComponent::callbackFor(int eventId) {
    switch (eventId) {
        case 1: return &ADInitCallback;
        case 2: return &GameCenterCallback;
        case 5: return &ADVideoCallback;
        case 8: return &ADInsterVideoCallback;
        default: return nullptr;
    }
}

// ---- OPPO ---------------------------------------------------------------------------------------

void OPPOSDKComponent::reflect(engine::TypeBuilder<OPPOSDKComponent>& t) {
    // Each operation is registered under a text name that does not follow a rename of the method.
    // The requests are left out of the list; they take a std::function, while these take a single
    // int.
    t.operation("OPPOCommon", &OPPOSDKComponent::OPPOCommon);
    t.operation("OPPOADInitCallback", &OPPOSDKComponent::OPPOADInitCallback);
    t.operation("OPPOGameCenterCallback", &OPPOSDKComponent::OPPOGameCenterCallback);
    t.operation("OPPOADVideoCallback", &OPPOSDKComponent::OPPOADVideoCallback);
    t.operation("OPPOADInsterVideoCallback", &OPPOSDKComponent::OPPOADInsterVideoCallback);
}

// Goes out as message 101; the answer to event 1 calls this callback.
void OPPOSDKComponent::OPPOADInit(const std::optional<std::string>& strJson, Callback callback) {
    request("AD init =>", EVENT_INITAD, strJson, ADInitCallback, std::move(callback));
}

void OPPOSDKComponent::OPPOGameCenterInit(const std::optional<std::string>& str, Callback callback) {
    request("GameCenter Init =>", EVENT_INITGAMECENTER, str, GameCenterCallback, std::move(callback));
}

// Event 5 on top of base 100 gives message 105. The callback gets the integer from the answer
// unchanged, and its meaning is left to the caller.
void OPPOSDKComponent::OPPOADVideoPlay(const std::optional<std::string>& str, Callback callback) {
    request("video play  =>", EVENT_ADVIDEO, str, ADVideoCallback, std::move(callback));
}

// Message 108, with a slot of its own, so it can be pending together with a video request.
void OPPOSDKComponent::OPPOADInsterVideoPlay(const std::optional<std::string>& str, Callback callback) {
    request("inster video play  =>", EVENT_ADINSERTVIDEO, str, ADInsterVideoCallback, std::move(callback));
}

// ---- VIVO ---------------------------------------------------------------------------------------

void VIVOSDKComponent::reflect(engine::TypeBuilder<VIVOSDKComponent>& t) {
    t.operation("VIVOCommon", &VIVOSDKComponent::VIVOCommon);
    t.operation("VIVOADInitCallback", &VIVOSDKComponent::VIVOADInitCallback);
    t.operation("VIVOGameCenterCallback", &VIVOSDKComponent::VIVOGameCenterCallback);
    t.operation("VIVOADVideoCallback", &VIVOSDKComponent::VIVOADVideoCallback);
    t.operation("VIVOADInsterVideoCallback", &VIVOSDKComponent::VIVOADInsterVideoCallback);
}

// The same event id as on OPPO, but base 200 makes it message 201.
void VIVOSDKComponent::VIVOADInit(const std::optional<std::string>& strJson, Callback callback) {
    request("AD init =>", EVENT_INITAD, strJson, ADInitCallback, std::move(callback));
}

void VIVOSDKComponent::VIVOGameCenterInit(const std::optional<std::string>& str, Callback callback) {
    request("GameCenter Init =>", EVENT_INITGAMECENTER, str, GameCenterCallback, std::move(callback));
}

// Sent as message 205 and kept in this component's own slot, apart from the one of the same name
// on OPPO.
void VIVOSDKComponent::VIVOADVideoPlay(const std::optional<std::string>& str, Callback callback) {
    request("video play  =>", EVENT_ADVIDEO, str, ADVideoCallback, std::move(callback));
}

void VIVOSDKComponent::VIVOADInsterVideoPlay(const std::optional<std::string>& str, Callback callback) {
    request("inster video play  =>", EVENT_ADINSERTVIDEO, str, ADInsterVideoCallback, std::move(callback));
}

// ---- HUAWEI -------------------------------------------------------------------------------------

void HUAWEISDKComponent::reflect(engine::TypeBuilder<HUAWEISDKComponent>& t) {
    t.operation("HUAWEICommon", &HUAWEISDKComponent::HUAWEICommon);
    t.operation("HUAWEIADInitCallback", &HUAWEISDKComponent::HUAWEIADInitCallback);
    t.operation("HUAWEIGameCenterCallback", &HUAWEISDKComponent::HUAWEIGameCenterCallback);
    t.operation("HUAWEIADVideoCallback", &HUAWEISDKComponent::HUAWEIADVideoCallback);
    t.operation("HUAWEIADInsterVideoCallback", &HUAWEISDKComponent::HUAWEIADInsterVideoCallback);
    // The one operation the other two channels have no counterpart for.
    t.operation("HUAWEILoginCallback", &HUAWEISDKComponent::HUAWEILoginCallback);
}

void HUAWEISDKComponent::HUAWEIADInit(const std::optional<std::string>& strJson, Callback callback) {
    request("AD init =>", EVENT_INITAD, strJson, ADInitCallback, std::move(callback));
}

void HUAWEISDKComponent::HUAWEIGameCenterInit(const std::optional<std::string>& str, Callback callback) {
    request("GameCenter Init =>", EVENT_INITGAMECENTER, str, GameCenterCallback, std::move(callback));
}

void HUAWEISDKComponent::HUAWEIADVideoPlay(const std::optional<std::string>& str, Callback callback) {
    request("video play  =>", EVENT_ADVIDEO, str, ADVideoCallback, std::move(callback));
}

void HUAWEISDKComponent::HUAWEIADInsterVideoPlay(const std::optional<std::string>& str, Callback callback) {
    request("inster video play  =>", EVENT_ADINSERTVIDEO, str, ADInsterVideoCallback, std::move(callback));
}

// Sent as message 307. Its slot is declared in this class, so the shared lookup does not know it.
void HUAWEISDKComponent::HUAWEILogin(const std::optional<std::string>& strJson, Callback callback) {
    request("Login =>", EVENT_HWLOGIN, strJson, HWLoginCallback, std::move(callback));
}

HUAWEISDKComponent::Callback* HUAWEISDKComponent::callbackFor(int eventId) {
    // Checked here and not in the shared switch because 7 stands for other events on OPPO and
    // VIVO, where an answer to it has to stay unhandled.
    if (eventId == EVENT_HWLOGIN) return &HWLoginCallback;
    return ChannelSDKComponent::callbackFor(eventId);
}

}  // namespace Zorvin
