#pragma once

#include <functional>

#include "engine/core/component.h"
#include "engine/core/ref.h"

// The advertisement steps that menu and economy buttons share.
namespace Zorvin::Advertising {

using Grant = std::function<void()>;

// Asks the current channel for an interstitial advertisement, without awaiting an answer.
void channelInterstitial();
// Asks the current channel for a rewarded video; the callback gets the result code.
void channelVideo(std::function<void(int)> callback);

// On "public_server" only: the interstitial a button handler starts with.
void requestInterstitial();

// Runs `grant` at once on "dev_server"; otherwise after the channel's rewarded video answers 1.
// The grant runs only while `owner` exists (the answer may come after a scene change) and at most
// once per request, however often the answer arrives.
void rewardedVideo(const engine::Ref<engine::Component>& owner, Grant grant);

}  // namespace Zorvin::Advertising
