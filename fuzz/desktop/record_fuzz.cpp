// A record of a run: it parses or fails with a RecordError, as it comes and once more signed with its
// own checksum (so mutations reach past the checksum into the lines); a parsed one replays against a
// world without content for a few frames, where inputs that find nothing go astray, never crash.
#include <charconv>
#include <string>

#include "desktop/src/record_replay.h"
#include "desktop/src/run_record.h"
#include "fuzz/support/fuzz_content.h"

namespace {

// The end line the text would need: the frames its "f N" lines count and the FNV-1a of every byte.
std::string signedRecord(const std::string& body) {
    std::uint64_t h = 14695981039346656037ull, frames = 0;
    for (const char c : body) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    for (std::size_t at = body.find("\nf "); at != std::string::npos; at = body.find("\nf ", at + 1)) {
        std::uint64_t n = 0;
        std::from_chars(body.data() + at + 3, body.data() + body.size(), n);
        frames += n;
    }
    char sum[17];
    const auto end = std::to_chars(sum, sum + sizeof sum, h, 16).ptr;
    return body + "end " + std::to_string(frames) + " " + std::string(sum, end) + "\n";
}

void replay(const desktop::RunRecord& record) {
    engine::World world;
    world.createObject("BtnStartGame");
    desktop::RunReplayer replayer(world, record);
    for (int frame = 0; frame < 200 && !replayer.done(); ++frame) {
        if (replayer.frame()) return;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(fuzz::text(data, size));
    for (const std::string& candidate : {text, signedRecord(text)}) {
        try {
            replay(desktop::parseRecord(candidate));
        } catch (const desktop::RecordError&) {
        }
    }
    return 0;
}
