/*
 * Passes advertisement requests on to the SDK component of the channel in
 * PlatformMessage::mChannel. The two outer functions first look at the server type and then use
 * the channel functions, so the choice of channel is made here alone. On a channel that is none of
 * the three the request is dropped without a log line.
 */
#include "game/app/advertising.h"

#include <memory>
#include <optional>

#include "game/app/channel_sdk.h"
#include "game/app/game_entry.h"
#include "game/app/platform_message.h"

namespace Zorvin::Advertising {

void channelInterstitial() {
    switch (PlatformMessage::mChannel) {
        // Event 4 on all three channels, so the message sent is 104, 204 or 304. No callback is
        // stored for it.
        case PlatformMessage::PLATFORM_OPPO: GameEntry::OPPOSDK()->OPPOCommon(OPPOSDKComponent::EVENT_ADINSERT); break;
        case PlatformMessage::PLATFORM_VIVO: GameEntry::VIVOSDK()->VIVOCommon(VIVOSDKComponent::EVENT_ADINSERT); break;
        case PlatformMessage::PLATFORM_HUAWEI:
            GameEntry::HUAWEISDK()->HUAWEICommon(HUAWEISDKComponent::EVENT_ADINSERT);
            break;
        default: break;
    }
}

void channelVideo(std::function<void(int)> callback) {
    switch (PlatformMessage::mChannel) {
        case PlatformMessage::PLATFORM_OPPO: GameEntry::OPPOSDK()->OPPOADVideoPlay(std::nullopt, std::move(callback)); break;
        case PlatformMessage::PLATFORM_VIVO: GameEntry::VIVOSDK()->VIVOADVideoPlay(std::nullopt, std::move(callback)); break;
        case PlatformMessage::PLATFORM_HUAWEI:
            GameEntry::HUAWEISDK()->HUAWEIADVideoPlay(std::nullopt, std::move(callback));
            break;
        // The callback is destroyed uncalled here, so a reward waiting on it is never granted.
        default: break;
    }
}

void requestInterstitial() {
    if (PlatformMessage::mServertype == PlatformMessage::SERVER_PUBLIC) channelInterstitial();
}

void rewardedVideo(const engine::Ref<engine::Component>& owner, Grant grant) {
    // The development server needs no channel and no answer, and the owner is not checked since
    // the grant runs inside the call.
    if (PlatformMessage::mServertype == PlatformMessage::SERVER_DEV) {
        grant();
        return;
    }
    // The channel keeps the callback until the next request, so a repeated answer would grant again.
    auto answered = std::make_shared<bool>(false);
    // The flag is shared because std::function copies its target, and the channel calls a copy; a
    // plain bool would be set in that copy only.
    channelVideo([owner, grant = std::move(grant), answered](int code) {
        if (*answered) return;
        *answered = true;
        // The flag is already set by now, so a first answer of 0 uses the request up and a later 1
        // grants nothing.
        if (code == 1 && owner) grant();
    });
}

}  // namespace Zorvin::Advertising
