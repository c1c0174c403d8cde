package com.brumo.minigame;

import android.content.res.AssetManager;
import android.os.Bundle;
import java.io.File;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;
import org.libsdl.app.SDLActivity;

/**
 * SDL2's activity running the game's native library, with the platform layer installed as the object
 * the game calls. Until a channel's SDK is wired in behind ChannelSdk, the stand-in answers.
 */
public class GameActivity extends SDLActivity {
    private StandInChannelSdk channel;

    @Override
    protected void onCreate(Bundle savedInstanceState) {
        copyContent();
        channel = new StandInChannelSdk(platformInfo(), 1, 500, 2000);
        GamePlayer.currentActivity = new MessageMaster(channel);
        super.onCreate(savedInstanceState);
    }

    @Override
    protected void onDestroy() {
        GamePlayer.currentActivity = null;
        channel.shutDown();
        super.onDestroy();
    }

    @Override
    protected String[] getLibraries() {
        return new String[] {"SDL2", "main"};
    }

    @Override
    protected String[] getArguments() {
        return new String[] {
            "--content", new File(getFilesDir(), "content").getPath(),
            "--data-dir", getFilesDir().getPath(),
        };
    }

    private static String platformInfo() {
        return "{\"mServertype\": \"public_server\", \"mChannel\": " + BuildConfig.CHANNEL
                + ", \"mCompany\": \"Outpost Games\", \"mQQ\": \"800800\"}";
    }

    // The engine reads its content from files: the APK's assets are copied out once per version.
    private void copyContent() {
        File root = new File(getFilesDir(), "content");
        File stamp = new File(root, ".version-" + BuildConfig.VERSION_CODE);
        if (stamp.exists()) return;
        try {
            copyAssets(getAssets(), "content", root);
            if (!stamp.createNewFile()) throw new IOException("cannot write " + stamp);
        } catch (IOException e) {
            throw new IllegalStateException("cannot unpack the game content", e);
        }
    }

    private static void copyAssets(AssetManager assets, String path, File to) throws IOException {
        String[] children = assets.list(path);
        if (children == null || children.length == 0) {
            to.getParentFile().mkdirs();
            try (InputStream in = assets.open(path); OutputStream out = new FileOutputStream(to)) {
                byte[] buffer = new byte[64 * 1024];
                for (int n; (n = in.read(buffer)) > 0; ) out.write(buffer, 0, n);
            }
            return;
        }
        to.mkdirs();
        for (String child : children) copyAssets(assets, path + "/" + child, new File(to, child));
    }
}
