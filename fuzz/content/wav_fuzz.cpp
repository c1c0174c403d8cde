// A WAV file: it decodes or fails with a ContentError naming the byte.
#include "engine/audio/audio_clip.h"
#include "engine/content/content.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        auto clip = engine::parseWav(std::span(data, size), "fuzz.wav");
        (void)clip;
    } catch (const engine::ContentError&) {
    }
    return 0;
}
