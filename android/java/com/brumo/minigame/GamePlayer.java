package com.brumo.minigame;

/**
 * What the game's native side reads and calls: the current activity, whose getInfo and
 * SendYundoMessageToPlatform it calls, and the way back, a text message to a named game object.
 * Plain Java, so the same class runs in the Android app and on a desktop JVM.
 */
public final class GamePlayer {
    /** The object the game calls; null before the activity exists and after it is gone. */
    public static volatile Object currentActivity;

    private GamePlayer() {}

    /**
     * Delivers text to the operation of the named game object at the start of the game's next frame.
     * Safe from any thread; without a game to receive it the message is dropped with a line on stderr.
     */
    public static void sendMessage(String objectName, String operation, String text) {
        try {
            nativeSendMessage(objectName, operation, text);
        } catch (UnsatisfiedLinkError e) {
            System.err.println("GamePlayer: no game receives " + objectName + "." + operation + ": " + e.getMessage());
        }
    }

    private static native void nativeSendMessage(String objectName, String operation, String text);
}
