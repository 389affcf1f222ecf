#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace av {

// The game's persistent key-value store of floats ("Dinheiro", "Carro1", ...).
//
// Every key lives in an in-memory cache; reads never touch the database. Sets
// only mark keys as pending, and commit() (once per frame) writes what changed
// since the last commit in one transaction. Components set their keys every
// frame whether or not the value changed, so a set that leaves the value's bits
// as they are is free, and a frame with nothing to write does no database work.
//
// On disk: SQLite in WAL mode with synchronous=NORMAL, one table
//   kv(key TEXT PRIMARY KEY NOT NULL, value REAL NOT NULL) WITHOUT ROWID.
// A process killed at any point leaves every key at its value from the last
// finished commit (a power cut may also lose the last few commits). Values are stored as REAL, except the two that a REAL cannot
// carry (NaN, which SQLite turns into NULL, and negative zero, which it reads
// back as positive zero): those are stored as a 4-byte blob of the float's
// bits, little-endian, so every float comes back bit for bit.
//
// Main thread only.
class PreferenceStore {
public:
    // Opens or creates the store at path, loading every key. A file that is not
    // a valid store is renamed to "<path>.corrupt-<N>" (N the first free number,
    // so earlier ones are kept), the log names both paths, and an empty store
    // replaces it. If the store cannot be opened at all (an unwritable folder,
    // a path that is a folder) it works in memory only and the log says so.
    explicit PreferenceStore(const std::filesystem::path& path);
    PreferenceStore(); // memory only: tests and tools
    ~PreferenceStore(); // commits what is pending

    PreferenceStore(const PreferenceStore&) = delete;
    PreferenceStore& operator=(const PreferenceStore&) = delete;

    bool has_key(std::string_view key) const;
    float get_float(std::string_view key, float fallback = 0.0f) const;
    void set_float(std::string_view key, float value);

    // Writes the keys whose value differs from what the database holds, in one
    // transaction. When the write fails (a full disk, a locked file) the keys
    // stay pending for the next commit and the log says so once per run of
    // failures.
    void commit();

    // Every key with its current value, sorted by key.
    std::vector<std::pair<std::string, float>> entries() const;

    // The path given to the constructor (empty for a memory-only store).
    const std::filesystem::path& path() const;
    // False for a memory-only store, and for one that fell back to memory.
    bool persistent() const;
    // Whether what is set reaches the disk: false for a store in memory and while
    // its commits fail.
    bool saving() const { return persistent() && !m_commit_failing; }

private:
    struct Entry {
        float value = 0.0f;
        float stored = 0.0f; // what the database holds; meaningful when in_store
        bool in_store = false;
        bool pending = false;
    };
    using Entries = std::map<std::string, Entry, std::less<>>;

    enum class OpenResult { Ok, Invalid, Failed };
    OpenResult open(std::string& error);
    void load_rows();
    void close();
    bool write_pending(std::string& error);

    std::filesystem::path m_path;
    Entries m_entries;
    std::vector<Entries::value_type*> m_pending; // map nodes never move
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_begin = nullptr;
    sqlite3_stmt* m_upsert = nullptr;
    sqlite3_stmt* m_commit = nullptr;
    sqlite3_stmt* m_rollback = nullptr;
    bool m_commit_failing = false;
};

// $XDG_DATA_HOME/avenida/preferences.db when XDG_DATA_HOME is an absolute path,
// else ~/.local/share/avenida/preferences.db.
std::filesystem::path default_preferences_path();

}
