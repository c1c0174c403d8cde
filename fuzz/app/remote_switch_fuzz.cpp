// A fetched remote switch file on each channel: logged escaped and read, never a crash.
#include "fuzz/support/fuzz_content.h"
#include "game/app/game_entry.h"
#include "game/app/platform_message.h"
#include "game/app/register.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The comma expression runs the registration during the initialisation of a static, so it
    // happens on the first input only.
    static const bool registered = (Zorvin::registerAppTypes(), true);
    (void)registered;
    engine::World world;
    auto* entry = world.createObject("mysdk").addComponent<Zorvin::GameEntry>();
    const std::string body(fuzz::text(data, size));
    for (int channel : {Zorvin::PlatformMessage::PLATFORM_OPPO, Zorvin::PlatformMessage::PLATFORM_VIVO,
                        Zorvin::PlatformMessage::PLATFORM_HUAWEI}) {
        // The channel is set before the read, so one body is read three times by the same entry
        // object, once per channel.
        Zorvin::PlatformMessage::mChannel = channel;
        entry->readSwitchBody(body);
    }
    // The chosen channel is a static and outlives the world of this input.
    Zorvin::PlatformMessage::reset();
    Zorvin::GameEntry::reset();
    return 0;
}
