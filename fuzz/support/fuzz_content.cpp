/*
 * Builds a temporary content tree in which one file is real and the rest are links, and offers the
 * set-up calls that fuzz targets share. The constructor lays the tree out once, write then
 * replaces the one real file for each input, and the destructor removes the tree.
 */
#include "fuzz/support/fuzz_content.h"

#include <unistd.h>

#include <fstream>

#include "desktop/src/register_all.h"
#include "engine/content/content.h"
#include "game/app/game_entry.h"
#include "game/app/platform_message.h"
#include "game/data/player_info.h"

namespace fuzz {

namespace fs = std::filesystem;

namespace {

// Links every entry of `shipped` into `made`, descending only along `keep` (the path to the fuzzed file).
void mirror(const fs::path& shipped, const fs::path& made, fs::path::iterator keep, fs::path::iterator end) {
    fs::create_directories(made);
    // For "templates/fuzz.json" this is false at the top, where "templates" becomes a real folder
    // to descend into, and true inside it, where "fuzz.json" is the name to leave out.
    const bool last = std::next(keep) == end;
    for (const fs::directory_entry& e : fs::directory_iterator(shipped)) {
        const fs::path name = e.path().filename();
        if (name == *keep && !last && e.is_directory()) {
            mirror(e.path(), made / name, std::next(keep), end);
        } else if (name != *keep) {
            // The kept name is never linked, because a write through such a link would overwrite
            // the shipped file.
            fs::create_symlink(e.path(), made / name);
        }
    }
}

}  // namespace

// The process id gives fuzz processes running side by side separate folders.
ContentWithFile::ContentWithFile(const fs::path& relative)
    : root_(fs::temp_directory_path() / ("outpost-fuzz-" + std::to_string(::getpid()))), file_(root_ / relative) {
    // Clears what an earlier process with the same id may have left, since create_symlink fails on
    // a name that exists.
    fs::remove_all(root_);
    mirror(engine::defaultContentRoot(), root_, relative.begin(), relative.end());
}

// remove_all deletes the links themselves and does not follow them into the shipped folder.
ContentWithFile::~ContentWithFile() { fs::remove_all(root_); }

void ContentWithFile::write(std::string_view bytes) const {
    // The stream is a temporary, so it is flushed and closed by the end of the statement, before a
    // loader opens the file.
    std::ofstream(file_, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void registerProgramTypes() { desktop::registerAllTypes(); }

void resetProgramStatics() {
    Zorvin::GameEntry::reset();
    Zorvin::PlatformMessage::reset();
    PrPlayerInfo::resetStatics();
}

}  // namespace fuzz
