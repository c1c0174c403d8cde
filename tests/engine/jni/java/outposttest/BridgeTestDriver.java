package outposttest;

import com.brumo.minigame.GamePlayer;
import com.brumo.minigame.MessageMaster;
import com.brumo.minigame.StandInChannelSdk;
import java.lang.ref.WeakReference;
import java.util.ArrayList;
import java.util.List;

/** The Java half of the JNI bridge tests: activities to install, and a thread that floods the game. */
public final class BridgeTestDriver {
    private BridgeTestDriver() {}

    /** Records what the game sends, answers getInfo with fixed text, and echoes each text back. */
    public static final class RecordingActivity {
        final List<String> calls = new ArrayList<>();
        final String info;
        final boolean throwing;

        RecordingActivity(String info, boolean throwing) {
            this.info = info;
            this.throwing = throwing;
        }

        public synchronized void SendYundoMessageToPlatform(int iMsgId, String strJson) {
            if (throwing) throw new IllegalStateException("refused " + iMsgId);
            calls.add(iMsgId + "|" + (strJson == null ? "<null>" : strJson));
            GamePlayer.sendMessage("Echo", "OnEcho", strJson == null ? "<null>" : strJson);
        }

        public String getInfo() {
            if (throwing) throw new IllegalStateException("no info");
            return info;
        }

        /** A text with a lone surrogate: not representable in UTF-8. */
        public String broken() {
            return "half \uD800 a pair";
        }

        public void takesNoText(int i) {}

        /** A new string each time, watched so a test can see whether anything still holds it. */
        public String fresh() {
            String s = new String("fresh " + fresh.size());
            synchronized (fresh) {
                fresh.add(new WeakReference<>(s));
            }
            return s;
        }
    }

    private static final List<WeakReference<String>> fresh = new ArrayList<>();
    private static StandInChannelSdk standIn;
    private static Thread flood;

    public static void installRecording(String info, boolean throwing) {
        GamePlayer.currentActivity = new RecordingActivity(info, throwing);
    }

    public static synchronized String[] recorded() {
        RecordingActivity a = (RecordingActivity) GamePlayer.currentActivity;
        synchronized (a) {
            return a.calls.toArray(new String[0]);
        }
    }

    public static void installStandIn(String info, int defaultCode, long delayMillis, long adMillis) {
        if (standIn != null) standIn.shutDown();
        standIn = new StandInChannelSdk(info, defaultCode, delayMillis, adMillis);
        GamePlayer.currentActivity = new MessageMaster(standIn);
    }

    /** code == Integer.MIN_VALUE: the request gets no answer. */
    public static void standInCode(int msgId, int code) {
        standIn.setCode(msgId, code == Integer.MIN_VALUE ? null : Integer.valueOf(code));
    }

    public static void remove() {
        GamePlayer.currentActivity = null;
    }

    /** Sends count numbered messages to Inbox.Receive from a thread of its own. */
    public static void startFlood(final int count) {
        flood = new Thread(() -> {
            for (int i = 0; i < count; ++i) GamePlayer.sendMessage("Inbox", "Receive", "消息 " + i);
        }, "flood");
        flood.start();
    }

    public static void joinFlood() throws InterruptedException {
        flood.join();
    }

    /** How many of the strings handed out by fresh() nothing holds any more; forgets them all. */
    public static int collectedFresh() {
        for (int i = 0; i < 3; ++i) System.gc();
        synchronized (fresh) {
            int n = 0;
            for (WeakReference<String> r : fresh) {
                if (r.get() == null) ++n;
            }
            fresh.clear();
            return n;
        }
    }

    /** Threads the native side attached that are still alive. */
    public static int attachedThreads() {
        int n = 0;
        for (Thread t : Thread.getAllStackTraces().keySet()) {
            if (t.getName().equals("outpost-native")) ++n;
        }
        return n;
    }
}
