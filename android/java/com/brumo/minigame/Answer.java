package com.brumo.minigame;

/** The game's request waiting for its result code (1 means it succeeded). */
public final class Answer {
    static final String RECEIVER = "YundoGameObject4Platform";
    static final String OPERATION = "OnMessageFromPlatform2Yundo";

    /** The request number, sent back with the result. */
    public final int msgId;

    Answer(int msgId) {
        this.msgId = msgId;
    }

    /** Sends {"iMsgId": msgId, "iPararm1": code} to the game's platform receiver. */
    public void send(int code) {
        GamePlayer.sendMessage(RECEIVER, OPERATION, "{\"iMsgId\":" + msgId + ",\"iPararm1\":" + code + "}");
    }
}
