// Runs of the outpost program recorded with --record and played again with --replay: the replay
// gives the same log and the same saves, and a record that does not fit is refused.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "engine/core/log.h"
#include "engine/platform/key_value_store.h"

namespace {

namespace fs = std::filesystem;

// This process's own folder, removed when it ends.
fs::path tempDir() {
    // The folder is made on the first call and removed by the destructor of this static when the
    // process exits. The process id in its name keeps test programs running side by side out of
    // each other's files.
    static const struct Folder {
        fs::path path = fs::temp_directory_path() / ("outpost-replay-" + std::to_string(::getpid()));
        ~Folder() { fs::remove_all(path); }
    } folder;
    // Does nothing if the folder is already there.
    fs::create_directories(folder.path);
    return folder.path;
}

std::string readAll(const fs::path& p) {
    // Binary mode keeps every byte as it is, which matters because the checksum of a record covers
    // its bytes. A file that cannot be opened gives an empty string.
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

struct Printed {
    std::string out, err;
};

// Runs the program headless; returns its exit code.
int run(const std::string& args, Printed* printed = nullptr) {
    // Each run overwrites the same two files, so runs must follow one another and the output has
    // to be read before the next one.
    const fs::path out = tempDir() / "stdout.txt", err = tempDir() / "stderr.txt";
    // The arguments reach the shell unquoted and are split at blanks, so paths passed in must
    // contain none.
    const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 " + std::string(OUTPOST_BINARY) + " --headless " + args + " >" +
                            out.string() + " 2>" + err.string();
    const int status = std::system(cmd.c_str());
    if (printed) *printed = {readAll(out), readAll(err)};
    // A program ended by a signal gives -1, which cannot be mistaken for the exit codes the tests
    // expect: 0 for success, 1 for a replay that differs, 2 for a refusal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The log without the navigation bake's wall-clock time, the one figure a run cannot repeat.
std::string comparableLog(const fs::path& file) {
    // Turns "baked in 12.5 ms" into "baked in _ ms", so two logs can be compared as plain text.
    static const std::regex bakeTime("baked in [0-9.]+ ms");
    return std::regex_replace(readAll(file), bakeTime, "baked in _ ms");
}

std::map<std::string, int> savesIn(const fs::path& dataDir) {
    engine::Log log;
    std::unique_ptr<engine::SqliteStore> store = engine::SqliteStore::open(dataDir, log);
    // A store that does not open gives a marker entry, so it does not look like a store with no
    // saves.
    return store ? store->entries() : std::map<std::string, int>{{"unreadable", 0}};
}

// The checksum the README documents: FNV-1a (64 bits) of every byte before the end line, in hex.
std::string resigned(const std::string& record) {
    // The search includes the line break before "end", and adding 1 keeps that break in the body.
    // In "a\nend 240 ff\n" the end line starts at 2 and the body is "a\n".
    const std::size_t endLine = record.rfind("\nend ") + 1;
    const std::string body = record.substr(0, endLine);
    std::uint64_t h = 14695981039346656037ull;
    // The cast matters for bytes above 127: a negative char would be widened with its sign and
    // change the upper bits of the hash. The product wraps at 64 bits, as the checksum requires.
    for (const char c : body) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    std::istringstream end(record.substr(endLine));
    std::string word, frames;
    // The frame count is kept and the old checksum after it is dropped. The count stands on the
    // end line, outside the bytes that are hashed.
    end >> word >> frames;
    std::ostringstream s;
    s << body << "end " << frames << " " << std::hex << h << "\n";
    return s.str();
}

std::string platform(const char* file) { return std::string(OUTPOST_CONTENT) + "/platform/" + file; }

// A run of 30 s of one game mode, driven through every kind of input a script has.
struct Mode {
    const char* name;
    std::string options;
    const char* script;
    // Looked for in the log of the recorded run, to show that the input really had an effect; two
    // runs in which nothing happened would also match each other.
    const char* shows;                 // a log line the recorded input leads to, if any
    // Only these keys are checked against fixed values. Other saves may exist, and they are
    // compared between the two runs.
    std::map<std::string, int> saves;  // what the inputs leave in the saves
};

// Script times are in seconds. The last event of any mode is at 22, so each run of 30 s also goes
// on for a while with no new input. Three modes open their scene directly; the other two click
// their way there from the menu. In the menu flow 150 gold is set at the start and 50 must be
// left.
const Mode kModes[] = {
    {"mission", "--scene Mission01",
     "at 0.5 axis Vertical 1\nat 1 press Fire\nat 3 release Fire\nat 3 axis Horizontal 0.6\nat 5 tap Roll\nat 6 key R\n"
     "at 8 axis Vertical 0\nat 8 tap Use\nat 9 tap ChangeWeapon\nat 10 press Fire\nat 14 release Fire\nat 15 axis Horizontal -1\n"
     "at 20 pointer down 640 400\nat 20.5 pointer drag 700 420\nat 21 pointer up 700 420\nat 22 axis Vertical -1\n",
     "Objective activated ReachTheYard", {}},
    {"survival", "--scene Survival01",
     "at 0.5 axis Horizontal 1\nat 1 press Fire\nat 4 axis Horizontal 0\nat 4 axis Vertical -1\nat 6 release Fire\n"
     "at 7 axis Vertical 0\nat 8 tap Roll\nat 10 press Fire\nat 12 tap Throw\nat 18 release Fire\nat 20 axis Vertical 1\n",
     "生存", {}},
    {"death match", "--scene DeathMatch01",
     "at 1 axis Horizontal 1\nat 1 axis Horizontal2 -1\nat 2 press Fire\nat 2 press Fire2\nat 4 axis Horizontal 0\n"
     "at 4 axis Vertical -1\nat 6 release Fire\nat 7 axis Vertical 0\nat 8 tap Roll\nat 9 release Fire2\nat 15 axis Vertical2 1\n",
     "", {}},
    {"base defence", "--platform " + platform("oppo_dev.json"),
     "at 8.1 click BtnStartGame\nat 8.2 click mode0\nat 11 tap-object point1\n"
     "at 11.3 click BtnMoney1\nat 12 tap-object point1\nat 12.3 click Button1\n"
     "at 13 axis Vertical 1\nat 14 press Fire\nat 20 release Fire\nat 21 axis Horizontal -1\n",
     "点击建筑点", {{"LocalData_Mode", 0}}},
    {"menu flow", "--platform " + platform("oppo_dev.json"),
     "at 0 set LocalData_Gold 150\nat 8.1 click BtnStartGame\nat 8.2 click BtnRole\nat 8.3 click rBtnGold\n"
     "at 8.5 click BtnWeape\nat 8.6 click wBtnGold\nat 8.8 click BtnRole\nat 9 click BtnRole\nat 12 click BtnRole\n",
     "", {{"LocalData_Gold", 50}, {"LocalData_Role1", 0}}},
};

// gtest finds this function by the type of its argument and prints the name of the mode; without
// it a failure would show the raw bytes of the struct.
void PrintTo(const Mode& m, std::ostream* os) { *os << m.name; }

class RecordedMode : public ::testing::TestWithParam<Mode> {};

TEST_P(RecordedMode, ReplaysToTheSameLogAndSaves) {
    const Mode& m = GetParam();
    // The name becomes part of a shell command, so "death match" has to turn into "death_match".
    const fs::path dir = tempDir() / std::regex_replace(std::string(m.name), std::regex(" "), "_");
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The unnamed stream is closed at the end of the statement, so the script is on disk before
    // the program starts.
    std::ofstream(dir / "run.script") << m.script;
    const std::string rec = (dir / "run.rec").string();
    Printed p;
    ASSERT_EQ(run(m.options + " --seed 7 --seconds 30 --data-dir " + (dir / "saves").string() + " --script " + (dir / "run.script").string() +
                  " --record " + rec + " --log-file " + (dir / "run.log").string(), &p),
              0) << p.err;
    const std::string recorded = comparableLog(dir / "run.log");
    if (*m.shows) {
        EXPECT_NE(recorded.find(m.shows), std::string::npos) << recorded;
    }

    // No scene, seed, script or length is given: all of that has to come from the record. The
    // saves go to a second folder, so the comparison below is between two separate stores.
    ASSERT_EQ(run("--replay " + rec + " --data-dir " + (dir / "again").string() + " --log-file " + (dir / "again.log").string(), &p), 0)
        << p.err;
    // 30 seconds at 60 frames each make 1800.
    EXPECT_NE(p.out.find("replay: 1800 of 1800 frames as recorded, the same saves"), std::string::npos) << p.out;
    EXPECT_EQ(comparableLog(dir / "again.log"), recorded);
    const std::map<std::string, int> saves = savesIn(dir / "saves");
    EXPECT_EQ(savesIn(dir / "again"), saves);
    for (const auto& [key, value] : m.saves) {
        // The key is tested first because at() throws on one that is absent.
        EXPECT_TRUE(saves.contains(key) && saves.at(key) == value) << key;
    }
}

// gtest allows no blanks in test names, so "menu flow" becomes "menuflow".
INSTANTIATE_TEST_SUITE_P(Modes, RecordedMode, ::testing::ValuesIn(kModes), [](const auto& test) {
    return std::regex_replace(std::string(test.param.name), std::regex(" "), "");
});

// One short record shared by the refusal tests.
class RecordAtHand : public ::testing::Test {
protected:
    // Runs once, before the first test of the group. The tests read this record and write their
    // changed copies under other names, so they do not depend on their order. The Mark save is
    // there for the test that alters a saved value.
    static void SetUpTestSuite() {
        fs::create_directories(tempDir());
        std::ofstream(tempDir() / "short.script") << "at 0.5 axis Vertical 1\nat 1 press Fire\nat 2 release Fire\nat 2 set Mark 3\n";
        Printed p;
        ASSERT_EQ(run("--scene Mission01 --seconds 4 --data-dir " + (tempDir() / "short-saves").string() + " --script " +
                          (tempDir() / "short.script").string() + " --record " + record().string(),
                      &p),
                  0) << p.err;
    }
    static fs::path record() { return tempDir() / "short.rec"; }
    // A copy of the record changed by `edit`, under a new name.
    static fs::path variant(const char* name, const std::function<std::string(std::string)>& edit) {
        const fs::path f = tempDir() / name;
        // The copy is complete on disk when the function returns, since the unnamed stream closes
        // here.
        std::ofstream(f, std::ios::binary) << edit(readAll(record()));
        return f;
    }
    // Every call names a folder not used before, because a replay refuses one that already holds
    // saves. The leading blank lets the result be appended straight to other arguments.
    static std::string freshSaves() {
        static int n = 0;
        return " --data-dir " + (tempDir() / ("fresh" + std::to_string(++n))).string();
    }
};

TEST_F(RecordAtHand, ChangedContentIsRefusedAndTheSameContentElsewhereIsNot) {
    const fs::path copy = tempDir() / "content-copy";
    fs::remove_all(copy);
    fs::copy(OUTPOST_CONTENT, copy, fs::copy_options::recursive);
    Printed p;
    EXPECT_EQ(run("--replay " + record().string() + " --content " + copy.string() + freshSaves(), &p), 0) << p.err;
    // An extra line break leaves the meaning of the JSON as it was but changes its bytes, and that
    // alone must be enough for a refusal. The run before it shows that the new path was not the
    // reason.
    std::ofstream(copy / "settings/players.json", std::ios::app) << "\n";
    EXPECT_EQ(run("--replay " + record().string() + " --content " + copy.string() + freshSaves(), &p), 2);
    EXPECT_NE(p.err.find("was made with other content than " + copy.string()), std::string::npos) << p.err;
    EXPECT_NE(p.err.find("it cannot be replayed here"), std::string::npos) << p.err;
    fs::remove_all(copy);
}

TEST_F(RecordAtHand, AnotherBuildIsRefused) {
    const fs::path other = variant("other-build.rec", [](std::string r) {
        // "\nbuild " has 7 characters, so this is where the build's identifier starts; the
        // replacement runs up to the end of that line.
        const std::size_t at = r.find("\nbuild ") + 7;
        r.replace(at, r.find('\n', at) - at, "00000000000000000000");
        // With a fresh checksum the record is intact, so the refusal has to come from the build
        // and not from the check for corruption.
        return resigned(r);
    });
    Printed p;
    EXPECT_EQ(run("--replay " + other.string() + freshSaves(), &p), 2);
    EXPECT_NE(p.err.find("was made by another build of the game (build 00000000000000000000; this is build "), std::string::npos) << p.err;
}

TEST_F(RecordAtHand, TruncatedCorruptAndMissingRecordsAreRefused) {
    struct Case {
        fs::path file;
        const char* says;
    };
    const Case cases[] = {
        {variant("half.rec", [](std::string r) { return r.substr(0, r.size() / 2); }), "the record is truncated"},
        {variant("no-end.rec", [](std::string r) { return r.substr(0, r.rfind("end ")); }), "the record is truncated: it has no end line"},
        {variant("flipped.rec", [](std::string r) {
             // One bit changes in the middle and the length stays the same. The end line is still
             // there, so the record does not count as truncated, and its old checksum no longer
             // fits.
             r[r.size() / 2] = static_cast<char>(r[r.size() / 2] ^ 0x04);
             return r;
         }),
         "the record is corrupt"},
        {variant("garbage.rec", [](std::string) { return std::string("\x7f" "ELF\x02\x01\x01", 7); }), "not an outpost record"},
        {tempDir() / "absent.rec", "cannot be read"},
        {tempDir(), "is not a plain file"},
    };
    for (const Case& c : cases) {
        Printed p;
        EXPECT_EQ(run("--replay " + c.file.string() + freshSaves(), &p), 2) << c.file;
        EXPECT_NE(p.err.find("outpost: the record " + c.file.string()), std::string::npos) << p.err;
        EXPECT_NE(p.err.find(c.says), std::string::npos) << p.err;
        // Nothing on standard output means that the program stopped before it played or reported
        // any frame.
        EXPECT_EQ(p.out, "") << c.file;
    }
}

TEST_F(RecordAtHand, AReplayThatGoesAnotherWayFailsAndSaysWhere) {
    // The on-screen stick held in its centre instead of pushed up: the record's checks of the world
    // catch the character standing still.
    const fs::path steered = variant("steered.rec", [](const std::string& r) {
        // Makes sure the recorded move is there. A regex that matches nothing returns the text
        // unchanged, and the replay would then succeed for the wrong reason.
        EXPECT_NE(r.find("pointer move 4242 1.7cp+7 1.1ep+8\n"), std::string::npos);
        // Read as hexadecimal floats, 1.7cp+7 is 190 and 1.1ep+8 is 286, so the pointer now moves
        // to (190, 190) instead of (190, 286). The plus signs are escaped because a bare one would
        // mean repetition.
        return resigned(std::regex_replace(r, std::regex("pointer move 4242 1.7cp\\+7 1.1ep\\+8"), "pointer move 4242 1.7cp+7 1.7cp+7"));
    });
    Printed p;
    // The record is accepted and played, so the code is 1 and not the 2 of a refusal. The script
    // pushes the stick at 0.5 s, about frame 30, and the difference is reported after frame 60.
    EXPECT_EQ(run("--replay " + steered.string() + freshSaves(), &p), 1);
    EXPECT_NE(p.err.find("went another way than the recorded run: after frame 60 the world differs"), std::string::npos) << p.err;
    // A save written otherwise shows at the end.
    const fs::path marked = variant("marked.rec", [](std::string r) {
        // The record puts the value before the name, unlike the script. The 10 characters of "set
        // 3 Mark" are replaced by the same number, so nothing after them moves.
        r.replace(r.find("set 3 Mark"), 10, "set 4 Mark");
        return resigned(r);
    });
    EXPECT_EQ(run("--replay " + marked.string() + freshSaves(), &p), 1);
    EXPECT_NE(p.err.find("the saves end as Mark=4, not as recorded: Mark=3"), std::string::npos) << p.err;
}

TEST_F(RecordAtHand, AReplayNeverWritesOverSavesOrTakesSteeringOptions) {
    Printed p;
    const fs::path used = tempDir() / "short-saves";
    // Taken before the refused replay, so the comparison below can show that the existing saves
    // were left as they were.
    const std::map<std::string, int> before = savesIn(used);
    EXPECT_EQ(run("--replay " + record().string() + " --data-dir " + used.string(), &p), 2);
    EXPECT_NE(p.err.find("already holds saves; a replay starts from the record's own: give it a new folder"), std::string::npos) << p.err;
    EXPECT_EQ(savesIn(used), before);
    for (const char* steering : {"--seed 3", "--scene Demo", "--seconds 2", "--set A=1", "--record x.rec", "--fixed-dt 0.1"}) {
        EXPECT_EQ(run("--replay " + record().string() + " " + steering, &p), 2) << steering;
        // The message names the option without its value, so the text is cut at the first blank:
        // "--seed 3" gives "--seed".
        EXPECT_NE(p.err.find("--replay takes the run from the record: give no " + std::string(steering).substr(0, std::string(steering).find(' '))),
                  std::string::npos) << p.err;
    }
    // Without a data folder the replay keeps its saves in memory and leaves no file behind.
    const fs::path home = tempDir() / "home";
    fs::create_directories(home);
    // Both the working folder and XDG_DATA_HOME point at the empty folder, so a save written to
    // either place would be found there. The command is built by hand because run() does not
    // change the folder, and its output is thrown away so that it leaves no file either.
    const std::string cmd = "cd " + home.string() + " && XDG_DATA_HOME=" + home.string() + " ASAN_OPTIONS=detect_leaks=0 " +
                            OUTPOST_BINARY + " --headless --replay " + record().string() + " >/dev/null 2>&1";
    EXPECT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 0);
    EXPECT_TRUE(fs::is_empty(home));
}

}  // namespace
