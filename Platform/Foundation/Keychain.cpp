#include "Platform/Foundation/Keychain.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>

#include <sqlite3.h>

#include "Platform/Foundation/AppGroup.hpp"
#include "Platform/Foundation/AtomicFile.hpp"
#include "Platform/Foundation/FileCoordination.hpp"

namespace velmoran::platform::Keychain {
namespace {

constexpr const char* schema =
    "CREATE TABLE IF NOT EXISTS items ("
    " service TEXT NOT NULL,"
    " access_group TEXT NOT NULL,"
    " account BLOB NOT NULL,"
    " data BLOB NOT NULL,"
    " generic BLOB,"
    " PRIMARY KEY (service, access_group, account))";

// Ours alone: a directory or regular file (no link) owned by this user that
// nobody else may read or write.
bool isPrivate(const struct stat& info, bool directory) {
    if (directory ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode)) return false;
    return info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

struct Connection {
    std::mutex lock;
    sqlite3* db = nullptr;
    pid_t pid = 0;
    dev_t device = 0;
    ino_t inode = 0;
    // SQLite found the file damaged while it was in use: the next use opens
    // and checks it again.
    std::atomic<bool> damaged{false};
};

bool isDamage(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Opens the file and checks it; the database is left open in `db` only when
// the answer is SQLITE_OK. SQLITE_CORRUPT for a file whose pages fail
// SQLite's quick check.
int openChecked(const std::filesystem::path& path, sqlite3*& db) {
    int code = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
                               nullptr);
    if (code == SQLITE_OK) {
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, 15000);
        code = sqlite3_exec(db, "PRAGMA secure_delete=ON", nullptr, nullptr, nullptr);
    }
    if (code == SQLITE_OK) {
        bool whole = true;
        code = sqlite3_exec(
            db, "PRAGMA quick_check",
            [](void* user, int count, char** values, char**) {
                if (count < 1 || !values[0] || std::string_view(values[0]) != "ok") *static_cast<bool*>(user) = false;
                return 0;
            },
            &whole, nullptr);
        if (code == SQLITE_OK && !whole) code = SQLITE_CORRUPT;
    }
    if (code == SQLITE_OK) code = sqlite3_exec(db, schema, nullptr, nullptr, nullptr);
    if (code != SQLITE_OK && db) {
        sqlite3_close(db);
        db = nullptr;
    }
    return code;
}

// Moves a damaged store file (the file at `path` while it is still the one
// with `inode`) and its journal aside, beside it, as the other stores set an
// unreadable file aside; false when that cannot be done. Another process
// that found the same damage may have done it already: then there is
// nothing left to do.
bool setAside(const std::filesystem::path& path, dev_t device, ino_t inode) {
    bool moved = false;
    const bool coordinated = FileCoordination::coordinate(path, FileCoordination::Access::writing, [&] {
        struct stat now {};
        if (::lstat(path.c_str(), &now) != 0 || now.st_dev != device || now.st_ino != inode) {
            moved = true;
            return;
        }
        const auto aside = AtomicFile::asideName(path);
        if (!AtomicFile::moveAside(path, aside)) return;
        // A journal left with the damaged file would be played into the new one.
        const std::filesystem::path journal = path.string() + "-journal";
        if (::lstat(journal.c_str(), &now) == 0) AtomicFile::moveAside(journal, aside.string() + "-journal");
        moved = true;
    });
    return coordinated && moved;
}

struct Cache {
    std::mutex lock;
    std::map<std::filesystem::path, std::shared_ptr<Connection>> open;
};

Cache& cache() {
    static Cache* shared = new Cache;  // lives to the end of the process: threads may still use it
    return *shared;
}

std::shared_ptr<Connection> openConnection(const std::filesystem::path& path, Status& status) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto made = std::make_shared<Connection>();
        // The file is made here, 0600, before SQLite sees it: SQLite gives its
        // journal the mode of the database file.
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            status = notAvailable;
            return nullptr;
        }
        struct stat info {};
        bool usable = ::fstat(fd, &info) == 0 && isPrivate(info, false);
        ::close(fd);
        if (!usable) {
            status = notAvailable;
            return nullptr;
        }
        made->device = info.st_dev;
        made->inode = info.st_ino;
        made->pid = ::getpid();
        const int code = openChecked(path, made->db);
        if (code == SQLITE_OK) return made;
        status = ioError;
        // A damaged file: its items cannot be read back, and writes into it
        // could not be either. It goes aside and a fresh store takes its
        // place (once: a fresh file that fails is no old damage).
        if (attempt > 0 || !isDamage(code) || !setAside(path, info.st_dev, info.st_ino)) return nullptr;
    }
    return nullptr;
}

// The connection for the current home directory, checked anew each time: a
// file replaced, handed to another user or opened up to others is not used.
std::shared_ptr<Connection> connection(Status& status) {
    auto path = file();
    if (!path) {
        status = notAvailable;
        return nullptr;
    }
    auto directory = path->parent_path();
    if (!makePrivateDirectory(directory)) {
        status = notAvailable;
        return nullptr;
    }
    struct stat info {};
    if (::lstat(directory.c_str(), &info) != 0 || !isPrivate(info, true)) {
        status = notAvailable;
        return nullptr;
    }
    auto& shared = cache();
    std::lock_guard guard(shared.lock);
    auto found = shared.open.find(*path);
    if (found != shared.open.end()) {
        struct stat now {};
        bool same = ::lstat(path->c_str(), &now) == 0 && found->second->pid == ::getpid() &&
                    now.st_dev == found->second->device && now.st_ino == found->second->inode;
        if (same && !isPrivate(now, false)) {
            status = notAvailable;
            return nullptr;
        }
        if (same && !found->second->damaged) return found->second;
        // Another file now, a file found damaged, or a child process that
        // must not use its parent's connection: a fresh one (a parent's is
        // left alone).
        if (found->second->pid == ::getpid()) {
            std::lock_guard inner(found->second->lock);
            sqlite3_close(found->second->db);
            found->second->db = nullptr;
        }
        shared.open.erase(found);
    }
    auto made = openConnection(*path, status);
    if (made) shared.open[*path] = made;
    return made;
}

class Statement {
public:
    Statement(sqlite3* db, const std::string& sql) {
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement_, nullptr) != SQLITE_OK) statement_ = nullptr;
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool ok() const { return statement_ != nullptr; }
    void text(int at, const std::string& value) {
        sqlite3_bind_text64(statement_, at, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    void blob(int at, const std::string& value) {
        sqlite3_bind_blob64(statement_, at, value.data(), value.size(), SQLITE_TRANSIENT);
    }
    int step() { return sqlite3_step(statement_); }
    std::string column(int at) {
        auto bytes = static_cast<const char*>(sqlite3_column_blob(statement_, at));
        auto size = sqlite3_column_bytes(statement_, at);
        return bytes ? std::string(bytes, static_cast<std::size_t>(size)) : std::string();
    }
    bool isNull(int at) { return sqlite3_column_type(statement_, at) == SQLITE_NULL; }
    sqlite3_stmt* get() const { return statement_; }

private:
    sqlite3_stmt* statement_ = nullptr;
};

// The WHERE clause of a query, and its bindings from `first` on.
std::string where(const Query& query) {
    std::string clause = " WHERE service = ? AND access_group = ?";
    if (query.account) clause += " AND account = ?";
    if (query.generic) clause += " AND generic = ?";
    return clause;
}

// Answers the index of the next binding.
int bindWhere(Statement& statement, const Query& query, int first) {
    statement.text(first++, query.service);
    statement.text(first++, query.group.value_or(""));
    if (query.account) statement.blob(first++, *query.account);
    if (query.generic) statement.blob(first++, *query.generic);
    return first;
}

// An operation failed underneath: when SQLite said the file is damaged, the
// connection is checked again before its next use.
Status failed(Connection& link) {
    if (isDamage(sqlite3_extended_errcode(link.db))) link.damaged = true;
    return ioError;
}

// Runs `body` inside one transaction that holds the write lock from its start.
template <class Body>
Status writing(Body&& body) {
    Status status = success;
    auto link = connection(status);
    if (!link) return status;
    std::lock_guard guard(link->lock);
    if (!link->db) return ioError;  // closed meanwhile: the file was replaced
    if (sqlite3_exec(link->db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return failed(*link);
    status = body(link->db);
    // A write that failed underneath, or that did not read back as written,
    // has the file checked again before the next use.
    if (status == ioError) link->damaged = true;
    if (status == success) {
        if (sqlite3_exec(link->db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) return success;
        status = failed(*link);
    }
    sqlite3_exec(link->db, "ROLLBACK", nullptr, nullptr, nullptr);
    return status;
}

}  // namespace

std::optional<std::filesystem::path> file() {
    auto container = AppGroup::container();
    if (!container) return std::nullopt;
    return *container / "keychain" / "items.sqlite";
}

Status copyOne(const Query& query, Item& out) {
    Status status = success;
    auto link = connection(status);
    if (!link) return status;
    std::lock_guard guard(link->lock);
    if (!link->db) return ioError;
    Statement select(link->db, "SELECT account, data, generic FROM items" + where(query) + " LIMIT 1");
    if (!select.ok()) return failed(*link);
    bindWhere(select, query, 1);
    int step = select.step();
    if (step == SQLITE_DONE) return itemNotFound;
    if (step != SQLITE_ROW) return failed(*link);
    out.account = select.column(0);
    out.data = select.column(1);
    out.generic = select.isNull(2) ? std::nullopt : std::optional<std::string>(select.column(2));
    return success;
}

Status copyAttributes(const Query& query, std::vector<Item>& out) {
    Status status = success;
    auto link = connection(status);
    if (!link) return status;
    std::lock_guard guard(link->lock);
    if (!link->db) return ioError;
    Statement select(link->db, "SELECT account, generic FROM items" + where(query));
    if (!select.ok()) return failed(*link);
    bindWhere(select, query, 1);
    out.clear();
    int step = SQLITE_ROW;
    while ((step = select.step()) == SQLITE_ROW) {
        out.push_back(Item{select.column(0), {},
                           select.isNull(1) ? std::nullopt : std::optional<std::string>(select.column(1))});
    }
    if (step != SQLITE_DONE) {
        out.clear();
        return failed(*link);
    }
    return out.empty() ? itemNotFound : success;
}

Status add(const Query& item, const std::string& data) {
    if (!item.account) return ioError;
    return writing([&](sqlite3* db) -> Status {
        Statement exists(db, "SELECT 1 FROM items WHERE service = ? AND access_group = ? AND account = ?");
        if (!exists.ok()) return ioError;
        exists.text(1, item.service);
        exists.text(2, item.group.value_or(""));
        exists.blob(3, *item.account);
        int step = exists.step();
        if (step == SQLITE_ROW) return duplicateItem;
        if (step != SQLITE_DONE) return ioError;
        Statement insert(db, "INSERT INTO items (service, access_group, account, data, generic) VALUES (?, ?, ?, ?, ?)");
        if (!insert.ok()) return ioError;
        insert.text(1, item.service);
        insert.text(2, item.group.value_or(""));
        insert.blob(3, *item.account);
        insert.blob(4, data);
        if (item.generic) insert.blob(5, *item.generic);
        if (insert.step() != SQLITE_DONE) return ioError;
        // Read back as a search would find it, before the write counts.
        Statement check(db, "SELECT data, generic FROM items WHERE service = ? AND access_group = ? AND account = ?");
        if (!check.ok()) return ioError;
        check.text(1, item.service);
        check.text(2, item.group.value_or(""));
        check.blob(3, *item.account);
        if (check.step() != SQLITE_ROW || check.column(0) != data) return ioError;
        const std::optional<std::string> generic =
            check.isNull(1) ? std::nullopt : std::optional<std::string>(check.column(1));
        return generic == item.generic ? success : ioError;
    });
}

Status update(const Query& search, const std::string& data, const std::optional<std::string>& generic) {
    return writing([&](sqlite3* db) -> Status {
        Statement change(db, std::string("UPDATE items SET data = ?") + (generic ? ", generic = ?" : "") + where(search));
        if (!change.ok()) return ioError;
        int at = 1;
        change.blob(at++, data);
        if (generic) change.blob(at++, *generic);
        bindWhere(change, search, at);
        if (change.step() != SQLITE_DONE) return ioError;
        const int changed = sqlite3_changes(db);
        if (changed == 0) return itemNotFound;
        // Every changed item reads back with what was written, before the
        // write counts.
        Query written = search;
        written.generic = generic ? generic : search.generic;
        Statement check(db, "SELECT count(*) FROM items" + where(written) + " AND data = ?");
        if (!check.ok()) return ioError;
        check.blob(bindWhere(check, written, 1), data);
        if (check.step() != SQLITE_ROW) return ioError;
        return sqlite3_column_int(check.get(), 0) >= changed ? success : ioError;
    });
}

Status remove(const Query& search) {
    return writing([&](sqlite3* db) -> Status {
        Statement erase(db, "DELETE FROM items" + where(search));
        if (!erase.ok()) return ioError;
        bindWhere(erase, search, 1);
        if (erase.step() != SQLITE_DONE) return ioError;
        return sqlite3_changes(db) > 0 ? success : itemNotFound;
    });
}

}  // namespace velmoran::platform::Keychain
