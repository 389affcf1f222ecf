/*
 * Keeps float preferences in an ordered map and mirrors them to an SQLite file. The constructor
 * opens the file, checks it and loads the rows, moving a damaged file aside and trying once more,
 * or else working from the map alone. Sets change the map and queue pointers to the changed
 * entries; commit() drains that queue through prepared statements inside one transaction. Each
 * entry remembers the value the database holds, so a commit can tell real changes from values that
 * went back. The queue points into map nodes, so no entry may be erased while it is queued.
 */
#include "engine/platform/preference_store.h"

#include "engine/core/log.h"

#include <sqlite3.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <system_error>

namespace av {
namespace {

namespace fs = std::filesystem;

constexpr const char* k_schema =
    "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY NOT NULL, value REAL NOT NULL) WITHOUT ROWID";
constexpr const char* k_upsert =
    "INSERT INTO kv(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value";

// Comparing with == would fail both ways: NaN never equals itself, so it would be queued on every
// set, and 0.0f equals -0.0f, so a change of sign would be lost.
bool same_bits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

// SQLite binds NaN as NULL and reads a stored -0.0 back as +0.0.
bool needs_blob(float v) { return std::isnan(v) || (v == 0.0f && std::signbit(v)); }

// Lowest byte first whatever the machine's byte order: -0.0f is 0x80000000 and gives 00 00 00 80.
void encode_bits(float v, unsigned char out[4])
{
    const std::uint32_t u = std::bit_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(u >> (8 * i));
}

float decode_bits(const unsigned char in[4])
{
    std::uint32_t u = 0;
    // The cast comes before the shift, since a plain byte would widen to signed int and 0x80 << 24
    // would land in its sign bit.
    for (int i = 0; i < 4; ++i)
        u |= std::uint32_t(in[i]) << (8 * i);
    return std::bit_cast<float>(u);
}

// Another program may have stored a double beyond the float range; converting
// that with a cast is undefined.
float to_float(double d)
{
    // 1e39 becomes infinity and -1e39 negative infinity. NaN fails this comparison and goes
    // through the plain cast.
    if (std::fabs(d) > std::numeric_limits<float>::max())
        return std::copysign(std::numeric_limits<float>::infinity(), static_cast<float>(d > 0 ? 1 : -1));
    return static_cast<float>(d);
}

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// The connection's message is the more detailed one; the generic text for rc serves when opening
// gave no handle.
std::string message_of(sqlite3* db, int rc)
{
    return db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
}

// Steps a statement that returns no rows (or whose rows do not matter) and resets
// it, keeping the error message of the step.
int run(sqlite3_stmt* stmt)
{
    int rc = sqlite3_step(stmt);
    // The reset makes the statement ready to run again but leaves its bindings in place, so a
    // caller that bound pointers must clear them.
    sqlite3_reset(stmt);
    return rc;
}

// Runs a statement that returns one text value (a pragma) and gives that value.
int query_text(sqlite3* db, const char* sql, std::string& out)
{
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK)
        return rc;
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(stmt, 0);
        // Copied here because the text belongs to the statement and is gone after the finalize
        // below. Only the first row is read.
        out = text ? reinterpret_cast<const char*>(text) : "";
        rc = SQLITE_OK;
    } else if (rc == SQLITE_DONE) {
        out.clear();
        rc = SQLITE_OK;
    }
    sqlite3_finalize(stmt);
    return rc;
}

// Joined as strings, because the path operator / would add a directory separator.
fs::path with_suffix(const fs::path& p, const std::string& suffix) { return fs::path(p.string() + suffix); }

// Looks at a link itself, so a dangling link still counts as a taken name; a rename onto it would
// replace it.
bool exists_no_follow(const fs::path& p)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// Renames the file (and its WAL or rollback journal, which belong to it) to the
// first free "<path>.corrupt-<N>", so earlier moved files are kept. The shared
// memory index is only a cache of the WAL and is removed. Leaving the WAL behind
// would let SQLite replay it into the new store.
fs::path move_aside(const fs::path& path, std::error_code& ec)
{
    for (int n = 1; n < 100000; ++n) {
        const fs::path target = with_suffix(path, ".corrupt-" + std::to_string(n));
        if (exists_no_follow(target) || exists_no_follow(with_suffix(target, "-wal"))
            || exists_no_follow(with_suffix(target, "-journal")))
            continue;
        // The main file goes first: if this fails, its companions have not been touched and the
        // set stays together.
        fs::rename(path, target, ec);
        if (ec)
            return {};
        for (const char* companion : {"-wal", "-journal"}) {
            std::error_code ignored;
            if (exists_no_follow(with_suffix(path, companion)))
                fs::rename(with_suffix(path, companion), with_suffix(target, companion), ignored);
        }
        std::error_code ignored;
        fs::remove(with_suffix(path, "-shm"), ignored);
        return target;
    }
    ec = std::make_error_code(std::errc::file_exists);
    return {};
}

}

PreferenceStore::PreferenceStore() = default;

PreferenceStore::PreferenceStore(const fs::path& path)
    : m_path(path)
{
    std::string error;
    OpenResult result = open(error);
    // close() must come before the move, so that no connection still has the files open. Clearing
    // the map is harmless here because nothing is queued yet.
    if (result == OpenResult::Invalid) {
        close();
        m_entries.clear();
        std::error_code ec;
        const fs::path moved = move_aside(m_path, ec);
        if (moved.empty()) {
            error = "not a valid preference store (" + error + ") and it could not be moved aside: " + ec.message();
        } else {
            log::write("PreferenceStore: " + quoted(m_path) + " is not a valid preference store (" + error
                       + "); moved it to " + quoted(moved) + " and started an empty store");
            // The path is free now, so this second open creates a new file. If it fails too, the
            // block below falls back to memory.
            result = open(error);
        }
    }
    if (result != OpenResult::Ok) {
        close();
        m_entries.clear();
        log::write("PreferenceStore: cannot open " + quoted(m_path) + " (" + error
                   + "); preferences are kept in memory only and will not be saved");
    }
}

// The order matters: close() clears m_db, and commit() without a connection writes nothing.
PreferenceStore::~PreferenceStore()
{
    commit();
    close();
}

// On any result but Ok the connection and some statements may be left open, and the caller must
// call close().
PreferenceStore::OpenResult PreferenceStore::open(std::string& error)
{
    // Damage to the file makes it invalid; anything else (permissions, a locked
    // file, a full disk) is a failure that must not cost the player's data.
    auto classify = [&](int rc, bool schema_error_means_invalid) {
        error = message_of(m_db, rc);
        // Extended codes keep the primary code in the low byte: 779 (a corrupt index) & 0xff is
        // 11, SQLITE_CORRUPT.
        const int primary = rc & 0xff;
        if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT
            || (primary == SQLITE_ERROR && schema_error_means_invalid))
            return OpenResult::Invalid;
        return OpenResult::Failed;
    };

    if (m_path.empty()) { // SQLite would open a private temporary database
        error = "no path given";
        return OpenResult::Failed;
    }
    std::error_code ec;
    if (m_path.has_parent_path())
        fs::create_directories(m_path.parent_path(), ec); // a failure shows up in the open below

    int rc = sqlite3_open_v2(m_path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK)
        return classify(rc, false);
    sqlite3_extended_result_codes(m_db, 1);

    // Checks come before anything that writes, so a file that turns out not to be
    // a store is moved aside with its bytes as they were.
    std::string text;
    // SQLite reads the file lazily, so a file that is no database usually passes the open above
    // and is first noticed here.
    if ((rc = query_text(m_db, "PRAGMA quick_check", text)) != SQLITE_OK)
        return classify(rc, false);
    if (text != "ok") {
        error = "quick_check: " + text;
        return OpenResult::Invalid;
    }
    if ((rc = sqlite3_exec(m_db, k_schema, nullptr, nullptr, nullptr)) != SQLITE_OK)
        return classify(rc, true);

    // A kv table of another shape fails to prepare against these statements.
    struct Statement {
        sqlite3_stmt** stmt;
        const char* sql;
    };
    for (const Statement& s : {Statement {&m_upsert, k_upsert}, Statement {&m_begin, "BEGIN"},
                               Statement {&m_commit, "COMMIT"}, Statement {&m_rollback, "ROLLBACK"}}) {
        rc = sqlite3_prepare_v3(m_db, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.stmt, nullptr);
        if (rc != SQLITE_OK)
            return classify(rc, true);
    }

    if ((rc = query_text(m_db, "PRAGMA journal_mode=WAL", text)) != SQLITE_OK)
        return classify(rc, false);
    if (text != "wal")
        log::write("PreferenceStore: " + quoted(m_path) + " cannot use WAL mode (journal mode is '" + text + "')");
    if ((rc = sqlite3_exec(m_db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr)) != SQLITE_OK)
        return classify(rc, false);

    sqlite3_stmt* select = nullptr;
    if ((rc = sqlite3_prepare_v2(m_db, "SELECT key, value FROM kv", -1, &select, nullptr)) != SQLITE_OK)
        return classify(rc, true);
    while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
        const auto* key_text = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
        // The byte count is taken after the text call, so it measures the converted text, and it
        // keeps any zero bytes inside a key.
        std::string key(key_text ? key_text : "", static_cast<std::size_t>(sqlite3_column_bytes(select, 0)));
        float value = 0.0f;
        switch (sqlite3_column_type(select, 1)) {
        case SQLITE_FLOAT:
        case SQLITE_INTEGER:
            value = to_float(sqlite3_column_double(select, 1));
            break;
        case SQLITE_BLOB:
            if (sqlite3_column_bytes(select, 1) == 4) {
                value = decode_bits(static_cast<const unsigned char*>(sqlite3_column_blob(select, 1)));
                break;
            }
            [[fallthrough]];
        default:
            log::write("PreferenceStore: ignoring key '" + key + "' in " + quoted(m_path)
                       + ": its value is not a number");
            // Continues the row loop. The key stays out of the map, so a later set treats it as
            // new and the upsert replaces this row.
            continue;
        }
        m_entries.insert_or_assign(std::move(key), Entry {value, value, true, false});
    }
    sqlite3_finalize(select);
    if (rc != SQLITE_DONE) {
        // An error partway leaves only some rows loaded; they are dropped so that a partial set is
        // not taken for the whole.
        m_entries.clear();
        return classify(rc, false);
    }
    return OpenResult::Ok;
}

// Can be called repeatedly, since finalizing a null statement does nothing and each pointer is
// cleared.
void PreferenceStore::close()
{
    for (sqlite3_stmt** stmt : {&m_begin, &m_upsert, &m_commit, &m_rollback}) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
    }
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

bool PreferenceStore::has_key(std::string_view key) const { return m_entries.find(key) != m_entries.end(); }

float PreferenceStore::get_float(std::string_view key, float fallback) const
{
    auto it = m_entries.find(key);
    return it == m_entries.end() ? fallback : it->second.value;
}

void PreferenceStore::set_float(std::string_view key, float value)
{
    auto it = m_entries.find(key);
    if (it == m_entries.end()) {
        // A new key is queued even when its value is 0.0f, because in_store is false and the
        // stored value means nothing yet.
        it = m_entries.emplace(std::string(key), Entry {value, 0.0f, false, true}).first;
        m_pending.push_back(&*it);
        return;
    }
    Entry& e = it->second;
    if (same_bits(e.value, value))
        return;
    e.value = value;
    // The flag keeps one pointer per key: setting 1 and then 2 before a commit queues the key once
    // and writes 2.
    if (!e.pending) {
        e.pending = true;
        m_pending.push_back(&*it);
    }
}

// Needs an open connection. It leaves the entries' flags alone, so after a failure the same queue
// can be tried again.
bool PreferenceStore::write_pending(std::string& error)
{
    auto fail = [&](int rc) {
        // Read before the rollback, which would replace the message. Autocommit is on when BEGIN
        // failed or SQLite has already rolled back by itself.
        error = message_of(m_db, rc);
        if (!sqlite3_get_autocommit(m_db))
            run(m_rollback);
        return false;
    };

    int rc = run(m_begin);
    if (rc != SQLITE_DONE)
        return fail(rc);
    for (Entries::value_type* node : m_pending) {
        const Entry& e = node->second;
        if (e.in_store && same_bits(e.value, e.stored))
            continue;
        // The key's text lives in the map node, which outlives the statement's use of it.
        sqlite3_bind_text(m_upsert, 1, node->first.data(), static_cast<int>(node->first.size()), SQLITE_STATIC);
        // Declared outside the branch because SQLITE_STATIC makes SQLite keep the pointer, which
        // must stay valid until the step is done.
        unsigned char bytes[4];
        if (needs_blob(e.value)) {
            encode_bits(e.value, bytes);
            sqlite3_bind_blob(m_upsert, 2, bytes, 4, SQLITE_STATIC);
        } else {
            sqlite3_bind_double(m_upsert, 2, static_cast<double>(e.value));
        }
        rc = run(m_upsert);
        sqlite3_clear_bindings(m_upsert);
        if (rc != SQLITE_DONE)
            return fail(rc);
    }
    rc = run(m_commit);
    if (rc != SQLITE_DONE)
        return fail(rc);
    return true;
}

void PreferenceStore::commit()
{
    if (m_pending.empty())
        return;

    // A key set back to its stored value within the frame needs no write either.
    bool changed = false;
    for (const Entries::value_type* node : m_pending)
        changed = changed || !node->second.in_store || !same_bits(node->second.value, node->second.stored);

    if (changed && m_db) {
        std::string error;
        if (!write_pending(error)) {
            if (!m_commit_failing)
                log::write("PreferenceStore: saving to " + quoted(m_path) + " failed (" + error
                           + "); the changes are kept and saved again at the next commit");
            m_commit_failing = true;
            // Returns before the entries are marked as stored, so they stay queued.
            return;
        }
        if (m_commit_failing)
            log::write("PreferenceStore: saving to " + quoted(m_path) + " works again");
        m_commit_failing = false;
    }

    // Also runs without a connection, which keeps the queue from growing in a memory-only store.
    for (Entries::value_type* node : m_pending) {
        Entry& e = node->second;
        e.stored = e.value;
        e.in_store = true;
        e.pending = false;
    }
    m_pending.clear();
}

std::vector<std::pair<std::string, float>> PreferenceStore::entries() const
{
    std::vector<std::pair<std::string, float>> out;
    out.reserve(m_entries.size());
    for (const auto& [key, entry] : m_entries)
        out.emplace_back(key, entry.value);
    return out;
}

const fs::path& PreferenceStore::path() const { return m_path; }

bool PreferenceStore::persistent() const { return m_db != nullptr; }

fs::path default_preferences_path()
{
    fs::path base;
    // A relative XDG_DATA_HOME is ignored. With no usable HOME either, the path is relative to the
    // working directory.
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && *data && fs::path(data).is_absolute())
        base = data;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = fs::path(home) / ".local" / "share";
    else
        base = ".";
    return base / "avenida" / "preferences.db";
}

}
