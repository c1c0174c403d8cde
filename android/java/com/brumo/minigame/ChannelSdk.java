package com.brumo.minigame;

/**
 * The services of one app-store channel's SDK (advertising, game centre, login). A request that the
 * game waits for gets an Answer, which the SDK completes once, from whatever thread it calls back on.
 */
public interface ChannelSdk {
    /** The platform information: JSON with "mServertype", "mChannel", "mCompany" and "mQQ". */
    String platformInfo();

    void initAds(Answer answer);

    void initGameCenter(Answer answer);

    /** Code 1 when the video was watched to the end. */
    void showRewardedVideo(Answer answer);

    void showInterstitialVideo(Answer answer);

    void login(Answer answer);

    void showInterstitial();

    void showSplash();

    void showBanner();

    void showNativeBanner();

    void showMoreGames();

    void showIcon();
}
