/*
 * Stores integers under string keys, either in memory alone or backed by an SQLite file. Opening
 * the file checks it, loads every row into a map and prepares one write statement; after that,
 * reads use only the map, and a changed value goes to both the map and the database. A file with
 * unreadable content is renamed aside and replaced by an empty one, while other failures, such as
 * a lock or missing permission, leave it in place and yield no store.
 */
#include "engine/platform/key_value_store.h"

#include "engine/core/log.h"

#include <sqlite3.h>

#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

namespace engine {

bool MemoryStore::hasKey(const std::string& key) const {
    return values_.contains(key);
}

// The fallback is only returned, not stored, so hasKey stays false afterwards.
int MemoryStore::getInt(const std::string& key, int fallback) const {
    auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

void MemoryStore::setInt(const std::string& key, int value) {
    values_[key] = value;
}

namespace {

namespace fs = std::filesystem;

// Why a file could not be used: its content is unreadable (moved aside and replaced), or the
// failure lies elsewhere (locks, permissions, I/O) and the file must be left alone.
enum class OpenStatus { Ok, UnreadableContent, Failed };

// Owns the handles while a file is being opened, so that each early return releases them.
// SqliteStore::open takes them out once everything has succeeded.
struct Connection {
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    std::unordered_map<std::string, int> values;

    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { close(); }

    void close() {
        // The statement goes first, because sqlite3_close refuses to close a connection that still
        // has one. Both calls accept null, and clearing the pointers lets the destructor run after
        // an explicit close.
        sqlite3_finalize(upsert);
        sqlite3_close(db);
        upsert = nullptr;
        db = nullptr;
    }
};

struct OpenResult {
    OpenStatus status = OpenStatus::Failed;
    std::string message;
};

bool isContentError(int code) {
    // Extended codes keep the primary code in their low byte: 267 & 0xff is 11, SQLITE_CORRUPT.
    int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

OpenResult sqliteFailure(sqlite3* db, int code) {
    // A failed open can leave no handle at all, and then only the code can be turned into text.
    // The message is copied because SQLite's own text does not outlive the connection.
    std::string message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    return {isContentError(code) ? OpenStatus::UnreadableContent : OpenStatus::Failed, message};
}

OpenResult unreadable(std::string message) {
    return {OpenStatus::UnreadableContent, std::move(message)};
}

// Runs a statement and collects its rows as text (NULL becomes "").
int query(sqlite3* db, const char* sql, std::vector<std::vector<std::string>>& rows) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        return rc;
    }
    // Rows are added to what the caller passes in, so callers clear the vector before a result
    // they want to examine.
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            const unsigned char* text = sqlite3_column_text(stmt, i);
            row.emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "");
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(stmt);
    // A finished statement reports SQLITE_DONE, which becomes SQLITE_OK so that callers have a
    // single success code to test.
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    return sqlite3_stricmp(a.c_str(), b.c_str()) == 0;
}

// The table must be exactly prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL).
bool hasExpectedColumns(const std::vector<std::vector<std::string>>& columns) {
    // PRAGMA table_info rows: cid, name, type, notnull, dflt_value, pk.
    if (columns.size() != 2) {
        return false;
    }
    const auto& key = columns[0];
    const auto& value = columns[1];
    // The flags are compared as text because query returns every column that way. pk is a position
    // within the primary key, counted from 1, so "1" and "0" mean that key alone forms it.
    return key[1] == "key" && equalsIgnoringCase(key[2], "TEXT") && key[5] == "1" &&
           value[1] == "value" && equalsIgnoringCase(value[2], "INTEGER") && value[3] == "1" &&
           value[5] == "0";
}

OpenResult readValues(Connection& connection) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(connection.db, "SELECT key, value FROM prefs", -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        return sqliteFailure(connection.db, rc);
    }
    OpenResult result{OpenStatus::Ok, ""};
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        // The declared column types do not settle this: SQLite types each stored value separately,
        // and a TEXT primary key may even be NULL.
        if (sqlite3_column_type(stmt, 0) != SQLITE_TEXT ||
            sqlite3_column_type(stmt, 1) != SQLITE_INTEGER) {
            result = unreadable("a row holds something other than a text key and an integer");
            break;
        }
        sqlite3_int64 value = sqlite3_column_int64(stmt, 1);
        // The length comes from SQLite, so a key containing a NUL byte is not cut short.
        std::string key(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                        static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)));
        // SQLite integers have 64 bits, so 2147483648 can be stored but would not survive the cast
        // below.
        if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
            result = unreadable("the value of \"" + key + "\" does not fit in 32 bits");
            break;
        }
        connection.values[std::move(key)] = static_cast<int>(value);
    }
    // After a break rc is still SQLITE_ROW, so the status is tested first to keep the more precise
    // message found in the loop.
    if (result.status == OpenStatus::Ok && rc != SQLITE_DONE) {
        result = sqliteFailure(connection.db, rc);
    }
    // Also reached after a break; a statement left open would stop the connection from closing
    // before the file is moved.
    sqlite3_finalize(stmt);
    return result;
}

// Opens or creates the database and fills the connection. On failure the connection may be partly
// filled, handle and values included, and the caller has to discard both. A new file passes the
// checks as an empty database and gets its table near the end.
OpenResult openConnection(const fs::path& path, Connection& connection) {
    int rc = sqlite3_open_v2(path.c_str(), &connection.db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        return sqliteFailure(connection.db, rc);
    }
    sqlite3_extended_result_codes(connection.db, 1);
    // Closing must not fold a write-ahead log into a file that turns out to be moved aside.
    sqlite3_db_config(connection.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // Another instance of the game may hold a write lock for a moment.
    sqlite3_busy_timeout(connection.db, 2000);

    // Everything is checked before anything is written, so a file that is moved aside keeps
    // exactly the bytes it had. The first statement reads the header: this is where a
    // non-database shows itself.
    std::vector<std::vector<std::string>> rows;
    if ((rc = query(connection.db, "PRAGMA quick_check", rows)) != SQLITE_OK) {
        return sqliteFailure(connection.db, rc);
    }
    // A sound file gives exactly one row, "ok"; otherwise the rows describe the damage and the
    // first one goes into the message.
    if (rows.size() != 1 || rows[0].empty() || rows[0][0] != "ok") {
        std::string detail = rows.empty() || rows[0].empty() ? "no result" : rows[0][0];
        return unreadable("integrity check failed: " + detail);
    }
    rows.clear();
    if ((rc = query(connection.db, "PRAGMA table_info(prefs)", rows)) != SQLITE_OK) {
        return sqliteFailure(connection.db, rc);
    }
    bool tableExists = !rows.empty();
    if (tableExists && !hasExpectedColumns(rows)) {
        return unreadable("the table prefs is not (key TEXT PRIMARY KEY, value INTEGER NOT NULL)");
    }
    if (tableExists) {
        OpenResult values = readValues(connection);
        if (values.status != OpenStatus::Ok) {
            return values;
        }
    }
    rows.clear();
    // Switching to WAL is itself a write to the file, so it has to wait until the checks are done.
    // With FULL, each commit is synced to the log, so a saved value does not depend on a later
    // flush.
    if ((rc = query(connection.db, "PRAGMA journal_mode=WAL", rows)) != SQLITE_OK ||
        (rc = query(connection.db, "PRAGMA synchronous=FULL", rows)) != SQLITE_OK) {
        return sqliteFailure(connection.db, rc);
    }
    if (!tableExists) {
        rc = query(connection.db,
                   "CREATE TABLE prefs(key TEXT PRIMARY KEY, value INTEGER NOT NULL)", rows);
        if (rc != SQLITE_OK) {
            return sqliteFailure(connection.db, rc);
        }
    }
    // The file is being kept from here on, so closing may fold the log in again.
    sqlite3_db_config(connection.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    // Can only be prepared once the table exists. One statement serves both new and existing keys;
    // setInt binds the key as ?1 and the value as ?2.
    rc = sqlite3_prepare_v2(connection.db,
                            "INSERT INTO prefs(key, value) VALUES(?1, ?2) "
                            "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                            -1, &connection.upsert, nullptr);
    if (rc != SQLITE_OK) {
        return sqliteFailure(connection.db, rc);
    }
    return {OpenStatus::Ok, ""};
}

// Gives eight digits, T, six digits and Z: 16 characters without colons, suited to a file name.
std::string utcTimestamp() {
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&now, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &tm);
    return text;
}

// Renames the database and its journal companions together so the set can still be inspected.
// Returns the new name of the database, or nothing when it could not be renamed.
std::optional<fs::path> moveAside(const fs::path& path, std::string& error) {
    fs::path target;
    std::error_code ec;
    std::string base = path.string() + ".broken-" + utcTimestamp();
    // Looks for an unused name, since rename would replace an existing file. The first try has no
    // number; a second move within the same second gets "-2", then "-3".
    for (int n = 1;; ++n) {
        target = n == 1 ? base : base + "-" + std::to_string(n);
        if (!fs::exists(target, ec) && !fs::exists(target.string() + "-wal", ec)) {
            break;
        }
    }
    // The database goes first: if it cannot be renamed, its companions are not touched and the set
    // stays together.
    fs::rename(path, target, ec);
    if (ec) {
        error = ec.message();
        return std::nullopt;
    }
    // SQLite finds these files by the database's name, so they take the same new base. One left
    // behind would sit beside the new, empty database as if it belonged to it.
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        fs::path companion = path.string() + suffix;
        if (fs::exists(companion, ec)) {
            fs::rename(companion, target.string() + suffix, ec);
        }
    }
    return target;
}

}  // namespace

// Returns null when no store could be opened, after logging the reason. Unreadable content is
// moved aside once at most.
std::unique_ptr<SqliteStore> SqliteStore::open(const std::filesystem::path& dataDir, Log& log) {
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (ec) {
        log.error("preferences: cannot create the folder " + dataDir.string() + ": " +
                  ec.message());
        return nullptr;
    }
    fs::path path = dataDir / fileName;
    Connection connection;
    OpenResult result = openConnection(path, connection);
    if (result.status == OpenStatus::UnreadableContent) {
        // The handles are released before the file is renamed. The values are dropped because
        // readValues may have stored good rows before it met a bad one, and the new store must
        // start empty.
        connection.close();
        connection.values.clear();
        std::string moveError;
        std::optional<fs::path> movedTo = moveAside(path, moveError);
        if (!movedTo) {
            log.error("preferences: cannot read " + path.string() + " (" + result.message +
                      ") and cannot move it aside: " + moveError);
            return nullptr;
        }
        log.error("preferences: cannot read " + path.string() + " (" + result.message +
                  "); moved it to " + movedTo->string() + " and started with empty preferences");
        // The old path is free now, so this creates a new file. If it fails again, for whatever
        // reason, the test below gives up instead of moving another file.
        result = openConnection(path, connection);
    }
    if (result.status != OpenStatus::Ok) {
        log.error("preferences: cannot open " + path.string() + ": " + result.message);
        return nullptr;
    }
    // Leaves nulls behind, so the Connection's destructor does not close what the store now owns.
    sqlite3* db = std::exchange(connection.db, nullptr);
    sqlite3_stmt* upsert = std::exchange(connection.upsert, nullptr);
    return std::unique_ptr<SqliteStore>(
        new SqliteStore(path, db, upsert, std::move(connection.values), log));
}

// Takes over both handles; the destructor releases them.
SqliteStore::SqliteStore(std::filesystem::path path, sqlite3* db, sqlite3_stmt* upsert,
                         std::unordered_map<std::string, int> values, Log& log)
    : path_(std::move(path)), db_(db), upsert_(upsert), values_(std::move(values)), log_(log) {}

// The statement must be finalized before the close, which would otherwise be refused and leave the
// database open.
SqliteStore::~SqliteStore() {
    sqlite3_finalize(upsert_);
    sqlite3_close(db_);
}

bool SqliteStore::hasKey(const std::string& key) const {
    return values_.contains(key);
}

int SqliteStore::getInt(const std::string& key, int fallback) const {
    auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

void SqliteStore::setInt(const std::string& key, int value) {
    // Looks up and inserts in one step. Setting 5 twice writes to the disk once, because the
    // second call finds an equal value and returns; setting 6 after that updates the map and goes
    // on to the write.
    auto [it, inserted] = values_.try_emplace(key, value);
    if (!inserted) {
        if (it->second == value) {
            return;
        }
        it->second = value;
    }
    // SQLITE_TRANSIENT makes SQLite take its own copy of the key, so the binding does not depend
    // on the caller's string.
    sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(upsert_, 2, value);
    int rc = sqlite3_step(upsert_);
    // A failed write is logged, not thrown. The message is read before the reset below, while it
    // still belongs to this step.
    if (rc != SQLITE_DONE) {
        log_.error("preferences: cannot save \"" + key + "\" to " + path_.string() + ": " +
                   sqlite3_errmsg(db_));
    }
    // The statement is reused by the next call, and SQLite refuses new bindings until it has been
    // reset.
    sqlite3_reset(upsert_);
    sqlite3_clear_bindings(upsert_);
}

// PASSIVE does not wait for other readers or writers; it moves over what it can and leaves the
// rest in the log for later.
void SqliteStore::flush() {
    // Folds the write-ahead log back into the main file; nothing is pending otherwise.
    sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

std::filesystem::path defaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // An empty or relative value is ignored, since neither is an absolute path.
    if (xdg != nullptr && fs::path(xdg).is_absolute()) {
        return fs::path(xdg) / "outpost";
    }
    const char* home = std::getenv("HOME");
    // Without a usable HOME, the user database is asked for the home directory. If it has no entry
    // either, home stays null and the current directory becomes the base below.
    if (home == nullptr || *home == '\0') {
        const passwd* entry = getpwuid(getuid());
        home = entry != nullptr ? entry->pw_dir : nullptr;
    }
    fs::path base = home != nullptr ? fs::path(home) : fs::current_path();
    return base / ".local" / "share" / "outpost";
}

}  // namespace engine
