package com.brumo.minigame;

/**
 * The object the game calls as its activity: it answers getInfo and turns each numbered request into
 * the call of the channel SDK that the number names. Numbers are a channel block (100 OPPO, 200 VIVO,
 * 300 HUAWEI) plus an event id; the answer carries the same number.
 */
public final class MessageMaster {
    static final int OPPO = 1;
    static final int VIVO = 2;
    static final int HUAWEI = 3;

    private final ChannelSdk sdk;

    public MessageMaster(ChannelSdk sdk) {
        this.sdk = sdk;
    }

    public String getInfo() {
        return sdk.platformInfo();
    }

    /** strJson is passed on by the game as null or empty; no request reads it. */
    public void SendYundoMessageToPlatform(int iMsgId, String strJson) {
        final int channel = iMsgId / 100;
        final int event = iMsgId % 100;
        if (iMsgId < 100 || channel > HUAWEI || !route(channel, event, new Answer(iMsgId))) {
            System.err.println("MessageMaster: no request " + iMsgId);
        }
    }

    private boolean route(int channel, int event, Answer answer) {
        switch (event) {
            case 1: sdk.initAds(answer); return true;
            case 2: sdk.initGameCenter(answer); return true;
            case 4: sdk.showInterstitial(); return true;
            case 5: sdk.showRewardedVideo(answer); return true;
            case 6: sdk.showSplash(); return true;
            case 8: sdk.showInterstitialVideo(answer); return true;
            case 3:
                if (channel == OPPO) sdk.showNativeBanner();
                else sdk.showBanner();
                return true;
            case 7:
                if (channel == OPPO) sdk.showMoreGames();
                else if (channel == VIVO) sdk.showIcon();
                else sdk.login(answer);
                return true;
            case 9:
                if (channel != OPPO) return false;
                sdk.showBanner();
                return true;
            default:
                return false;
        }
    }
}
