// Random text as a Java-side message and as the platform information: logged and dropped, never a
// crash.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/platform/json.h"
#include "engine/platform/platform_services.h"
#include "game/app/channel_sdk.h"
#include "game/app/common_sdk.h"
#include "game/app/game_entry.h"
#include "game/app/platform_message.h"
#include "game/app/register.h"

namespace {

// Answers "getInfo" with whatever the fuzzer gave last.
class TextBridge final : public engine::JavaBridge {
public:
    // Only the address of the string is kept, so whatever is assigned to App::info later is what
    // the next callString returns, and that string must outlive the bridge.
    explicit TextBridge(std::string* info) : info_(info) {}
    bool hasActivity() const override { return true; }
    void callVoid(const std::string&, int, const std::optional<std::string>&) override {}
    std::string callString(const std::string&) override { return *info_; }

private:
    std::string* info_;
};

// The entry object with the bridge and channel children, built once in code.
struct App {
    App() {
        Zorvin::registerAppTypes();
        engine::platformServices(world).setBridge(std::make_unique<TextBridge>(&info));
        engine::GameObject& root = world.createObject("mysdk");
        child(root, "CommonSDK").addComponent<Zorvin::CommonSDKComponent>();
        child(root, "OPPOSDK").addComponent<Zorvin::OPPOSDKComponent>();
        child(root, "VIVOSDK").addComponent<Zorvin::VIVOSDKComponent>();
        child(root, "HUAWEISDK").addComponent<Zorvin::HUAWEISDKComponent>();
        entry = root.addComponent<Zorvin::GameEntry>();
        // Captures this, so the App must stay at one address for as long as any channel holds a
        // copy of this lambda.
        auto count = [this](int) { ++answers; };
        // Each of these three requests fills one callback slot: event 5 on OPPO, event 1 on VIVO
        // and event 7 on HUAWEI, sent as messages 105, 201 and 307. An input that answers one of
        // these events therefore runs a real callback, while the slots left empty exercise the
        // path where nobody waits.
        Zorvin::GameEntry::OPPOSDK()->OPPOADVideoPlay(std::nullopt, count);
        Zorvin::GameEntry::VIVOSDK()->VIVOADInit(std::nullopt, count);
        Zorvin::GameEntry::HUAWEISDK()->HUAWEILogin(std::nullopt, count);
        world.tick(0.02f);
    }
    engine::GameObject& child(engine::GameObject& root, const char* name) {
        engine::GameObject& g = world.createObject(name);
        g.transform().setParent(&root.transform());
        return g;
    }

    engine::World world;
    std::string info;
    Zorvin::GameEntry* entry = nullptr;
    int answers = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One App serves every input and is never deleted, so the pointer to info held by the bridge
    // stays valid until the process ends.
    static App* app = new App();
    const std::string text(reinterpret_cast<const char*>(data), size);

    app->world.postExternalMessage({"YundoGameObject4Platform", "OnMessageFromPlatform2Yundo", text});
    app->world.tick(0.02f);

    // Assigned before the call below because the bridge reads the string at the moment it is
    // asked.
    app->info = text;
    try {
        app->entry->GetPlatformInfoSave();
    } catch (const engine::JsonError&) {
    }
    // The world lives on across inputs, so without this the log lines of every run would pile up
    // in memory.
    app->world.log().clear();
    return 0;
}
