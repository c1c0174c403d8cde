/*
 * Declares a shared request and answer mechanism and three thin channel classes on top of it. The
 * base class holds the callback slots and the number block; each channel hands its base number,
 * log name and error text to the constructor and wraps the protected helpers in public methods
 * with its own names. Requests leave with the base added, and answers are matched by the bare
 * event id.
 */
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/world.h"
#include "engine/platform/json.h"

namespace Zorvin {

// What the three channel components share: they turn requests into numbered messages of their
// channel's block, remember the callback that waits for each answer and call it when it comes.
class ChannelSDKComponent : public engine::Component {
public:
    using Callback = std::function<void(int)>;

    // One slot per kind of request, empty until the first request and overwritten by the next one
    // of the same kind, so only the latest caller is remembered.
    Callback ADInitCallback;
    Callback GameCenterCallback;
    Callback ADVideoCallback;
    Callback ADInsterVideoCallback;

    // Event 5 becomes 105, 205 or 305, depending on the channel.
    int GetMessageId(int id) const { return id + base_; }
    // Called by the bridge's receiver with the event id and the whole message. Throws
    // engine::JsonError when a handled answer has no integer "iPararm1".
    void HandlerCallBack(int eventId, const engine::JsonValue& msg);

protected:
    // The two texts are kept as plain pointers, so they must outlive the component; the channel
    // classes pass string literals.
    ChannelSDKComponent(int base, const char* channel, const char* noEventText)
        : base_(base), channel_(channel), noEventText_(noEventText) {}

    // Logs "<channel> <tail><detail>", then sends message base + eventId with the text.
    void send(std::string_view tail, std::string_view detail, int eventId, const std::optional<std::string>& text);
    // For events that need no answer: it takes no callback and sends no text.
    void common(std::string_view operationName, int eventid);
    // The slot is taken by reference and written before the send, so it should be a member of this
    // component and not a local.
    void request(std::string_view tail, int eventId, const std::optional<std::string>& text, Callback& slot,
                 Callback callback);
    // Does nothing for an empty callback.
    static void call(const Callback& callback, int code);
    // The stored callback answering this event, or null for an event id the channel does not handle.
    virtual Callback* callbackFor(int eventId);

private:
    // Start of the channel's block of message numbers. The blocks begin at 100, 200 and 300 and
    // event ids run from 1 to 9, so no two channels share a number.
    int base_;
    const char* channel_;
    // Start of the error line; the unknown event id is appended directly, so the text ends with
    // its own separator.
    const char* noEventText_;
};

class OPPOSDKComponent : public ChannelSDKComponent {
public:
    static constexpr int EVENT_INITAD = 1;
    static constexpr int EVENT_INITGAMECENTER = 2;
    // The banner is 9 on this channel but 3 on the other two, so an event id must come from the
    // class it is sent through.
    static constexpr int EVENT_ADBANNER = 9;
    // On VIVO and HUAWEI this same number is the plain banner.
    static constexpr int EVENT_ADNATIVEBANNER = 3;
    static constexpr int EVENT_ADINSERT = 4;
    static constexpr int EVENT_ADVIDEO = 5;
    static constexpr int EVENT_ADKAIPING = 6;
    // 7 differs on every channel: it is EVENT_ADICON on VIVO and EVENT_HWLOGIN on HUAWEI.
    static constexpr int EVENT_MORE = 7;
    static constexpr int EVENT_ADINSERTVIDEO = 8;
    static constexpr int Base = 100;

    OPPOSDKComponent() : ChannelSDKComponent(Base, "OPPO", "PlatformMessage.PLATFORM_OPPO No EventId:") {}

    static void reflect(engine::TypeBuilder<OPPOSDKComponent>& t);

    // Takes any event id unchecked and sends it as 100 plus that id.
    void OPPOCommon(int eventid) { common("OPPOCommon", eventid); }
    void OPPOADInit(const std::optional<std::string>& strJson, Callback callback);
    void OPPOGameCenterInit(const std::optional<std::string>& str, Callback callback);
    void OPPOADVideoPlay(const std::optional<std::string>& str, Callback callback);
    void OPPOADInsterVideoPlay(const std::optional<std::string>& str, Callback callback);
    // Goes straight to the slot, without the event lookup or the JSON message that HandlerCallBack
    // needs.
    void OPPOADInitCallback(int code) { call(ADInitCallback, code); }
    void OPPOGameCenterCallback(int code) { call(GameCenterCallback, code); }
    void OPPOADVideoCallback(int code) { call(ADVideoCallback, code); }
    void OPPOADInsterVideoCallback(int code) { call(ADInsterVideoCallback, code); }
};

// Has the same slots and helpers as OPPO, but its own numbering for banners and for event 7.
class VIVOSDKComponent : public ChannelSDKComponent {
public:
    static constexpr int EVENT_INITAD = 1;
    static constexpr int EVENT_INITGAMECENTER = 2;
    static constexpr int EVENT_ADBANNER = 3;
    static constexpr int EVENT_ADINSERT = 4;
    static constexpr int EVENT_ADVIDEO = 5;
    static constexpr int EVENT_ADKAIPING = 6;
    static constexpr int EVENT_ADICON = 7;
    static constexpr int EVENT_ADINSERTVIDEO = 8;
    // Turns event 1 into message 201; a new event id has to stay below 100 to keep out of the
    // HUAWEI block.
    static constexpr int Base = 200;

    VIVOSDKComponent() : ChannelSDKComponent(Base, "VIVO", "PlatformMessage.PLATFORM_VIVO No EventId:") {}

    static void reflect(engine::TypeBuilder<VIVOSDKComponent>& t);

    void VIVOCommon(int eventid) { common("VIVOCommon", eventid); }
    void VIVOADInit(const std::optional<std::string>& strJson, Callback callback);
    void VIVOGameCenterInit(const std::optional<std::string>& str, Callback callback);
    void VIVOADVideoPlay(const std::optional<std::string>& str, Callback callback);
    void VIVOADInsterVideoPlay(const std::optional<std::string>& str, Callback callback);
    void VIVOADInitCallback(int code) { call(ADInitCallback, code); }
    void VIVOGameCenterCallback(int code) { call(GameCenterCallback, code); }
    void VIVOADVideoCallback(int code) { call(ADVideoCallback, code); }
    void VIVOADInsterVideoCallback(int code) { call(ADInsterVideoCallback, code); }
};

class HUAWEISDKComponent : public ChannelSDKComponent {
public:
    // Kept here because this is the only channel with a login request; callbackFor below has to
    // return it.
    Callback HWLoginCallback;

    static constexpr int EVENT_INITAD = 1;
    static constexpr int EVENT_INITGAMECENTER = 2;
    static constexpr int EVENT_ADBANNER = 3;
    static constexpr int EVENT_ADINSERT = 4;
    static constexpr int EVENT_ADVIDEO = 5;
    static constexpr int EVENT_ADKAIPING = 6;
    // Must not reuse an id from the shared lookup, since the override tests this one first and
    // would hide the other slot.
    static constexpr int EVENT_HWLOGIN = 7;
    static constexpr int EVENT_ADINSERTVIDEO = 8;
    static constexpr int Base = 300;

    // The label opens the log lines of this channel's requests, while the longer text is used only
    // for an unknown event id.
    HUAWEISDKComponent() : ChannelSDKComponent(Base, "HUAWEI", "PlatformMessage.PLATFORM_HUAWEI No EventId:") {}

    static void reflect(engine::TypeBuilder<HUAWEISDKComponent>& t);

    void HUAWEICommon(int eventid) { common("HUAWEICommon", eventid); }
    void HUAWEIADInit(const std::optional<std::string>& strJson, Callback callback);
    void HUAWEIGameCenterInit(const std::optional<std::string>& str, Callback callback);
    void HUAWEIADVideoPlay(const std::optional<std::string>& str, Callback callback);
    void HUAWEIADInsterVideoPlay(const std::optional<std::string>& str, Callback callback);
    void HUAWEILogin(const std::optional<std::string>& strJson, Callback callback);
    void HUAWEIADInitCallback(int code) { call(ADInitCallback, code); }
    void HUAWEIGameCenterCallback(int code) { call(GameCenterCallback, code); }
    void HUAWEIADVideoCallback(int code) { call(ADVideoCallback, code); }
    void HUAWEIADInsterVideoCallback(int code) { call(ADInsterVideoCallback, code); }
    // Calls the slot filled by HUAWEILogin, and has no effect before the first login request.
    void HUAWEILoginCallback(int code) { call(HWLoginCallback, code); }

protected:
    // Adds the login event and leaves every other id to the base class, including the null for
    // unknown ones.
    Callback* callbackFor(int eventId) override;
};

}  // namespace Zorvin
