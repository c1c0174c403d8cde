/*
 * Decodes PCM WAV files of 8 or 16 bits, mono or stereo, into float samples and registers that as
 * the .wav loader. loadWav reads the file within a size limit and hands the bytes to parseWav,
 * whose reader walks the chunks, takes the format from "fmt " and converts the first "data" chunk
 * after it. Failures throw ContentError, those from parsing with a byte offset.
 */
#include "engine/audio/audio_clip.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "engine/content/content.h"
#include "engine/core/reflect.h"
#include "engine/core/text_input.h"

namespace engine {

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

// Assembles little-endian bytes regardless of the host's byte order. Like the other byte helpers
// it does no bounds check; callers make sure the range exists.
std::uint16_t u16(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

bool tagIs(std::span<const std::uint8_t> b, std::size_t at, const char* tag) {
    return std::memcmp(b.data() + at, tag, 4) == 0;
}

std::string tagAt(std::span<const std::uint8_t> b, std::size_t at) {
    std::string s;
    for (std::size_t i = 0; i < 4; ++i) {
        const char c = static_cast<char>(b[at + i]);
        // Unprintable bytes become '?' so that a damaged tag can be put in an error message.
        s += (c >= 32 && c < 127) ? c : '?';
    }
    return s;
}

struct Format {
    int channels = 0;
    int sampleRate = 0;
    int bits = 0;
    std::size_t blockAlign = 0;
};

class WavReader {
public:
    WavReader(std::span<const std::uint8_t> bytes, const std::string& label) : b_(bytes), label_(label) {}

    [[noreturn]] void fail(std::size_t at, const std::string& what) const {
        throw ContentError(label_ + ": byte " + std::to_string(at) + ": " + what);
    }

    // read() has already checked that the chunk lies inside the file, so only its own size needs
    // testing before the fixed offsets are used.
    Format readFormat(std::size_t at, std::size_t size) const {
        if (size < 16) fail(at, "format chunk of " + std::to_string(size) + " bytes is shorter than 16");
        std::uint16_t tag = u16(b_, at);
        if (tag == kFormatExtensible) {
            if (size < 40) fail(at, "extensible format chunk of " + std::to_string(size) + " bytes is shorter than 40");
            tag = u16(b_, at + 24);  // first two bytes of the sub-format GUID
        }
        if (tag != kFormatPcm) fail(at, "format " + std::to_string(tag) + " is not PCM (1)");
        Format f;
        f.channels = u16(b_, at + 2);
        // Capped at 2^30 so that a large unsigned rate cannot turn negative in the int.
        f.sampleRate = static_cast<int>(std::min<std::uint32_t>(u32(b_, at + 4), 1u << 30));
        f.blockAlign = u16(b_, at + 12);
        f.bits = u16(b_, at + 14);
        if (f.channels != 1 && f.channels != 2) fail(at + 2, std::to_string(f.channels) + " channels (1 or 2 are read)");
        if (f.sampleRate <= 0) fail(at + 4, "sample rate 0");
        if (f.bits != 8 && f.bits != 16) fail(at + 14, std::to_string(f.bits) + " bits per sample (8 or 16 are read)");
        // Bytes per frame: 2 channels of 16 bits give 4. The result is 1, 2 or 4, never 0, so
        // read() can divide by blockAlign.
        const auto expected = static_cast<std::size_t>(f.channels * f.bits / 8);
        if (f.blockAlign != expected)
            fail(at + 12, "block size " + std::to_string(f.blockAlign) + " does not match " + std::to_string(expected));
        return f;
    }

    std::unique_ptr<AudioClip> read() const {
        // The size test comes first and guards both tag reads.
        if (b_.size() < 12 || !tagIs(b_, 0, "RIFF") || !tagIs(b_, 8, "WAVE")) fail(0, "not a RIFF WAVE file");
        std::optional<Format> format;
        std::size_t at = 12;
        while (at + 8 <= b_.size()) {
            const std::string id = tagAt(b_, at);
            const std::size_t size = u32(b_, at + 4);
            const std::size_t body = at + 8;
            // Compares against the bytes left instead of adding to the offset, which could wrap
            // where size_t is 32 bits. The loop condition keeps the subtraction from going below
            // zero.
            if (size > b_.size() - body)
                fail(at, "chunk '" + id + "' of " + std::to_string(size) + " bytes runs past the end of the file");
            if (id == "fmt ") {
                format = readFormat(body, size);
            } else if (id == "data") {
                if (!format) fail(at, "sample data comes before the format chunk");
                if (size % format->blockAlign != 0)
                    fail(at, "sample data of " + std::to_string(size) + " bytes is not a whole number of " +
                                 std::to_string(format->blockAlign) + "-byte frames");
                return samples(*format, body, size);
            }
            // Chunks with other tags are skipped. One of 5 bytes with its header at 12 has its
            // body at 20, so the next header is at 20 + 5 + 1 = 26.
            at = body + size + (size & 1);  // chunks are padded to an even size
        }
        fail(at, format ? "no sample data chunk" : "no format chunk");
    }

private:
    std::unique_ptr<AudioClip> samples(const Format& f, std::size_t at, std::size_t size) const {
        auto clip = std::make_unique<AudioClip>();
        clip->channels = f.channels;
        clip->sampleRate = f.sampleRate;
        if (f.bits == 8) {
            clip->samples.reserve(size);
            // 8-bit samples are unsigned with silence at 128: 0 becomes -1, 128 becomes 0 and 255
            // about 0.992.
            for (std::size_t i = 0; i < size; ++i) clip->samples.push_back((static_cast<float>(b_[at + i]) - 128.0f) / 128.0f);
        } else {
            clip->samples.reserve(size / 2);
            for (std::size_t i = 0; i < size; i += 2) {
                // 16-bit samples are signed, so the cast restores the sign: -32768 becomes -1. The
                // size is even here because it is a multiple of blockAlign. Stereo samples stay
                // interleaved.
                const auto v = static_cast<std::int16_t>(u16(b_, at + i));
                clip->samples.push_back(static_cast<float>(v) / 32768.0f);
            }
        }
        return clip;
    }

    std::span<const std::uint8_t> b_;
    const std::string& label_;
};

}  // namespace

std::unique_ptr<AudioClip> parseWav(std::span<const std::uint8_t> bytes, const std::string& label) {
    return WavReader(bytes, label).read();
}

std::unique_ptr<AudioClip> loadWav(const std::filesystem::path& file) {
    std::string text;
    std::string why;
    if (!readFileBounded(file, kMaxAudioFileBytes, text, why)) throw ContentError(file.string() + ": " + why);
    // The span only views text, which lives until parseWav returns; the clip holds converted
    // copies.
    return parseWav(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), file.string());
}

void AudioClip::reflect(TypeBuilder<AudioClip>&) { registerWavLoader(); }

void registerWavLoader() {
    Content::registerLoader(*typeOf<AudioClip>(), ".wav",
                            [](Content&, const std::filesystem::path& file, std::string_view) -> std::unique_ptr<Asset> {
                                return loadWav(file);
                            });
}

}  // namespace engine
