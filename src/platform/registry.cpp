#include "platform/registry.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <system_error>
#include <utility>

#include "platform/folder_change_watch.h"
#include "platform/machine_state.h"
#include "platform/registry_read_cache.h"
#include "platform/split_registry.h"
#include "platform/system_root.h"
#include "platform/unique_fd.h"

namespace tessaly::platform {

// ---------------------------------------------------------------------------
// RegValue helpers

RegValue RegValue::Text(std::string name, std::string_view text) {
  return RegValue{std::move(name), RegType::Sz, std::vector<std::uint8_t>(text.begin(), text.end())};
}

RegValue RegValue::Dword(std::string name, std::uint32_t value) {
  std::vector<std::uint8_t> bytes(4);
  for (std::size_t i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
  return RegValue{std::move(name), RegType::Dword, std::move(bytes)};
}

RegValue RegValue::Binary(std::string name, std::vector<std::uint8_t> bytes) {
  return RegValue{std::move(name), RegType::Binary, std::move(bytes)};
}

RegValue RegValue::MultiText(std::string name, const std::vector<std::string>& texts) {
  // Each text ends in a NUL and the list in a second one. An empty text would
  // end the list early, so it cannot be stored and is left out.
  std::vector<std::uint8_t> bytes;
  for (const std::string& text : texts) {
    if (text.empty()) continue;
    const std::string_view visible(text.data(), std::min(text.size(), text.find('\0')));
    if (visible.empty()) continue;
    bytes.insert(bytes.end(), visible.begin(), visible.end());
    bytes.push_back(0);
  }
  bytes.push_back(0);
  if (bytes.size() == 1) bytes.push_back(0);
  return RegValue{std::move(name), RegType::MultiSz, std::move(bytes)};
}

std::string RegValue::AsText() const {
  if (type != RegType::Sz) return {};
  // A writer may have included a terminator; the text ends at the first NUL.
  auto end = std::find(data.begin(), data.end(), std::uint8_t{0});
  return std::string(data.begin(), end);
}

std::optional<std::uint32_t> RegValue::AsDword() const {
  if (type != RegType::Dword || data.size() != 4) return std::nullopt;
  return static_cast<std::uint32_t>(data[0]) | (static_cast<std::uint32_t>(data[1]) << 8) |
         (static_cast<std::uint32_t>(data[2]) << 16) | (static_cast<std::uint32_t>(data[3]) << 24);
}

std::vector<std::string> RegValue::AsMultiText() const {
  std::vector<std::string> texts;
  if (type != RegType::MultiSz) return texts;
  std::size_t start = 0;
  while (start < data.size()) {
    auto end = std::find(data.begin() + static_cast<std::ptrdiff_t>(start), data.end(), std::uint8_t{0});
    const std::size_t stop = static_cast<std::size_t>(end - data.begin());
    if (stop == start) break;  // the empty text ends the list
    texts.emplace_back(data.begin() + static_cast<std::ptrdiff_t>(start), end);
    start = stop + 1;
  }
  return texts;
}

// ---------------------------------------------------------------------------
// Conveniences

std::optional<std::string> Registry::GetText(RegRoot root, std::string_view path, std::string_view name) {
  auto value = GetValue(root, path, name);
  if (!value || value->type != RegType::Sz) return std::nullopt;
  return value->AsText();
}

std::optional<std::uint32_t> Registry::GetDword(RegRoot root, std::string_view path, std::string_view name) {
  auto value = GetValue(root, path, name);
  if (!value) return std::nullopt;
  return value->AsDword();
}

bool Registry::SetText(RegRoot root, std::string_view path, std::string_view name, std::string_view text) {
  return SetValue(root, path, RegValue::Text(std::string(name), text));
}

bool Registry::SetDword(RegRoot root, std::string_view path, std::string_view name, std::uint32_t value) {
  return SetValue(root, path, RegValue::Dword(std::string(name), value));
}

// ---------------------------------------------------------------------------
// The SQLite store

namespace {

constexpr int kApplicationId = 0x54534C59;  // "TSLY": marks the file as a registry
constexpr int kBusyTimeoutMs = 5000;
constexpr std::int64_t kNoKey = -1;

struct DbCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalizer {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using DbHandle = std::unique_ptr<sqlite3, DbCloser>;
using StmtHandle = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

std::int64_t RootKeyId(RegRoot root) {
  return root == RegRoot::LocalMachine ? 1 : 2;
}

bool KnownType(RegType type) {
  switch (type) {
    case RegType::Sz:
    case RegType::Binary:
    case RegType::Dword:
    case RegType::MultiSz:
      return true;
  }
  return false;
}

// Splits "A\B\C" into its names. nullopt when a name is empty ("A\\B",
// a leading or trailing backslash); the empty path is the root itself.
std::optional<std::vector<std::string_view>> SplitPath(std::string_view path) {
  std::vector<std::string_view> names;
  if (path.empty()) return names;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = path.find('\\', start);
    const std::string_view name =
        path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (name.empty()) return std::nullopt;
    names.push_back(name);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return names;
}

// One use of a prepared statement: reset and unbound again on every exit.
class StmtUse {
 public:
  explicit StmtUse(sqlite3_stmt* stmt) : stmt_(stmt) {}
  ~StmtUse() {
    if (stmt_) {
      sqlite3_reset(stmt_);
      sqlite3_clear_bindings(stmt_);
    }
  }
  StmtUse(const StmtUse&) = delete;
  StmtUse& operator=(const StmtUse&) = delete;

  bool ok() const { return stmt_ != nullptr; }
  bool BindInt(int index, std::int64_t value) { return sqlite3_bind_int64(stmt_, index, value) == SQLITE_OK; }
  bool BindText(int index, std::string_view text) {
    return sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) == SQLITE_OK;
  }
  bool BindBlob(int index, const std::vector<std::uint8_t>& bytes) {
    // A zero-length blob still has to be a blob, not NULL.
    static const std::uint8_t kEmpty = 0;
    const void* data = bytes.empty() ? &kEmpty : bytes.data();
    return sqlite3_bind_blob64(stmt_, index, data, bytes.size(), SQLITE_TRANSIENT) == SQLITE_OK;
  }
  int Step() { return sqlite3_step(stmt_); }
  std::int64_t ColumnInt(int column) { return sqlite3_column_int64(stmt_, column); }
  std::string ColumnText(int column) {
    const auto* text = sqlite3_column_text(stmt_, column);
    const int size = sqlite3_column_bytes(stmt_, column);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size)) : std::string();
  }
  std::vector<std::uint8_t> ColumnBlob(int column) {
    const auto* blob = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
    const int size = sqlite3_column_bytes(stmt_, column);
    if (!blob || size <= 0) return {};
    return std::vector<std::uint8_t>(blob, blob + size);
  }

 private:
  sqlite3_stmt* stmt_;
};

enum class Stmt {
  Begin,
  BeginImmediate,
  Commit,
  Rollback,
  FindKey,
  InsertKey,
  ListSubkeys,
  DeleteTreeValues,
  DeleteTreeKeys,
  ListValues,
  GetValue,
  UpsertValue,
  DeleteValue,
  DataVersion,
  Count
};

const char* StmtSql(Stmt stmt) {
  switch (stmt) {
    case Stmt::Begin:
      return "BEGIN";
    case Stmt::BeginImmediate:
      return "BEGIN IMMEDIATE";
    case Stmt::Commit:
      return "COMMIT";
    case Stmt::Rollback:
      return "ROLLBACK";
    case Stmt::FindKey:
      return "SELECT id FROM reg_keys WHERE parent = ?1 AND name = ?2";
    case Stmt::InsertKey:
      return "INSERT INTO reg_keys(parent, name) VALUES (?1, ?2)";
    case Stmt::ListSubkeys:
      return "SELECT name FROM reg_keys WHERE parent = ?1 ORDER BY name";
    case Stmt::DeleteTreeValues:
      return "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL "
             "SELECT k.id FROM reg_keys k JOIN tree t ON k.parent = t.id) "
             "DELETE FROM reg_values WHERE key_id IN (SELECT id FROM tree)";
    case Stmt::DeleteTreeKeys:
      return "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL "
             "SELECT k.id FROM reg_keys k JOIN tree t ON k.parent = t.id) "
             "DELETE FROM reg_keys WHERE id IN (SELECT id FROM tree)";
    case Stmt::ListValues:
      return "SELECT name, type, data FROM reg_values WHERE key_id = ?1 ORDER BY id";
    case Stmt::GetValue:
      return "SELECT name, type, data FROM reg_values WHERE key_id = ?1 AND name = ?2";
    case Stmt::UpsertValue:
      // Replacing keeps the row, and so the value's place in creation order.
      return "INSERT INTO reg_values(key_id, name, type, data) VALUES (?1, ?2, ?3, ?4) "
             "ON CONFLICT(key_id, name) DO UPDATE SET type = excluded.type, data = excluded.data";
    case Stmt::DeleteValue:
      return "DELETE FROM reg_values WHERE key_id = ?1 AND name = ?2";
    case Stmt::DataVersion:
      return "PRAGMA data_version";
    case Stmt::Count:
      break;
  }
  return "";
}

class SqliteRegistry final : public Registry {
 public:
  explicit SqliteRegistry(DbHandle db) : db_(std::move(db)) {}

  bool CreateKey(RegRoot root, std::string_view path) override {
    Transaction tx(*this, true);
    if (!tx.ok()) return false;
    return Resolve(root, path, true) != kNoKey && tx.Commit();
  }

  bool KeyExists(RegRoot root, std::string_view path) override {
    const bool cacheUsable = ReadsRemembered();
    if (cacheUsable) {
      if (const std::optional<bool> known = cache_.KeyExists(root, path)) return *known;
    }
    Transaction tx(*this, false);
    if (!tx.ok()) return false;
    const std::optional<std::int64_t> key = ResolveOrFail(root, path, false);
    if (!key) return false;
    if (cacheUsable) cache_.RememberKey(root, path, *key != kNoKey);
    return *key != kNoKey;
  }

  bool DeleteKeyTree(RegRoot root, std::string_view path) override {
    if (path.empty()) return false;  // the roots themselves stay
    Transaction tx(*this, true);
    if (!tx.ok()) return false;
    const std::int64_t key = Resolve(root, path, false);
    if (key == kNoKey) return false;
    for (Stmt stmt : {Stmt::DeleteTreeValues, Stmt::DeleteTreeKeys}) {
      StmtUse use(Prepared(stmt));
      if (!use.ok() || !use.BindInt(1, key) || use.Step() != SQLITE_DONE) return false;
    }
    return tx.Commit();
  }

  std::optional<std::vector<std::string>> Subkeys(RegRoot root, std::string_view path) override {
    Transaction tx(*this, false);
    if (!tx.ok()) return std::nullopt;
    const std::int64_t key = Resolve(root, path, false);
    if (key == kNoKey) return std::nullopt;
    StmtUse use(Prepared(Stmt::ListSubkeys));
    if (!use.ok() || !use.BindInt(1, key)) return std::nullopt;
    std::vector<std::string> names;
    int rc;
    while ((rc = use.Step()) == SQLITE_ROW) names.push_back(use.ColumnText(0));
    if (rc != SQLITE_DONE) return std::nullopt;
    return names;
  }

  std::optional<std::vector<RegValue>> Values(RegRoot root, std::string_view path) override {
    Transaction tx(*this, false);
    if (!tx.ok()) return std::nullopt;
    const std::int64_t key = Resolve(root, path, false);
    if (key == kNoKey) return std::nullopt;
    return ReadValues(key);
  }

  std::optional<RegValue> GetValue(RegRoot root, std::string_view path, std::string_view name) override {
    const bool cacheUsable = ReadsRemembered();
    if (cacheUsable) {
      if (auto known = cache_.Value(root, path, name)) return std::move(*known);
    }
    Transaction tx(*this, false);
    if (!tx.ok()) return std::nullopt;
    const std::optional<std::int64_t> key = ResolveOrFail(root, path, false);
    if (!key) return std::nullopt;
    std::optional<RegValue> value;
    if (*key != kNoKey) {
      StmtUse use(Prepared(Stmt::GetValue));
      if (!use.ok() || !use.BindInt(1, *key) || !use.BindText(2, name)) return std::nullopt;
      const int rc = use.Step();
      if (rc == SQLITE_ROW) {
        value = RowValue(use);
      } else if (rc != SQLITE_DONE) {
        return std::nullopt;  // a failed read is not remembered as a missing value
      }
    }
    if (cacheUsable) cache_.RememberValue(root, path, name, value);
    return value;
  }

  bool SetValue(RegRoot root, std::string_view path, const RegValue& value) override {
    return WriteValues(root, path, std::span<const RegValue>(&value, 1));
  }

  bool DeleteValue(RegRoot root, std::string_view path, std::string_view name) override {
    Transaction tx(*this, true);
    if (!tx.ok()) return false;
    const std::int64_t key = Resolve(root, path, false);
    if (key == kNoKey) return false;
    StmtUse use(Prepared(Stmt::DeleteValue));
    if (!use.ok() || !use.BindInt(1, key) || !use.BindText(2, name) || use.Step() != SQLITE_DONE) return false;
    if (sqlite3_changes(db_.get()) == 0) return false;
    return tx.Commit();
  }

  bool WriteValues(RegRoot root, std::string_view path, std::span<const RegValue> values) override {
    Transaction tx(*this, true);
    if (!tx.ok()) return false;
    const std::int64_t key = Resolve(root, path, false);
    if (key == kNoKey) return false;
    for (const RegValue& value : values) {
      if (!Upsert(key, value)) return false;
    }
    return tx.Commit();
  }

  bool CopyValues(RegRoot sourceRoot, std::string_view source, RegRoot destRoot, std::string_view dest) override {
    Transaction tx(*this, true);
    if (!tx.ok()) return false;
    const std::int64_t from = Resolve(sourceRoot, source, false);
    const std::int64_t to = Resolve(destRoot, dest, false);
    if (from == kNoKey || to == kNoKey) return false;
    auto values = ReadValues(from);
    if (!values) return false;
    for (const RegValue& value : *values) {
      if (!Upsert(to, value)) return false;
    }
    return tx.Commit();
  }

  KeyWriteResult WriteKey(RegRoot root, std::string_view path, std::span<const RegValue> values,
                          KeyCreation creation) override {
    if (path.empty()) return KeyWriteResult::kFailed;  // a root is no key to create
    // The write lock is taken first, so the existence check and the writes
    // see no other writer in between.
    Transaction tx(*this, true);
    if (!tx.ok()) return KeyWriteResult::kFailed;
    if (creation == KeyCreation::kCreateNew && Resolve(root, path, false) != kNoKey) return KeyWriteResult::kKeyExists;
    const std::int64_t key = Resolve(root, path, true);
    if (key == kNoKey) return KeyWriteResult::kFailed;
    for (const RegValue& value : values) {
      if (!Upsert(key, value)) return KeyWriteResult::kFailed;
    }
    return tx.Commit() ? KeyWriteResult::kWritten : KeyWriteResult::kFailed;
  }

  KeyWriteResult ReplaceValuesIfUnchanged(RegRoot root, std::string_view path, std::span<const RegValue> expected,
                                          std::span<const RegValue> values) override {
    // The write lock is taken before the values are compared, so no other
    // writer comes between the comparison and the writes.
    Transaction tx(*this, true);
    if (!tx.ok()) return KeyWriteResult::kFailed;
    const std::int64_t key = Resolve(root, path, false);
    if (key == kNoKey) return KeyWriteResult::kChanged;
    const auto current = ReadValues(key);
    if (!current) return KeyWriteResult::kFailed;
    const auto same = [](const RegValue& a, const RegValue& b) {
      return a.name == b.name && a.type == b.type && a.data == b.data;
    };
    if (!std::equal(current->begin(), current->end(), expected.begin(), expected.end(), same))
      return KeyWriteResult::kChanged;
    for (const RegValue& value : values) {
      if (!Upsert(key, value)) return KeyWriteResult::kFailed;
    }
    return tx.Commit() ? KeyWriteResult::kWritten : KeyWriteResult::kFailed;
  }

  void BeginReadBatch() override {
    ++batchDepth_;
    // A program that reads in one batch and ends (a command) has nothing to
    // gain from a watch, and giving one back costs the system a wait of
    // milliseconds; the second batch shows a poll.
    if (!watch_ && endedABatch_) StartWatch();
  }
  void EndReadBatch() override {
    if (batchDepth_ == 0) return;  // a store opened within a batch never began it
    if (--batchDepth_ > 0) return;
    endedABatch_ = true;
    batchAskedAt_.reset();
    EndBatchRead();
  }

 private:
  // Begin on construction, roll back on destruction unless committed. A
  // read within a batch joins the batch's one read transaction instead.
  class Transaction {
   public:
    Transaction(SqliteRegistry& owner, bool write) : owner_(owner), write_(write) {
      if (!write && owner_.JoinBatchRead()) {
        joined_ = true;
        open_ = true;
        return;
      }
      // A write starts from the store as it is now, not the batch's view.
      if (write) owner_.EndBatchRead();
      StmtUse use(owner_.Prepared(write ? Stmt::BeginImmediate : Stmt::Begin));
      open_ = use.ok() && use.Step() == SQLITE_DONE;
    }
    ~Transaction() {
      // This connection's own commits leave the data version as it was.
      if (write_) owner_.ForgetReads();
      if (!open_ || joined_) return;
      StmtUse use(owner_.Prepared(Stmt::Rollback));
      if (use.ok()) use.Step();
      // A statement error may already have ended the transaction; make sure
      // no half-done write stays open on this connection.
      if (!sqlite3_get_autocommit(owner_.db_.get()))
        sqlite3_exec(owner_.db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    bool ok() const { return open_; }
    bool Commit() {
      StmtUse use(owner_.Prepared(Stmt::Commit));
      if (!use.ok() || use.Step() != SQLITE_DONE) return false;  // destructor rolls back
      open_ = false;
      return true;
    }

   private:
    SqliteRegistry& owner_;
    bool write_;
    bool joined_ = false;
    bool open_ = false;
  };

  // The reads of a batch share one read transaction, begun by the first of
  // them: one look at the store's locks instead of one for every read. It
  // is trusted as long as the batch's one question to the store
  // (kReadBatchTrust), and ended before this connection writes and when the
  // batch ends. False outside a batch, or when it cannot be begun.
  bool JoinBatchRead() {
    if (batchDepth_ == 0) return false;
    const auto now = std::chrono::steady_clock::now();
    // A statement error may have ended it behind our back.
    if (batchReadSince_ && (sqlite3_get_autocommit(db_.get()) || now - *batchReadSince_ >= kReadBatchTrust)) {
      EndBatchRead();
    }
    if (batchReadSince_) return true;
    StmtUse use(Prepared(Stmt::Begin));
    if (!use.ok() || use.Step() != SQLITE_DONE) return false;
    batchReadSince_ = now;
    return true;
  }

  void EndBatchRead() {
    if (!batchReadSince_) return;
    batchReadSince_.reset();
    StmtUse use(Prepared(Stmt::Rollback));
    if (use.ok()) use.Step();
  }

  sqlite3_stmt* Prepared(Stmt which) {
    auto& slot = statements_[static_cast<std::size_t>(which)];
    if (!slot) {
      sqlite3_stmt* stmt = nullptr;
      if (sqlite3_prepare_v3(db_.get(), StmtSql(which), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return nullptr;
      }
      slot.reset(stmt);
    }
    return slot.get();
  }

  // Whether what this connection read before may answer: the store is asked
  // for its data version, unless this batch asked a moment ago or, in a
  // batch, nothing in the database's folder was written since it last asked.
  bool ReadsRemembered() {
    const auto now = std::chrono::steady_clock::now();
    if (batchDepth_ > 0 && batchAskedAt_ && now - *batchAskedAt_ < kReadBatchTrust) return true;
    // The version is asked of the store as it is now, not of an old snapshot.
    if (batchReadSince_ && now - *batchReadSince_ >= kReadBatchTrust) EndBatchRead();
    // The events are taken before the version is read, so a commit in
    // between leaves one for next time.
    const bool quiet = batchDepth_ > 0 && watch_ && !watch_->ChangedSinceLastAsked();
    const bool usable = (quiet && cache_.HasVersion()) || cache_.Revalidate(DataVersion());
    batchAskedAt_.reset();
    if (usable && batchDepth_ > 0) batchAskedAt_ = now;
    return usable;
  }

  void ForgetReads() {
    cache_.Forget();
    batchAskedAt_.reset();
  }

  // Only batches after the first use the watch, so only a polling program
  // holds one. What was read before it began is not vouched for by it.
  void StartWatch() {
    const char* file = sqlite3_db_filename(db_.get(), "main");
    if (!file || *file == '\0') return;
    watch_.emplace(std::filesystem::path(file).parent_path());
    ForgetReads();
  }

  // Moves when another connection commits; nullopt when it cannot be read.
  std::optional<std::int64_t> DataVersion() {
    StmtUse use(Prepared(Stmt::DataVersion));
    if (!use.ok() || use.Step() != SQLITE_ROW) return std::nullopt;
    return use.ColumnInt(0);
  }

  // The id of the key at path, creating missing keys when asked; kNoKey when
  // the path is malformed, the key is missing or the store fails.
  std::int64_t Resolve(RegRoot root, std::string_view path, bool create) {
    return ResolveOrFail(root, path, create).value_or(kNoKey);
  }

  // The same, telling a failing store (nullopt) from a missing key (kNoKey).
  std::optional<std::int64_t> ResolveOrFail(RegRoot root, std::string_view path, bool create) {
    auto names = SplitPath(path);
    if (!names) return kNoKey;
    std::int64_t key = RootKeyId(root);
    for (std::string_view name : *names) {
      std::int64_t child = kNoKey;
      {
        StmtUse find(Prepared(Stmt::FindKey));
        if (!find.ok() || !find.BindInt(1, key) || !find.BindText(2, name)) return std::nullopt;
        const int rc = find.Step();
        if (rc == SQLITE_ROW) {
          child = find.ColumnInt(0);
        } else if (rc != SQLITE_DONE) {
          return std::nullopt;
        }
      }
      if (child == kNoKey) {
        if (!create) return kNoKey;
        StmtUse insert(Prepared(Stmt::InsertKey));
        if (!insert.ok() || !insert.BindInt(1, key) || !insert.BindText(2, name) || insert.Step() != SQLITE_DONE) {
          return std::nullopt;
        }
        child = sqlite3_last_insert_rowid(db_.get());
      }
      key = child;
    }
    return key;
  }

  static RegValue RowValue(StmtUse& use) {
    RegValue value;
    value.name = use.ColumnText(0);
    value.type = static_cast<RegType>(use.ColumnInt(1));
    value.data = use.ColumnBlob(2);
    return value;
  }

  std::optional<std::vector<RegValue>> ReadValues(std::int64_t key) {
    StmtUse use(Prepared(Stmt::ListValues));
    if (!use.ok() || !use.BindInt(1, key)) return std::nullopt;
    std::vector<RegValue> values;
    int rc;
    while ((rc = use.Step()) == SQLITE_ROW) values.push_back(RowValue(use));
    if (rc != SQLITE_DONE) return std::nullopt;
    return values;
  }

  bool Upsert(std::int64_t key, const RegValue& value) {
    if (!KnownType(value.type)) return false;
    StmtUse use(Prepared(Stmt::UpsertValue));
    return use.ok() && use.BindInt(1, key) && use.BindText(2, value.name) &&
           use.BindInt(3, static_cast<std::int64_t>(value.type)) && use.BindBlob(4, value.data) &&
           use.Step() == SQLITE_DONE;
  }

  // Declared before the statements so that they are finalized first.
  DbHandle db_;
  std::unique_ptr<sqlite3_stmt, StmtFinalizer> statements_[static_cast<std::size_t>(Stmt::Count)];
  RegistryReadCache cache_;
  std::optional<FolderChangeWatch> watch_;
  int batchDepth_ = 0;
  bool endedABatch_ = false;
  std::optional<std::chrono::steady_clock::time_point> batchAskedAt_;
  // When the batch's read transaction began; none while it is not open.
  std::optional<std::chrono::steady_clock::time_point> batchReadSince_;
};

bool Exec(sqlite3* db, const char* sql) {
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::optional<std::int64_t> QueryInt(sqlite3* db, const char* sql) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK) {
    sqlite3_finalize(raw);
    return std::nullopt;
  }
  StmtHandle stmt(raw);
  if (sqlite3_step(stmt.get()) != SQLITE_ROW) return std::nullopt;
  return sqlite3_column_int64(stmt.get(), 0);
}

// Creates the tables in a fresh file; accepts a file that already carries
// the registry's mark; refuses anything else.
bool PrepareSchema(sqlite3* db) {
  auto id = QueryInt(db, "PRAGMA application_id");
  if (!id) return false;  // not a database at all
  if (*id == kApplicationId) return true;
  if (*id != 0) return false;
  if (!Exec(db, "BEGIN IMMEDIATE")) return false;
  // Recheck under the write lock: another process may have just made it.
  id = QueryInt(db, "PRAGMA application_id");
  auto tables = QueryInt(db, "SELECT count(*) FROM sqlite_master");
  bool ok = id && tables;
  if (ok && *id == 0 && *tables == 0) {
    ok = Exec(db,
              "CREATE TABLE reg_keys("
              "  id INTEGER PRIMARY KEY,"
              "  parent INTEGER NOT NULL,"
              "  name TEXT NOT NULL COLLATE NOCASE,"
              "  UNIQUE(parent, name));"
              "CREATE TABLE reg_values("
              "  id INTEGER PRIMARY KEY,"
              "  key_id INTEGER NOT NULL,"
              "  name TEXT NOT NULL COLLATE NOCASE,"
              "  type INTEGER NOT NULL,"
              "  data BLOB NOT NULL,"
              "  UNIQUE(key_id, name));"
              "INSERT INTO reg_keys(id, parent, name) VALUES"
              "  (1, 0, 'HKEY_LOCAL_MACHINE'), (2, 0, 'HKEY_CURRENT_USER');"
              "PRAGMA application_id = 1414745177;");  // kApplicationId
  } else if (ok) {
    ok = *id == kApplicationId;  // someone else's tables: not a registry
  }
  if (!ok) {
    Exec(db, "ROLLBACK");
    return false;
  }
  return Exec(db, "COMMIT");
}

static_assert(kApplicationId == 1414745177, "schema text above repeats the mark");

std::unique_ptr<Registry> OpenDatabase(const char* name) {
  // NOFOLLOW: a link planted in place of the database is refused, not opened.
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(
      name, &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW, nullptr);
  DbHandle db(raw);
  if (rc != SQLITE_OK || !db) return nullptr;
  sqlite3_extended_result_codes(db.get(), 1);
  sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
  if (!PrepareSchema(db.get())) return nullptr;
  // WAL lets readers in other processes go on while one writes. NORMAL sync
  // keeps every commit atomic; only the last commits may be lost on power loss.
  // A read-only file cannot switch modes; it still serves reads.
  Exec(db.get(), "PRAGMA journal_mode = WAL");
  Exec(db.get(), "PRAGMA synchronous = NORMAL");
  return std::make_unique<SqliteRegistry>(std::move(db));
}

}  // namespace

std::unique_ptr<Registry> OpenRegistry(const std::filesystem::path& databaseFile) {
  return OpenRegistry(databaseFile, 0600);
}

std::unique_ptr<Registry> OpenRegistry(const std::filesystem::path& databaseFile, mode_t fileMode) {
  std::error_code ignored;
  if (databaseFile.has_parent_path()) std::filesystem::create_directories(databaseFile.parent_path(), ignored);
  // SSIDs and identities are the user's own (or, installed, the machine's
  // administrators'): a new file (and so its WAL and shared-memory files,
  // which SQLite gives the database's mode) gets exactly `fileMode`, whatever
  // the umask. An empty file is a new database to SQLite.
  const UniqueFd created(::open(databaseFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (created.valid()) ::fchmod(created.get(), fileMode & 0666);

  return OpenDatabase(databaseFile.c_str());
}

std::unique_ptr<Registry> OpenRegistryInMemory() {
  return OpenDatabase(":memory:");
}

std::unique_ptr<Registry> OpenSystemRegistry() {
  const StateLayout layout = CurrentLayout();
  if (layout == StateLayout::kOneFolder) return OpenRegistry(RegistryFile());
  return OpenSplitRegistry(MachineRegistryFile(), MachineFileMode(layout), RegistryFile());
}

}  // namespace tessaly::platform
