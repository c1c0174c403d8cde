#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/content/content.h"
#include "engine/platform/platform_services.h"
#include "engine/ui/ui_system.h"
#include "game/app/channel_sdk.h"
#include "game/app/common_sdk.h"
#include "game/app/game_entry.h"
#include "game/app/platform_message.h"
#include "game/app/register.h"
#include "game/app/scene_component.h"
#include "game/app/ui_component.h"
#include "game/menus/register.h"

namespace app_test {

struct BridgeCall {
    std::string method;
    int arg = 0;
    std::optional<std::string> text;
};

// A Java side that answers "getInfo" with fixed text and records every call.
class RecordingBridge final : public engine::JavaBridge {
public:
    RecordingBridge(std::string info, std::shared_ptr<std::vector<BridgeCall>> calls)
        : info_(std::move(info)), calls_(std::move(calls)) {}
    bool hasActivity() const override { return true; }
    void callVoid(const std::string& method, int arg, const std::optional<std::string>& text) override {
        calls_->push_back({method, arg, text});
    }
    std::string callString(const std::string& method) override {
        calls_->push_back({method, 0, std::nullopt});
        return info_;
    }

private:
    std::string info_;
    std::shared_ptr<std::vector<BridgeCall>> calls_;
};

inline std::string platformInfo(const std::string& server, int channel) {
    return R"({"mServertype": ")" + server + R"(", "mChannel": )" + std::to_string(channel) +
           R"(, "mCompany": "Outpost Games", "mQQ": "800800"})";
}

constexpr float kDt = 1.0f / 60.0f;

// A world running the shipped content with a recording Java side (or none) and an in-memory store.
class AppWorld {
public:
    // nullopt: no Java side.
    explicit AppWorld(std::optional<std::string> info) {
        // The menu scene the start-up ends in holds the menu, its characters and their weapons.
        registerMenusTypes();
        Zorvin::GameEntry::reset();
        Zorvin::PlatformMessage::reset();
        engine::installContent(world);
        auto& platform = engine::platformServices(world);
        auto owned = std::make_unique<engine::MemoryStore>();
        store = owned.get();
        platform.setStore(std::move(owned));
        if (info) platform.setBridge(std::make_unique<RecordingBridge>(*info, calls));
    }
    AppWorld(const std::string& server, int channel) : AppWorld(std::optional<std::string>(platformInfo(server, channel))) {}
    ~AppWorld() { Zorvin::GameEntry::reset(); }

    // Loads the Start scene and runs its first frame (the entry's start step).
    void startApp() {
        ASSERT_TRUE(world.loadSceneNow(0));
        world.tick(kDt);
    }

    void tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) world.tick(kDt);
    }

    // Posts a Java-side message; it is handled in the next frame.
    void post(const std::string& text) {
        world.postExternalMessage({"YundoGameObject4Platform", "OnMessageFromPlatform2Yundo", text});
    }
    void answer(int msgId, int code) {
        post(R"({"iMsgId": )" + std::to_string(msgId) + R"(, "iPararm1": )" + std::to_string(code) + "}");
        tick();
    }

    // Request numbers sent through "SendYundoMessageToPlatform" so far.
    std::vector<int> sent() const {
        std::vector<int> ids;
        for (const BridgeCall& c : *calls) {
            if (c.method == "SendYundoMessageToPlatform") ids.push_back(c.arg);
        }
        return ids;
    }
    void clearSent() { calls->clear(); }

    // Runs frames until the active scene has this name (at most `frames`).
    bool runUntilScene(const std::string& name, int frames = 10) {
        for (int i = 0; i < frames && world.activeScene().name() != name; ++i) tick();
        return world.activeScene().name() == name;
    }

    engine::GameObject& object(const std::string& path) const {
        engine::GameObject* g = nullptr;
        world.forEachObject(
            [&](engine::GameObject& o) {
                if (g) return;
                if (o.name() == path) g = &o;
            },
            true);
        if (!g) throw std::runtime_error("no object " + path);
        return *g;
    }
    bool active(const std::string& name) const { return object(name).activeInHierarchy(); }
    bool click(const std::string& name) { return world.service<engine::UISystem>().clickButton(object(name)); }

    Zorvin::UIComponent& ui() const { return *Zorvin::GameEntry::UI(); }

    engine::World world;
    engine::MemoryStore* store = nullptr;
    std::shared_ptr<std::vector<BridgeCall>> calls = std::make_shared<std::vector<BridgeCall>>();
};

}  // namespace app_test
