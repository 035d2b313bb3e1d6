#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace vornel {

// The platform preference store: named text entries that survive restarts.
class PreferenceStore {
  public:
    virtual ~PreferenceStore() = default;
    virtual void Set(std::string_view name, std::string_view value) = 0;
    // Empty text when absent. A store that cannot be read throws instead, so a
    // failure never passes for a missing entry.
    virtual std::string Get(std::string_view name) const = 0;
    virtual void Delete(std::string_view name) = 0;
    virtual void DeleteAll() = 0;
    // Every write is already durable when it returns; Save only checkpoints.
    virtual void Save() = 0;

    // Writes between BeginBatch and CommitBatch land together or not at all
    // (a kill in between keeps none of them). Batches nest; the outermost
    // commit makes them durable. A store without transactions writes at once.
    virtual void BeginBatch() {}
    virtual void CommitBatch() {}
    // Drops the writes of the open batches (after a failed write).
    virtual void AbortBatch() {}
};

// An in-memory store for tests and tools.
class MemoryPreferenceStore final : public PreferenceStore {
  public:
    void Set(std::string_view name, std::string_view value) override {
        entries_[std::string(name)] = std::string(value);
    }
    std::string Get(std::string_view name) const override {
        const auto it = entries_.find(std::string(name));
        return it == entries_.end() ? std::string() : it->second;
    }
    void Delete(std::string_view name) override { entries_.erase(std::string(name)); }
    void DeleteAll() override { entries_.clear(); }
    void Save() override {}

    const std::map<std::string, std::string>& entries() const { return entries_; }

  private:
    std::map<std::string, std::string> entries_;
};

// The durable store: table entries(name TEXT PRIMARY KEY, value TEXT NOT NULL)
// in a SQLite database (WAL, synchronous FULL), created with mode 0600.
// A file at `path` that is not such a database (or a directory in its place) is
// reported on the error log and moved aside (renamed with a ".damaged-<UTC
// stamp>" suffix, its WAL folded in), and a fresh database takes its place.
// A disk that takes no write does not stop the start: the file is read as it
// is, and each write throws until the disk takes one again.
class SqlitePreferenceStore final : public PreferenceStore {
  public:
    static constexpr std::string_view kFileName = "prefs.sqlite3";

    // How the file is opened; the game uses the defaults.
    struct Options {
        // The registered name of the SQLite VFS to open the file with (a
        // test's disk that fills up); empty: SQLite's default one.
        std::string vfs;
    };

    // Throws std::runtime_error naming the file when no database can be
    // opened or created there at all (an unwritable directory).
    explicit SqlitePreferenceStore(const std::filesystem::path& path, Options options = {});
    ~SqlitePreferenceStore() override;

    void Set(std::string_view name, std::string_view value) override;
    std::string Get(std::string_view name) const override;
    void Delete(std::string_view name) override;
    void DeleteAll() override;
    void Save() override;
    void BeginBatch() override;
    void CommitBatch() override;
    void AbortBatch() override;

    // True when the table holds at least one entry.
    bool HasEntries() const;
    // Every write (and batch) first runs `step`, until one call returns
    // without throwing; while it throws, the write throws "cannot write:
    // <its reason>" naming the file and writes nothing. For what must be on
    // disk before anything is stored (the keys the values are sealed with).
    void WriteOnlyAfter(std::function<void()> step);
    // Renames a closed database and its companion files to
    // "<name>.<reason>-<UTC stamp>" and hands back the new name.
    static std::filesystem::path SetAside(const std::filesystem::path& path,
                                          std::string_view reason);

    // Where a foreign or damaged file was moved, if one was at start.
    const std::filesystem::path& movedAside() const { return movedAside_; }

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::filesystem::path movedAside_;
};

}  // namespace vornel
