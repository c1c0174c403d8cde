#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class Log;

// Small persistent settings (gold, unlocks, consent): 32-bit integers by name. Used from the main
// thread only. Reads are frequent, so every implementation answers them from memory.
class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;
    virtual bool hasKey(const std::string& key) const = 0;
    virtual int getInt(const std::string& key, int fallback = 0) const = 0;
    virtual void setInt(const std::string& key, int value) = 0;
    // Every entry, by key (a record of a run keeps the saves it began and ended with).
    virtual std::map<std::string, int> entries() const = 0;
    // Called when the application pauses or quits; writes are already durable, so this only
    // tidies up storage.
    virtual void flush() = 0;
};

class MemoryStore final : public KeyValueStore {
public:
    bool hasKey(const std::string& key) const override;
    int getInt(const std::string& key, int fallback = 0) const override;
    void setInt(const std::string& key, int value) override;
    std::map<std::string, int> entries() const override { return {values_.begin(), values_.end()}; }
    void flush() override { ++flushCount_; }

    int flushCount() const { return flushCount_; }

private:
    std::unordered_map<std::string, int> values_;
    int flushCount_ = 0;
};

// The file `prefs.sqlite3` in the data folder. Every setInt is committed before it returns (WAL
// journal with synchronous=FULL: survives the process being killed and a power loss).
class SqliteStore final : public KeyValueStore {
public:
    static constexpr const char* fileName = "prefs.sqlite3";

    // Creates the folder and the file when missing. A file whose content cannot be read (not a
    // database, corrupt, other schema, values that are not 32-bit integers) is renamed to
    // `prefs.sqlite3.broken-<UTC time>` with an error in the log, and a fresh store begins.
    // Returns nullptr (error logged) when no store can be opened, e.g. the folder is not writable
    // or another program holds the file locked. The log must outlive the store.
    static std::unique_ptr<SqliteStore> open(const std::filesystem::path& dataDir, Log& log);

    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    bool hasKey(const std::string& key) const override;
    int getInt(const std::string& key, int fallback = 0) const override;
    // A failed write is logged; the value is still kept for this run.
    void setInt(const std::string& key, int value) override;
    std::map<std::string, int> entries() const override { return {values_.begin(), values_.end()}; }
    void flush() override;

    const std::filesystem::path& path() const { return path_; }

private:
    SqliteStore(std::filesystem::path path, sqlite3* db, sqlite3_stmt* upsert,
                std::unordered_map<std::string, int> values, Log& log);

    std::filesystem::path path_;
    sqlite3* db_;
    sqlite3_stmt* upsert_;
    std::unordered_map<std::string, int> values_;
    Log& log_;
};

// `$XDG_DATA_HOME/outpost` when that is an absolute path, else `~/.local/share/outpost`.
std::filesystem::path defaultDataDir();

}  // namespace engine
