/*
 * Tests stores of integer values under string keys: first what the memory and SQLite stores share,
 * then the SQLite file itself, then the choice of the default data folder. Fixtures built on
 * TempDirTest get a fresh folder and Log per test, and the parameterised suites run one body per
 * store kind or per way of spoiling the file. Tests of persistence close a store before opening
 * the folder again, because only then do the values have to come from disk. The error count in the
 * Log tells a normal open from a recovery.
 */
#include "engine/platform/key_value_store.h"

#include "engine/core/log.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using engine::KeyValueStore;
using engine::Log;
using engine::MemoryStore;
using engine::SqliteStore;

fs::path makeTempDir() {
    // mkdtemp overwrites the six X characters in place with a unique suffix and creates the
    // folder, so pattern has to be a writable string and holds the real path afterwards.
    std::string pattern = (fs::temp_directory_path() / "outpost-prefs-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "mkdtemp failed";
    }
    return pattern;
}

std::string readFile(const fs::path& path) {
    // Binary mode and istreambuf_iterator keep every byte, white space included, so database files
    // can be compared exactly.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are handed over before
    // the caller opens the file again.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Lists the files set aside as unusable, known by their name prefix. SQLite's -wal and -shm
// companions are left out, so one moved database counts once.
std::vector<fs::path> brokenFiles(const fs::path& dir) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::string name = entry.path().filename().string();
        if (name.starts_with("prefs.sqlite3.broken-") && !name.ends_with("-wal") &&
            !name.ends_with("-shm")) {
            found.push_back(entry.path());
        }
    }
    return found;
}

// Runs SQL on a database file directly, the way another program (or an older version) would.
void runSql(const fs::path& path, const std::string& sql) {
    sqlite3* db = nullptr;
    // A failed ASSERT_EQ leaves only this function, so a caller that must stop as well has to
    // check HasFailure.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error != nullptr ? error : "");
    // The error text belongs to SQLite's allocator and goes back through sqlite3_free, which
    // accepts null.
    sqlite3_free(error);
    sqlite3_close(db);
}

// Gives each test its own folder and Log. As base class members they exist before the members of a
// derived fixture, so AnyStoreTest can hand both to its factory.
class TempDirTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The error_code overload keeps a failed removal from throwing. TearDown runs before the
        // fixture is destroyed, so the store of an AnyStoreTest may still be open here; POSIX lets
        // open files be removed.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    fs::path prefsFile() const { return dir_ / SqliteStore::fileName; }

    std::unique_ptr<SqliteStore> openStore() { return SqliteStore::open(dir_, log_); }

    fs::path dir_ = makeTempDir();
    Log log_;
};

// --- Behaviour every store shares ---------------------------------------------------------

struct StoreKind {
    // Also serves as the suffix of the generated test name, so it must be unique in the suite and
    // made of letters and digits.
    const char* name;
    // The memory store ignores both arguments; they are there so that one signature fits either
    // kind.
    std::function<std::unique_ptr<KeyValueStore>(const fs::path&, Log&)> make;
};

// GoogleTest prints parameters with this operator and would otherwise show the struct as raw
// bytes.
std::ostream& operator<<(std::ostream& out, const StoreKind& kind) {
    return out << kind.name;
}

class AnyStoreTest : public TempDirTest, public ::testing::WithParamInterface<StoreKind> {
protected:
    // Null if the SQLite file could not be opened, which is why each test of this fixture begins
    // with ASSERT_NE.
    std::unique_ptr<KeyValueStore> store_ = GetParam().make(dir_, log_);
};

TEST_P(AnyStoreTest, AbsentKeyReadsAsFallback) {
    ASSERT_NE(store_, nullptr);
    EXPECT_FALSE(store_->hasKey("LocalData_Gold"));
    EXPECT_EQ(store_->getInt("LocalData_Gold"), 0);
    EXPECT_EQ(store_->getInt("LocalData_Gold", 17), 17);
}

TEST_P(AnyStoreTest, SetValuesReadBackAndOverwrite) {
    ASSERT_NE(store_, nullptr);
    store_->setInt("LocalData_Gold", 250);
    store_->setInt("IsAgree", 0);
    EXPECT_TRUE(store_->hasKey("LocalData_Gold"));
    EXPECT_TRUE(store_->hasKey("IsAgree"));
    EXPECT_EQ(store_->getInt("LocalData_Gold"), 250);
    // A stored 0 is a real value, so the fallback 5 must not replace it.
    EXPECT_EQ(store_->getInt("IsAgree", 5), 0);

    store_->setInt("LocalData_Gold", -3);
    EXPECT_EQ(store_->getInt("LocalData_Gold"), -3);
    // Both ends of the int range have to survive storage unchanged.
    store_->setInt("LocalData_Gold", INT_MAX);
    EXPECT_EQ(store_->getInt("LocalData_Gold"), INT_MAX);
    store_->setInt("LocalData_Gold", INT_MIN);
    EXPECT_EQ(store_->getInt("LocalData_Gold"), INT_MIN);
    // Keys are case-sensitive, so the lower-case spelling must not find the entry.
    EXPECT_FALSE(store_->hasKey("localdata_gold"));
    EXPECT_EQ(log_.count(engine::LogLevel::Error), 0);
}

TEST_P(AnyStoreTest, EntriesListEveryKeyOnceWithItsLatestValue) {
    ASSERT_NE(store_, nullptr);
    EXPECT_TRUE(store_->entries().empty());
    store_->setInt("LocalData_Gold", 250);
    store_->setInt("IsAgree", 1);
    store_->setInt("LocalData_Gold", 40);
    const std::map<std::string, int> want{{"IsAgree", 1}, {"LocalData_Gold", 40}};
    // The second write to LocalData_Gold replaces 250 with 40 instead of adding an entry.
    EXPECT_EQ(store_->entries(), want);
}

INSTANTIATE_TEST_SUITE_P(
    Stores, AnyStoreTest,
    ::testing::Values(
        StoreKind{"Memory", [](const fs::path&, Log&) { return std::make_unique<MemoryStore>(); }},
        StoreKind{"Sqlite",
                  [](const fs::path& dir, Log& log) -> std::unique_ptr<KeyValueStore> {
                      return SqliteStore::open(dir, log);
                  }}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(MemoryStoreTest, CountsFlushes) {
    MemoryStore store;
    store.flush();
    store.flush();
    EXPECT_EQ(store.flushCount(), 2);
}

// --- The SQLite file ----------------------------------------------------------------------

using SqliteStoreTest = TempDirTest;

TEST_F(SqliteStoreTest, CreatesMissingFolderAndFile) {
    // Two levels are missing, so open has to create the parent folder as well.
    const fs::path nested = dir_ / "nested" / "data";
    auto store = SqliteStore::open(nested, log_);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->path(), nested / SqliteStore::fileName);
    EXPECT_TRUE(fs::is_regular_file(nested / SqliteStore::fileName));
}

TEST_F(SqliteStoreTest, ReopenSeesEveryKeyVerbatim) {
    // These keys break a store that pastes them into SQL text, treats them as patterns or cuts
    // them short. The empty key is valid, and the length 10 keeps the NUL and the six letters
    // after it in the last key.
    const std::vector<std::pair<std::string, int>> values = {
        {"LocalData_Role3", 1},
        {"it's", 2},
        {"say \"hi\"", 3},
        {"x'); DROP TABLE prefs; --", 4},
        {"%_*?", 5},
        {"金币", 6},
        {"", 7},
        {std::string("nul\0inside", 10), 8},
    };
    {
        // The first store is destroyed at the end of this block, so the values read below must
        // come from the file.
        auto store = openStore();
        ASSERT_NE(store, nullptr);
        for (const auto& [key, value] : values) {
            store->setInt(key, value);
        }
        store->flush();
    }
    auto reopened = openStore();
    ASSERT_NE(reopened, nullptr);
    for (const auto& [key, value] : values) {
        EXPECT_TRUE(reopened->hasKey(key)) << key;
        EXPECT_EQ(reopened->getInt(key), value) << key;
    }
    // A key cut at its NUL byte would have been stored as "nul".
    EXPECT_FALSE(reopened->hasKey("nul"));
    EXPECT_EQ(log_.count(engine::LogLevel::Error), 0);
}

TEST_F(SqliteStoreTest, FileHoldsOnePrefsTableReadableByOtherPrograms) {
    {
        auto store = openStore();
        ASSERT_NE(store, nullptr);
        store->setInt("LocalData_Gold", 42);
        store->setInt("LocalData_Gold", 43);
        store->setInt("IsAgree", 1);
    }
    sqlite3* db = nullptr;
    // Reading through SQLite itself makes the table name prefs and the columns key and value part
    // of what is checked, not just what the store reads back.
    ASSERT_EQ(sqlite3_open_v2(prefsFile().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    const char* sql = "SELECT key, value FROM prefs ORDER BY key";
    ASSERT_EQ(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), SQLITE_OK);
    std::vector<std::pair<std::string, sqlite3_int64>> rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        // The text pointer is valid only until the next step or finalize, so it is copied into a
        // string at once.
        rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                          sqlite3_column_int64(stmt, 1));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    EXPECT_EQ(rows, (std::vector<std::pair<std::string, sqlite3_int64>>{{"IsAgree", 1},
                                                                        {"LocalData_Gold", 43}}));
}

TEST_F(SqliteStoreTest, ReadsAFileWrittenByAnotherProgram) {
    runSql(prefsFile(),
           "CREATE TABLE prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
           "INSERT INTO prefs VALUES('LocalData_Mode', 2), ('LocalData_Weapon1', -1);");
    auto store = openStore();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->getInt("LocalData_Mode"), 2);
    EXPECT_EQ(store->getInt("LocalData_Weapon1"), -1);
    // A file from elsewhere with the right schema has to be used in place, not moved aside.
    EXPECT_TRUE(brokenFiles(dir_).empty());
}

struct BrokenCase {
    const char* name;
    // Leaves an unusable prefs.sqlite3 in the folder.
    std::function<void(const fs::path& file)> spoil;
};

std::ostream& operator<<(std::ostream& out, const BrokenCase& c) {
    return out << c.name;
}

class BrokenFileTest : public TempDirTest, public ::testing::WithParamInterface<BrokenCase> {};

// The recovery must keep the old bytes under a new name, log one error that names both paths, and
// leave a store that works and reopens without a further error.
TEST_P(BrokenFileTest, IsMovedAsideAndAFreshStoreBegins) {
    GetParam().spoil(prefsFile());
    // Assertions inside spoil leave only that lambda, so a failed set-up has to be noticed here.
    ASSERT_FALSE(HasFailure());
    // Read before open, which moves the file away.
    const std::string original = readFile(prefsFile());

    auto store = openStore();
    ASSERT_NE(store, nullptr);
    EXPECT_FALSE(store->hasKey("LocalData_Gold"));

    std::vector<fs::path> moved = brokenFiles(dir_);
    ASSERT_EQ(moved.size(), 1u);
    // Compared inside EXPECT_TRUE so that a mismatch does not print whole binary files.
    EXPECT_TRUE(readFile(moved[0]) == original) << "the moved file differs from the original";
    ASSERT_EQ(log_.count(engine::LogLevel::Error), 1);
    const std::string& message = log_.entries().back().text;
    EXPECT_NE(message.find(prefsFile().string()), std::string::npos) << message;
    EXPECT_NE(message.find(moved[0].string()), std::string::npos) << message;

    store->setInt("LocalData_Gold", 9);
    // Closes the store first, so the reopened one has to find the 9 in the file.
    store.reset();
    auto reopened = openStore();
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->getInt("LocalData_Gold"), 9);
    // Still one error: the second open must accept the file that the first one created.
    EXPECT_EQ(log_.count(engine::LogLevel::Error), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BrokenFileTest,
    ::testing::Values(
        BrokenCase{"Garbage",
                   [](const fs::path& file) {
                       writeFile(file, "this is not a database, just some text\n");
                   }},
        BrokenCase{"OtherSchema",
                   [](const fs::path& file) {
                       runSql(file, "CREATE TABLE prefs(name TEXT, amount TEXT);"
                                    "INSERT INTO prefs VALUES('LocalData_Gold', 'lots');");
                   }},
        BrokenCase{"TextValue",
                   [](const fs::path& file) {
                       // SQLite keeps 'lots' as text even in an INTEGER column, so the schema is
                       // right and only the value gives the file away.
                       runSql(file,
                              "CREATE TABLE prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
                              "INSERT INTO prefs VALUES('LocalData_Gold', 'lots');");
                   }},
        BrokenCase{"ValueBeyond32Bits",
                   [](const fs::path& file) {
                       // 4294967296 is 2 to the power 32. Its low 32 bits are zero, so a
                       // truncating read would quietly return 0.
                       runSql(file,
                              "CREATE TABLE prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL);"
                              "INSERT INTO prefs VALUES('LocalData_Gold', 4294967296);");
                   }},
        BrokenCase{"CorruptPages",
                   [](const fs::path& file) {
                       // A separate Log keeps messages from this set-up out of log_, where the
                       // test expects exactly one error.
                       Log log;
                       {
                           // The store must be closed before the file is read and overwritten,
                           // hence the inner block.
                           auto store = SqliteStore::open(file.parent_path(), log);
                           ASSERT_NE(store, nullptr);
                           for (int i = 0; i < 200; ++i) {
                               store->setInt("LocalData_Role" + std::to_string(i), i);
                           }
                       }
                       std::string bytes = readFile(file);
                       // With more than 8192 bytes, the loop below ruins over 4096 of them while
                       // the first 4096 stay whole, so SQLite still finds a proper header.
                       ASSERT_GT(bytes.size(), 8192u);
                       // Keep the header page, ruin the table pages.
                       for (std::size_t i = 4096; i < bytes.size(); ++i) {
                           bytes[i] = static_cast<char>(0xA5);
                       }
                       writeFile(file, bytes);
                   }}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(SqliteStoreTest, FolderThatCannotBeCreatedGivesNoStoreAndAnError) {
    // A plain file stands where a folder is needed, so creating data below it fails for any user,
    // even one whom permissions would not stop. open must answer with null and one error.
    writeFile(dir_ / "plain-file", "x");
    auto store = SqliteStore::open(dir_ / "plain-file" / "data", log_);
    EXPECT_EQ(store, nullptr);
    ASSERT_EQ(log_.count(engine::LogLevel::Error), 1);
    EXPECT_NE(log_.entries().back().text.find("plain-file"), std::string::npos);
}

// A write that setInt has returned from survives the process being killed at any moment after.
TEST_F(SqliteStoreTest, CompletedWritesSurviveSigkill) {
    // The child reports each index once its setInt has returned, and the parent kills it when
    // index 39 arrives. More writes may finish before the signal lands, so the parent goes on
    // reading and later checks every reported index, not just forty.
    constexpr int reportsBeforeKill = 40;
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeFds[0]);
        Log log;
        auto store = SqliteStore::open(dir_, log);
        if (store == nullptr) {
            // _exit skips exit handlers and destructors, so the forked copy does not run the test
            // program's own shutdown.
            _exit(2);
        }
        // Bounded so a parent that fails before killing leaves no endless writer behind.
        for (int i = 0; i < 100000; ++i) {
            store->setInt("LocalData_Weapon" + std::to_string(i), i * 7 - 3);
            // An int is far smaller than the size up to which pipe writes are atomic, so each
            // report arrives whole.
            if (write(pipeFds[1], &i, sizeof i) != sizeof i) {
                _exit(3);
            }
        }
        _exit(0);
    }
    // The parent has to close its copy of the write end. Otherwise read would never see the end of
    // the data after the child dies, and the loop below would hang.
    close(pipeFds[1]);
    int lastReported = -1;
    int received = 0;
    while (read(pipeFds[0], &received, sizeof received) == sizeof received) {
        lastReported = received;
        if (lastReported == reportsBeforeKill - 1) {
            kill(child, SIGKILL);
        }
    }
    close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Shows that the signal ended the child, rather than one of its own _exit calls, so the writes
    // really were interrupted.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
    ASSERT_GE(lastReported, reportsBeforeKill - 1);

    auto store = openStore();
    ASSERT_NE(store, nullptr);
    for (int i = 0; i <= lastReported; ++i) {
        // The values start at -3 and grow by 7, index 39 holding 270, so the fallback INT_MIN
        // cannot pass for a stored value.
        EXPECT_EQ(store->getInt("LocalData_Weapon" + std::to_string(i), INT_MIN), i * 7 - 3) << i;
    }
    EXPECT_EQ(log_.count(engine::LogLevel::Error), 0);
    EXPECT_TRUE(brokenFiles(dir_).empty());
}

// --- Default data folder ------------------------------------------------------------------

class ScopedEnv {
public:
    // Copies the old value, because the pointer from getenv may not survive the change. The name
    // is kept as a bare pointer and must outlive the object, as a string literal does.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        set(value);
    }
    // Restores the old value, or removes the variable again if it was not set before.
    ~ScopedEnv() { set(old_ ? old_->c_str() : nullptr); }
    // A copy would restore the same variable a second time.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Null means unset, which differs from the empty string that one of the cases below needs.
    void set(const char* value) {
        if (value != nullptr) {
            setenv(name_, value, 1);
        } else {
            unsetenv(name_);
        }
    }
    const char* name_;
    std::optional<std::string> old_;
};

TEST(DefaultDataDirTest, FollowsXdgDataHomeElseHome) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    // XDG_DATA_HOME counts only as an absolute path: unset, empty and relative values all fall
    // back to .local/share under HOME. Either way outpost is added at the end.
    const Case cases[] = {
        {"/xdg/data", "/home/ann", "/xdg/data/outpost"},
        {nullptr, "/home/ann", "/home/ann/.local/share/outpost"},
        {"", "/home/ann", "/home/ann/.local/share/outpost"},
        {"relative/data", "/home/ann", "/home/ann/.local/share/outpost"},
    };
    for (const Case& c : cases) {
        // Both guards end with each pass, so no case sees the variables of the one before.
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(engine::defaultDataDir(), fs::path(c.expected))
            << "XDG_DATA_HOME=" << (c.xdg ? c.xdg : "(unset)");
    }
}

}  // namespace
