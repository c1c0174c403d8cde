#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/asset.h"

namespace engine {

template <class T> struct TypeBuilder;

// Sound samples, interleaved by channel, each in [-1, 1].
class AudioClip : public Asset {
public:
    int sampleRate = 0;
    int channels = 0;
    std::vector<float> samples;

    int frameCount() const { return channels > 0 ? static_cast<int>(samples.size()) / channels : 0; }
    // Registering the type registers its WAV loader too, however the type comes to be registered.
    static void reflect(TypeBuilder<AudioClip>& t);

    // Seconds at pitch 1.
    float length() const { return sampleRate > 0 ? static_cast<float>(frameCount()) / static_cast<float>(sampleRate) : 0; }
};

// Reads a RIFF WAVE file of PCM samples: 8-bit unsigned or 16-bit signed, mono or stereo. Throws
// ContentError naming `label` and the byte offset of what is wrong.
std::unique_ptr<AudioClip> parseWav(std::span<const std::uint8_t> bytes, const std::string& label);
std::unique_ptr<AudioClip> loadWav(const std::filesystem::path& file);

// Lets content load clips from `<path>.wav`.
void registerWavLoader();

}  // namespace engine
