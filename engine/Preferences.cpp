/*
 * Keeps typed key-value preferences in a SQLite file under the persistent data folder. The public
 * functions go through a single Store, whose mutex serialises access to the one connection. Each
 * operation takes the lock and calls Ready, which opens the database on demand, then runs its
 * statement. When the store is unavailable, getters return the caller's default and writes are
 * dropped.
 */
#include "engine/Preferences.h"

#include <sqlite3.h>

#include <mutex>
#include <optional>
#include <system_error>
#include <variant>

#include "engine/Application.h"
#include "engine/Log.h"

namespace engine {
namespace {

// These numbers are stored in the kind column, so changing one would make existing rows unreadable
// as their type.
enum Kind : int { kString = 0, kInt = 1, kFloat = 2 };

// Close, Exec and Ready do not lock; the caller must already hold the mutex, which is not
// recursive. Write and Read take it themselves.
struct Store {
  std::mutex mutex;
  sqlite3* db = nullptr;
  std::filesystem::path path;
  bool failedOnce = false;

  ~Store() { Close(); }

  void Close() {
    if (db) sqlite3_close_v2(db);
    db = nullptr;
    // An empty path together with the null db makes the next Ready open the file afresh.
    path.clear();
  }

  bool Exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) == SQLITE_OK) return true;
    Log::Error(std::string("Preferences: ") + (err ? err : "sqlite error"));
    sqlite3_free(err);
    return false;
  }

  // Opens (or re-opens) the store of the current data folder; false when it cannot.
  bool Ready() {
    // The path is worked out on every call, so a changed data folder or a deleted file leads to a
    // re-open instead of further use of the old connection.
    const auto want = Preferences::FilePath();
    if (db && path == want && std::filesystem::exists(want)) return true;
    Close();
    // The error code keeps this from throwing; if the folder could not be made, the open below
    // fails and reports it.
    std::error_code ec;
    std::filesystem::create_directories(want.parent_path(), ec);
    // Links on the way to the folder are the player's choice (a data folder kept elsewhere);
    // a link at the store's own files would have it write wherever the link points.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
      const std::filesystem::path file = want.string() + suffix;
      // symlink_status examines the link itself, whereas status would follow it to its target. A
      // file that does not exist yet is not a link and passes.
      if (std::filesystem::is_symlink(std::filesystem::symlink_status(file, ec))) {
        if (!failedOnce)
          Log::Error("Preferences: refused " + file.string() +
                     ": it is a symbolic link, not the store's own file; device preferences are not kept");
        // One flag serves both this refusal and a failed open, so once either has been logged,
        // later attempts fail silently.
        failedOnce = true;
        return false;
      }
    }
    if (sqlite3_open_v2(want.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
      if (!failedOnce) Log::Error("Preferences: cannot open " + want.string() + ": " + sqlite3_errmsg(db));
      failedOnce = true;
      // SQLite can hand back a handle even when opening fails, so it still has to be closed, after
      // sqlite3_errmsg has read from it.
      Close();
      return false;
    }
    path = want;
    // Waits up to 2000 ms for a lock held by another connection before a statement fails as busy.
    sqlite3_busy_timeout(db, 2000);
    if (!Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
              "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value);")) {
      Close();
      return false;
    }
    return true;
  }

  // Owns a prepared statement. A failed prepare leaves s null, which the bool test reports and
  // sqlite3_finalize accepts as a no-op.
  struct Stmt {
    sqlite3_stmt* s = nullptr;
    Stmt(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s, nullptr); }
    ~Stmt() { sqlite3_finalize(s); }
    explicit operator bool() const { return s != nullptr; }
  };

  // bindValue fills parameter 3 and runs with the mutex held, so it must not call back into
  // Preferences.
  template <class Bind>
  void Write(const std::string& key, Kind kind, Bind bindValue) {
    std::lock_guard lock(mutex);
    if (!Ready()) return;
    // The upsert replaces the kind along with the value: SetInt on a key that held a string leaves
    // one row, now of kind 1.
    Stmt st(db,
            "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
            "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value;");
    if (!st) return;
    sqlite3_bind_text(st.s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(st.s, 2, kind);
    bindValue(st.s);
    if (sqlite3_step(st.s) != SQLITE_DONE) Log::Error(std::string("Preferences: write failed: ") + sqlite3_errmsg(db));
  }

  // Calls `read` with the row's statement when the key holds a value of `kind`.
  template <class Fn>
  bool Read(const std::string& key, Kind kind, Fn read) {
    std::lock_guard lock(mutex);
    if (!Ready()) return false;
    Stmt st(db, "SELECT kind, value FROM prefs WHERE key = ?1;");
    if (!st) return false;
    sqlite3_bind_text(st.s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    // Kinds are not converted: a key written by SetInt gives GetFloat its default, just as a
    // missing key does.
    if (sqlite3_step(st.s) != SQLITE_ROW || sqlite3_column_int(st.s, 0) != kind) return false;
    read(st.s);
    return true;
  }
};

Store& TheStore() {
  static Store store;
  return store;
}

}  // namespace

std::filesystem::path Preferences::FilePath() { return Application::persistentDataPath() / "prefs.sqlite3"; }

void Preferences::SetString(const std::string& key, const std::string& value) {
  TheStore().Write(key, kString, [&](sqlite3_stmt* s) {
    sqlite3_bind_text(s, 3, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  });
}

std::string Preferences::GetString(const std::string& key, const std::string& defaultValue) {
  std::string out = defaultValue;
  TheStore().Read(key, kString, [&](sqlite3_stmt* s) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
    // The byte count is read after the text, as SQLite advises, and keeps embedded zero bytes that
    // a plain C string would cut off. A null value becomes an empty string.
    out.assign(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(s, 1)));
  });
  return out;
}

void Preferences::SetInt(const std::string& key, int value) {
  TheStore().Write(key, kInt, [&](sqlite3_stmt* s) { sqlite3_bind_int(s, 3, value); });
}

int Preferences::GetInt(const std::string& key, int defaultValue) {
  int out = defaultValue;
  TheStore().Read(key, kInt, [&](sqlite3_stmt* s) { out = sqlite3_column_int(s, 1); });
  return out;
}

void Preferences::SetFloat(const std::string& key, float value) {
  // Widening a float to double is exact, so a finite value narrows back to the same float in
  // GetFloat.
  TheStore().Write(key, kFloat, [&](sqlite3_stmt* s) { sqlite3_bind_double(s, 3, static_cast<double>(value)); });
}

float Preferences::GetFloat(const std::string& key, float defaultValue) {
  float out = defaultValue;
  TheStore().Read(key, kFloat, [&](sqlite3_stmt* s) { out = static_cast<float>(sqlite3_column_double(s, 1)); });
  return out;
}

bool Preferences::HasKey(const std::string& key) {
  auto& st = TheStore();
  std::lock_guard lock(st.mutex);
  if (!st.Ready()) return false;
  // The kind is not looked at, so this can be true while a getter of another type still returns
  // its default.
  Store::Stmt q(st.db, "SELECT 1 FROM prefs WHERE key = ?1;");
  if (!q) return false;
  sqlite3_bind_text(q.s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  return sqlite3_step(q.s) == SQLITE_ROW;
}

void Preferences::DeleteKey(const std::string& key) {
  auto& st = TheStore();
  std::lock_guard lock(st.mutex);
  if (!st.Ready()) return;
  Store::Stmt q(st.db, "DELETE FROM prefs WHERE key = ?1;");
  if (!q) return;
  sqlite3_bind_text(q.s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  sqlite3_step(q.s);
}

void Preferences::DeleteAll() {
  auto& st = TheStore();
  std::lock_guard lock(st.mutex);
  if (st.Ready()) st.Exec("DELETE FROM prefs;");
}

void Preferences::Save() {
  auto& st = TheStore();
  std::lock_guard lock(st.mutex);
  // Copies the write-ahead log into the main database file and truncates the log. The setters have
  // already committed their rows, so this is not what makes a value readable.
  if (st.Ready()) st.Exec("PRAGMA wal_checkpoint(TRUNCATE);");
}

void Preferences::Close() {
  auto& st = TheStore();
  std::lock_guard lock(st.mutex);
  // Not final: the next preference call opens the store again through Ready.
  st.Close();
}

}  // namespace engine
