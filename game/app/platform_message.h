#pragma once

#include <string>

namespace Zorvin {

// What the whole app knows about the platform it runs on: filled at start-up from the Java side and
// the remote switch, read everywhere. A record of statics; never instantiated.
struct PlatformMessage {
    PlatformMessage() = delete;

    static inline std::string mServertype;
    static inline int mChannel = 0;
    static inline std::string mCompany;
    static inline std::string mQQ;
    static inline bool mNetSwitch = false;

    static constexpr int PLATFORM_OPPO = 1;
    static constexpr int PLATFORM_VIVO = 2;
    static constexpr int PLATFORM_HUAWEI = 3;
    static inline const std::string SERVER_DEV = "dev_server";
    static inline const std::string SERVER_PUBLIC = "public_server";
    static constexpr int PROTOCOL_TEXTONE = 1;
    static constexpr int PROTOCOL_TEXTTWO = 2;
    static inline const std::string SCENE_STARE = "Start";
    static inline const std::string SCENE_GAME = "Game";
    // Full HTTPS address of the remote switch file (path "/YundoAD/mgss.txt"); a build setting.
    static inline std::string url;
    // PEM file of the authorities trusted for `url`; empty means the system's store.
    static inline std::string caFile;

    // Back to the state before start-up, settings included (tests run many start-ups in one process).
    static void reset();
};

}  // namespace Zorvin
