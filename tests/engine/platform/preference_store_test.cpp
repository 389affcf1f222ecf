/*
 * Exercises a float key/value store kept in SQLite from three sides: its own calls, a second raw
 * connection to the same file, and the log lines it leaves. The file-backed tests share a fixture
 * that provides a fresh directory and an empty log capture; typically one store writes and goes
 * out of scope, then a new one on the same path is read. Failures are produced for real, with a
 * lock held by the other connection, a child process killed between or during commits, damaged
 * files and paths that cannot be opened. The last tests cover a store without a file and the
 * default path taken from the environment.
 */
#include "tests/support/scoped_env.h"
#include "engine/platform/preference_store.h"

#include "engine/core/log.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <random>
#include <thread>

namespace av {
namespace {

namespace fs = std::filesystem;

// Compares by representation, since == calls 0.0f and -0.0f equal and a NaN unequal to itself.
std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

std::string read_file(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& p, const std::string& bytes)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::vector<std::string> log_lines_with(std::string_view text)
{
    std::vector<std::string> out;
    for (const std::string& line : log::captured())
        if (line.find(text) != std::string::npos)
            out.push_back(line);
    return out;
}

// A second connection to the store's file, to look at it from outside.
class Observer {
public:
    explicit Observer(const fs::path& path)
    {
        // Without SQLITE_OPEN_CREATE the file must already exist, so a wrong path fails here
        // instead of yielding an empty database.
        EXPECT_EQ(sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    }
    ~Observer() { sqlite3_close_v2(m_db); }

    // Changes whenever another connection commits a change to the file.
    long long data_version() { return integer("PRAGMA data_version"); }

    // For statements that yield a row; takes the first column of the first one. Finalizing ends
    // the read, so the next call sees later commits.
    long long integer(const char* sql)
    {
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(m_db);
        EXPECT_EQ(sqlite3_step(stmt), SQLITE_ROW);
        const long long v = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
        return v;
    }

    std::string text(const std::string& sql)
    {
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(m_db);
        std::string out;
        // No row and an SQL NULL both give an empty string, so a missing key shows up as a failed
        // comparison. The text is copied before the finalize, which frees it.
        if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0))
            out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
        return out;
    }

    void exec(const char* sql) { EXPECT_EQ(sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }

private:
    sqlite3* m_db = nullptr;
};

class PreferenceStoreFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "avenida-prefs-XXXXXX").string();
        // mkdtemp overwrites the X's in place, so tmpl must be writable and holds the real name
        // only after the call.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        m_dir = tmpl;
        m_path = m_dir / "preferences.db";
        // Captured lines outlive a test, and several tests require that there are none.
        log::clear_captured();
    }
    void TearDown() override
    {
        std::error_code ec;
        // The error_code overload keeps a failed cleanup from throwing.
        fs::remove_all(m_dir, ec);
    }

    fs::path m_dir;
    fs::path m_path;
};

struct NamedFloat {
    const char* key;
    float value;
};

// Values that careless storage would alter: signed zeros, extremes, infinities, and NaNs that
// differ in sign or payload. SQLite turns a bound NaN into NULL, so those cannot simply be stored
// as REALs. The keys are distinct, so one store can hold the whole list.
const std::vector<NamedFloat>& awkward_floats()
{
    static const std::vector<NamedFloat> values = {
        {"Dinheiro", 35000.5f},
        {"Zero", 0.0f},
        {"ZeroNegativo", -0.0f},
        {"Decimo", 0.1f},
        {"AcimaDe2^24", 16777218.0f},
        {"Negativo", -1000000.0f},
        {"Maximo", std::numeric_limits<float>::max()},
        {"MenorNormal", std::numeric_limits<float>::min()},
        {"MenorSubnormal", std::numeric_limits<float>::denorm_min()},
        {"Infinito", std::numeric_limits<float>::infinity()},
        {"MenosInfinito", -std::numeric_limits<float>::infinity()},
        {"NaN", std::numeric_limits<float>::quiet_NaN()},
        {"NaNComCarga", std::bit_cast<float>(0x7fc00123u)},
        {"NaNNegativo", std::bit_cast<float>(0xffc00000u)},
    };
    return values;
}

TEST_F(PreferenceStoreFile, EveryFloatComesBackBitForBitAfterReopen)
{
    {
        PreferenceStore store(m_path);
        ASSERT_TRUE(store.persistent());
        for (const auto& [key, value] : awkward_floats())
            store.set_float(key, value);
        store.commit();
    }
    PreferenceStore store(m_path);
    for (const auto& [key, value] : awkward_floats()) {
        // A missing key reads as 0.0f, which would pass for "Zero", so presence is asserted first.
        ASSERT_TRUE(store.has_key(key)) << key;
        EXPECT_EQ(bits(store.get_float(key)), bits(value)) << key;
    }

    // Ordinary values stay plain REALs that any SQLite reader understands.
    Observer file(m_path);
    EXPECT_EQ(file.text("SELECT typeof(value) FROM kv WHERE key = 'Dinheiro'"), "real");
    // 35000.5 is exact in a float, so its text has no rounding digits; 0.1f widened to a double
    // would show some.
    EXPECT_EQ(file.text("SELECT value FROM kv WHERE key = 'Dinheiro'"), "35000.5");
}

TEST_F(PreferenceStoreFile, DestructorCommitsWhatIsPending)
{
    {
        PreferenceStore store(m_path);
        store.set_float("Carro1", 1.0f);
    }
    // The fallback of -1 tells a lost key from a stored one.
    EXPECT_EQ(PreferenceStore(m_path).get_float("Carro1", -1.0f), 1.0f);
}

TEST_F(PreferenceStoreFile, SetsThatChangeNoBitsWriteNothing)
{
    PreferenceStore store(m_path);
    for (const auto& [key, value] : awkward_floats())
        store.set_float(key, value);
    store.commit();

    Observer file(m_path);
    // The store's commits go to SQLite's write-ahead log beside the database, so that file would
    // reveal a write as well.
    const auto wal = fs::path(m_path.string() + "-wal");
    // This number has meaning only against an earlier one from the same connection, so the one
    // Observer is kept throughout.
    const long long version = file.data_version();
    const auto wal_size = fs::file_size(wal);

    // Another connection holds the write lock: any write attempt would fail and log.
    file.exec("BEGIN IMMEDIATE");
    for (int frame = 0; frame < 3; ++frame) {
        for (const auto& [key, value] : awkward_floats())
            store.set_float(key, value);
        // The net change at commit is nil. A store that merely marked keys as touched would
        // attempt a write here, meet the lock and log a failure.
        store.set_float("Dinheiro", 1.0f); // changed and changed back within the frame
        store.set_float("Dinheiro", 35000.5f);
        store.commit();
    }
    // The lock must go before the next part, whose commits have to succeed.
    file.exec("ROLLBACK");
    EXPECT_TRUE(log::captured().empty()) << log::captured().front();
    EXPECT_EQ(file.data_version(), version);
    EXPECT_EQ(fs::file_size(wal), wal_size);

    // The probe sees real changes, including ones that compare equal as floats.
    struct Change {
        const char* key;
        float value;
    };
    // Zero to -0.0f flips only the sign bit, 0x00000000 to 0x80000000; the NaN gets another
    // payload; "Nova" is a new key whose value equals the default fallback. Each must still be
    // written.
    for (const Change& c : {Change {"Zero", -0.0f}, Change {"ZeroNegativo", 0.0f},
                            Change {"NaN", std::bit_cast<float>(0x7fc00124u)}, Change {"Nova", 0.0f}}) {
        const long long before = file.data_version();
        store.set_float(c.key, c.value);
        store.commit();
        EXPECT_NE(file.data_version(), before) << c.key;
        // Read through a fresh store, so the value comes from the file; the fallback 7 cannot be
        // mistaken for a stored zero.
        EXPECT_EQ(bits(PreferenceStore(m_path).get_float(c.key, 7.0f)), bits(c.value)) << c.key;
    }
}

TEST_F(PreferenceStoreFile, FailedCommitKeepsChangesForTheNextOne)
{
    PreferenceStore store(m_path);
    store.set_float("Dinheiro", 10.0f);
    store.commit();

    Observer file(m_path);
    // Takes the write lock without changing anything, so the store's commits fail until the
    // ROLLBACK.
    file.exec("BEGIN IMMEDIATE");
    store.set_float("Dinheiro", 20.0f);
    store.set_float("Carro", 1.0f);
    store.commit();
    store.commit();
    EXPECT_EQ(log_lines_with("failed").size(), 1u) << "one line per run of failures";
    // Reads give the newest value set, even though it has not reached the file.
    EXPECT_EQ(store.get_float("Dinheiro"), 20.0f);
    file.exec("ROLLBACK");

    store.commit(); // nothing was set since: the kept changes are written now
    EXPECT_EQ(log_lines_with("works again").size(), 1u);
    // SQLite prints a REAL with its decimal part, so "20.0" also shows the column type was kept.
    EXPECT_EQ(file.text("SELECT value FROM kv WHERE key = 'Dinheiro'"), "20.0");
    EXPECT_EQ(file.text("SELECT value FROM kv WHERE key = 'Carro'"), "1.0");
}

// The child process: frame after frame, every key gets a value derived from the
// frame number ("Rodada"), all in one commit, until it is killed.
[[noreturn]] void commit_frames_until_killed(const fs::path& path, int keys, int ready_fd)
{
    // Opened after the fork, in the child itself: an SQLite connection must not be carried across
    // one.
    PreferenceStore store(path);
    // Continues from the last round on disk, so the numbers keep rising from one child to the
    // next.
    float round = store.get_float("Rodada");
    bool told = false;
    // Bounds the child's life in case the parent dies before killing it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        round += 1.0f;
        for (int k = 0; k < keys; ++k)
            store.set_float("Chave" + std::to_string(k), round * 100.0f + float(k));
        store.set_float("Rodada", round);
        store.commit();
        // Sent only after a commit has returned, so the parent knows that at least one new round
        // is finished.
        if (!told) {
            told = write(ready_fd, "x", 1) == 1;
        }
    }
    // Skips the destructors and the exit handlers inherited from the test runner. A normal exit
    // also fails the parent's check for SIGKILL.
    _exit(3);
}

TEST_F(PreferenceStoreFile, KillInTheMiddleOfCommitsLeavesEveryKeyAtTheLastFinishedFrame)
{
    constexpr int k_keys = 48;
    // The fixed seed repeats the same delays in each run.
    std::mt19937 rng(1234);
    float last_round = 0.0f;
    for (int attempt = 0; attempt < 6; ++attempt) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            commit_frames_until_killed(m_path, k_keys, fds[1]);
        }
        // With the parent's write end still open, the read below would block forever if the child
        // died before writing.
        close(fds[1]);
        char ready = 0;
        const bool child_started = read(fds[0], &ready, 1) == 1;
        close(fds[0]);
        // Up to 40 ms, so that the kills land at different points of the commit loop.
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 40000)(rng)));
        kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // Asserted only after the kill and the wait, so a failure here leaves no child running.
        ASSERT_TRUE(child_started);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended on its own";

        PreferenceStore store(m_path);
        ASSERT_TRUE(store.persistent());
        const float round = store.get_float("Rodada", -1.0f);
        // The child reported a finished commit before the kill, so the round must have passed the
        // previous attempt's.
        ASSERT_GT(round, last_round) << "attempt " << attempt;
        // Every key must belong to the same round: with "Rodada" at 7, "Chave0" is 700 and
        // "Chave47" is 747. A half-applied commit would leave some keys in the 600s.
        for (int k = 0; k < k_keys; ++k)
            ASSERT_EQ(store.get_float("Chave" + std::to_string(k), -1.0f), round * 100.0f + float(k))
                << "attempt " << attempt << ", key " << k;
        last_round = round;
    }
    EXPECT_TRUE(log::captured().empty()) << log::captured().front();
    Observer file(m_path);
    EXPECT_EQ(file.text("PRAGMA integrity_check"), "ok");
}

// Builds a real SQLite file at path with the given statements.
void make_database(const fs::path& path, const char* sql)
{
    sqlite3* db = nullptr;
    // A failed ASSERT leaves only this helper; the calling test goes on with the failure recorded.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(db);
}

TEST_F(PreferenceStoreFile, InvalidFileIsMovedAsideLoggedAndReplaced)
{
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
    };
    const std::vector<Case> cases = {
        {"random bytes",
         [](const fs::path& p) {
             std::mt19937 rng(7);
             std::string bytes(8192, '\0');
             for (char& c : bytes)
                 c = char(rng());
             write_file(p, bytes);
         }},
        {"text file", [](const fs::path& p) { write_file(p, "Dinheiro=35000\nCarro1=1\n"); }},
        {"SQLite header over damaged pages",
         [](const fs::path& p) {
             make_database(p, "CREATE TABLE kv(key TEXT PRIMARY KEY NOT NULL, value REAL NOT NULL) WITHOUT ROWID;"
                              "INSERT INTO kv VALUES('Dinheiro', 5);");
             std::string bytes = read_file(p);
             // At the usual page size of 4096 this means two pages, the schema and the kv table.
             ASSERT_GE(bytes.size(), 8192u);
             // The first 100 bytes are SQLite's database header. Left intact, they make the file
             // pass for a database until its pages are read.
             std::fill(bytes.begin() + 100, bytes.end(), '\x5a');
             write_file(p, bytes);
         }},
        {"database with another kv table",
         [](const fs::path& p) { make_database(p, "CREATE TABLE kv(nome TEXT, preco INTEGER);"); }},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log::clear_captured();
        // Each case has its own file name, so the moved file gets the suffix -1 every time.
        const fs::path path = m_dir / (std::string(c.name) + ".db");
        const fs::path moved = path.string() + ".corrupt-1";
        c.make(path);
        // Taken before the store opens the path, to prove that the moved file is the same byte for
        // byte.
        const std::string original = read_file(path);
        {
            PreferenceStore store(path);
            EXPECT_TRUE(store.persistent());
            EXPECT_TRUE(store.entries().empty());
            store.set_float("Dinheiro", 42.0f);
        }
        EXPECT_EQ(read_file(moved), original);
        const auto lines = log_lines_with("not a valid preference store");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("'" + path.string() + "'"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("'" + moved.string() + "'"), std::string::npos) << lines[0];

        // Cleared so that the second opening must be silent: the replacement is itself a valid
        // store.
        log::clear_captured();
        EXPECT_EQ(PreferenceStore(path).get_float("Dinheiro"), 42.0f);
        EXPECT_TRUE(log::captured().empty());
    }
}

TEST_F(PreferenceStoreFile, EarlierMovedFilesAreKept)
{
    write_file(m_path, "primeiro");
    { PreferenceStore store(m_path); }
    // Overwrites the new store with a second bad file, while the name ending in -1 is already
    // taken.
    write_file(m_path, "segundo");
    { PreferenceStore store(m_path); }
    EXPECT_EQ(read_file(m_path.string() + ".corrupt-1"), "primeiro");
    EXPECT_EQ(read_file(m_path.string() + ".corrupt-2"), "segundo");
}

TEST_F(PreferenceStoreFile, EmptyFileIsANewStore)
{
    // SQLite treats a file of zero bytes as an empty database, so nothing is moved aside.
    write_file(m_path, "");
    {
        PreferenceStore store(m_path);
        EXPECT_TRUE(store.persistent());
        store.set_float("Carro", 1.0f);
    }
    EXPECT_FALSE(fs::exists(m_path.string() + ".corrupt-1"));
    EXPECT_TRUE(log::captured().empty());
    EXPECT_EQ(PreferenceStore(m_path).get_float("Carro"), 1.0f);
}

TEST_F(PreferenceStoreFile, ValuesWrittenByOtherProgramsLoadAsFloatsOrAreSkipped)
{
    make_database(m_path, "CREATE TABLE kv(key TEXT PRIMARY KEY NOT NULL, value REAL NOT NULL) WITHOUT ROWID;"
                          "INSERT INTO kv VALUES('Dinheiro', 'muito'), ('Carro', 1), ('Carro1', x'0102'),"
                          "('Carro2', 0.1), ('Carro3', -1e300);");
    PreferenceStore store(m_path);
    EXPECT_TRUE(store.persistent());
    // The text and the blob are skipped, and each is logged once. The integer 1 becomes 1.0f, 0.1
    // is narrowed to 0.1f, and -1e300 lies beyond the float range and becomes minus infinity.
    EXPECT_EQ(store.entries(), (std::vector<std::pair<std::string, float>> {
                                   {"Carro", 1.0f}, {"Carro2", 0.1f}, {"Carro3", -std::numeric_limits<float>::infinity()}}));
    EXPECT_EQ(log_lines_with("ignoring key").size(), 2u);
}

TEST_F(PreferenceStoreFile, UnopenablePathWorksInMemory)
{
    write_file(m_dir / "arquivo", "x");
    // A regular file used as a directory, a directory in place of the file, and an empty path.
    // SQLite accepts an empty name as a temporary database, so an open error alone would not cover
    // that case.
    for (const fs::path& path : {m_dir / "arquivo" / "preferences.db", m_dir, fs::path()}) {
        SCOPED_TRACE(path.string());
        log::clear_captured();
        PreferenceStore store(path);
        EXPECT_FALSE(store.persistent());
        EXPECT_EQ(store.path(), path);
        const auto lines = log_lines_with("memory only");
        ASSERT_EQ(log::captured().size(), 1u);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("'" + path.string() + "'"), std::string::npos) << lines[0];

        store.set_float("Dinheiro", 3.0f);
        store.commit();
        EXPECT_EQ(store.get_float("Dinheiro"), 3.0f);
        // The commit without a file added no line to the one from the opening.
        EXPECT_EQ(log::captured().size(), 1u);
    }
}

TEST(PreferenceStoreMemory, KeysValuesAndSortedEntries)
{
    log::clear_captured();
    PreferenceStore store;
    EXPECT_FALSE(store.persistent());
    EXPECT_TRUE(store.path().empty());
    EXPECT_FALSE(store.has_key("Dinheiro"));
    EXPECT_EQ(store.get_float("Dinheiro"), 0.0f);
    EXPECT_EQ(store.get_float("Dinheiro", -2.0f), -2.0f);

    store.set_float("CarroLLB15", 1.0f);
    store.set_float("Dinheiro", 35000.0f);
    store.set_float("Carro", 0.0f);
    store.set_float("Carro1", 1.0f);
    EXPECT_TRUE(store.has_key("Carro"));
    store.commit();
    store.set_float("Dinheiro", -1.0f);
    EXPECT_EQ(store.get_float("Dinheiro", 5.0f), -1.0f);
    // Sorted by key, not by insertion: a prefix comes first, and '1' sorts before 'L'.
    EXPECT_EQ(store.entries(), (std::vector<std::pair<std::string, float>> {
                                   {"Carro", 0.0f}, {"Carro1", 1.0f}, {"CarroLLB15", 1.0f}, {"Dinheiro", -1.0f}}));
    EXPECT_TRUE(log::captured().empty());
}

using av::test::ScopedEnv;

TEST(DefaultPreferencesPath, FollowsXdgDataHomeThenHome)
{
    struct Case {
        const char* xdg;
        const char* home;
        fs::path expected;
    };
    // XDG_DATA_HOME counts only as an absolute path; unset, empty and relative values all fall
    // back to HOME.
    for (const Case& c : {Case {"/dados", "/home/ana", "/dados/avenida/preferences.db"},
                          Case {nullptr, "/home/ana", "/home/ana/.local/share/avenida/preferences.db"},
                          Case {"", "/home/ana", "/home/ana/.local/share/avenida/preferences.db"},
                          Case {"relativo", "/home/ana", "/home/ana/.local/share/avenida/preferences.db"}}) {
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(default_preferences_path(), c.expected) << (c.xdg ? c.xdg : "(unset)");
    }
}

}
}
