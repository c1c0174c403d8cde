package com.brumo.minigame;

import java.util.HashMap;
import java.util.Map;
import java.util.concurrent.Executors;
import java.util.concurrent.ScheduledExecutorService;
import java.util.concurrent.TimeUnit;

/**
 * A channel SDK without the channel: it answers as the desktop's stand-in does. Each request the game
 * waits for is answered with its configured code (the default unless the request number has its own;
 * none when that is null) after the delay; videos first "play" for the advertisement time and count
 * as watched. The other requests are only noted. Answers come from a thread of its own, in order.
 */
public final class StandInChannelSdk implements ChannelSdk {
    private final String info;
    private final int defaultCode;
    private final long delayMillis;
    private final long adMillis;
    private final Map<Integer, Integer> codes = new HashMap<>();
    private final ScheduledExecutorService answers = Executors.newSingleThreadScheduledExecutor(run -> {
        Thread t = new Thread(run, "stand-in channel answers");
        t.setDaemon(true);
        return t;
    });

    public StandInChannelSdk(String info, int defaultCode, long delayMillis, long adMillis) {
        this.info = info;
        this.defaultCode = defaultCode;
        this.delayMillis = delayMillis;
        this.adMillis = adMillis;
    }

    /** The code for one request number; null: that request gets no answer. */
    public synchronized StandInChannelSdk setCode(int msgId, Integer code) {
        codes.put(msgId, code);
        return this;
    }

    private synchronized Integer codeFor(int msgId) {
        return codes.containsKey(msgId) ? codes.get(msgId) : Integer.valueOf(defaultCode);
    }

    private void reply(Answer answer, long after) {
        final Integer code = codeFor(answer.msgId);
        if (code == null) return;
        answers.schedule(() -> answer.send(code), after, TimeUnit.MILLISECONDS);
    }

    /** Stops answering; what is still due is dropped. */
    public void shutDown() {
        answers.shutdownNow();
    }

    @Override public String platformInfo() { return info; }
    @Override public void initAds(Answer answer) { reply(answer, delayMillis); }
    @Override public void initGameCenter(Answer answer) { reply(answer, delayMillis); }
    @Override public void showRewardedVideo(Answer answer) { reply(answer, adMillis + delayMillis); }
    @Override public void showInterstitialVideo(Answer answer) { reply(answer, adMillis + delayMillis); }
    @Override public void login(Answer answer) { reply(answer, delayMillis); }
    @Override public void showInterstitial() {}
    @Override public void showSplash() {}
    @Override public void showBanner() {}
    @Override public void showNativeBanner() {}
    @Override public void showMoreGames() {}
    @Override public void showIcon() {}
}
