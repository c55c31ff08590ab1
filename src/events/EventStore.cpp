/*
 * Keeps camera events in a SQLite file through the CppSQLite3 wrapper. Open sets up the
 * write-ahead log and the schema and reads the row count into rows_. Record, KeepWithinLimit and
 * RemoveOlderThan keep rows_ in step, and Count returns it without a query. Record merges or
 * inserts inside one transaction and trims to maxRows in that same transaction, returning the
 * dropped thumbnails. Failures are caught as CppSQLite3Exception, logged, and returned as false,
 * nullopt, nullptr or the rows read so far.
 */
#include "events/EventStore.h"

#include <algorithm>

#include "util/Log.h"

namespace events {
namespace {

constexpr int kSchemaVersion = 1;
// A statement waits up to five seconds for a lock held by another connection before it fails.
constexpr int kBusyTimeoutMs = 5000;

std::string TextOrEmpty(const char* text) { return text ? text : ""; }

// A NULL field reads as 0.
int64_t IntegerAt(CppSQLite3Query& q, int field) { return q.getInt64Field(field, 0); }

// The column order must match the SELECT lists in List: id, cameraUid, startMs, endMs, kind,
// source, thumbnail.
CameraEvent EventAt(CppSQLite3Query& q) {
  CameraEvent event;
  event.id = IntegerAt(q, 0);
  event.cameraUid = TextOrEmpty(q.fieldValue(1));
  event.startMs = IntegerAt(q, 2);
  event.endMs = IntegerAt(q, 3);
  event.kind = EventKindFromNumber(IntegerAt(q, 4));
  event.source = EventSourceFromNumber(IntegerAt(q, 5));
  event.thumbnail = TextOrEmpty(q.fieldValue(6));
  return event;
}

void Log(const char* operation, const CppSQLite3Exception& error) {
  WriteLog("Events.db: %s failed: %s", operation, error.errorMessage());
}

// One transaction; rolled back, and the error passed on, when body throws.
template <typename Body>
void InTransaction(CppSQLite3DB& db, Body&& body) {
  // IMMEDIATE takes the write lock at BEGIN, so no other writer can change the rows between
  // Record's SELECT and its UPDATE or INSERT.
  db.execQuery("BEGIN IMMEDIATE");
  try {
    body();
    db.execQuery("COMMIT");
  } catch (...) {
    // A failed ROLLBACK is ignored, so the body's exception is the one rethrown.
    try {
      db.execQuery("ROLLBACK");
    } catch (...) {
    }
    throw;
  }
}

}  // namespace

std::unique_ptr<EventStore> EventStore::Open(const std::string& filePath, std::string* error,
                                             EventStoreLimits limits) {
  // The constructor is private, hence new rather than make_unique.
  std::unique_ptr<EventStore> store(new EventStore(limits));
  store->filePath_ = filePath;
  try {
    store->db_.open(filePath.c_str());
    store->db_.setBusyTimeout(kBusyTimeoutMs);
    // A storm is many small transactions: with the write-ahead log and no
    // flush at every commit, each costs no disk wait, and the file stays
    // whole after a crash (at worst the last moments' events are missing).
    store->db_.execQuery("PRAGMA journal_mode=WAL");
    store->db_.execQuery("PRAGMA synchronous=NORMAL");
    store->CreateSchema();
    CppSQLite3Query count = store->db_.execQuery("SELECT COUNT(*) FROM event");
    store->rows_ = IntegerAt(count, 0);
  } catch (const CppSQLite3Exception& e) {
    Log("open", e);
    if (error) *error = e.errorMessage();
    // The half-opened store is destroyed with its unique_ptr.
    return nullptr;
  }
  return store;
}

EventStore::~EventStore() = default;

void EventStore::CreateSchema() {
  CppSQLite3Query version = db_.execQuery("PRAGMA user_version");
  const int64_t found = IntegerAt(version, 0);
  // A newer Ravik's file is read as far as its columns allow, never rebuilt.
  if (found > kSchemaVersion) return;
  db_.execQuery(
      "CREATE TABLE IF NOT EXISTS event(id INTEGER PRIMARY KEY, cameraUid TEXT NOT NULL,"
      " startMs INTEGER NOT NULL, endMs INTEGER NOT NULL, kind INTEGER NOT NULL, source INTEGER NOT NULL,"
      " thumbnail TEXT NOT NULL DEFAULT '')");
  db_.execQuery("CREATE INDEX IF NOT EXISTS eventByStart ON event(startMs)");
  db_.execQuery("CREATE INDEX IF NOT EXISTS eventByCamera ON event(cameraUid, startMs)");
  // This runs at every open of a file at version 1 or lower; IF NOT EXISTS makes the repeats
  // harmless.
  db_.execQuery(("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
}

std::optional<EventStore::Recorded> EventStore::Record(const CameraEvent& event) {
  Recorded recorded;
  // An end before the start is raised to the start.
  const int64_t endMs = std::max(event.startMs, event.endMs);
  try {
    InTransaction(db_, [&] {
      // The camera's latest event of this kind: extended when the new one
      // starts within the gap after its end (or overlaps it).
      CppSQLite3Query last = db_.execQuery(
          "SELECT id, endMs FROM event WHERE cameraUid = ? AND kind = ? ORDER BY startMs DESC, id DESC LIMIT 1",
          {event.cameraUid, int64_t(static_cast<int>(event.kind))});
      // Merge window example: with a gap of 10000 and a last end of 50000, a start from 40000 to
      // 60000 extends that row, while 61000 inserts a new one. When merging, the new event's
      // source and thumbnail are dropped.
      if (!last.eof() && event.startMs >= IntegerAt(last, 1) - limits_.mergeGapMs &&
          event.startMs <= IntegerAt(last, 1) + limits_.mergeGapMs) {
        recorded.id = IntegerAt(last, 0);
        recorded.merged = true;
        // MAX keeps the end from shrinking when the new event ends earlier.
        db_.execQuery("UPDATE event SET endMs = MAX(endMs, ?) WHERE id = ?", {endMs, recorded.id});
        return;
      }
      db_.execQuery("INSERT INTO event(cameraUid, startMs, endMs, kind, source, thumbnail) VALUES(?,?,?,?,?,?)",
                    {event.cameraUid, event.startMs, endMs, int64_t(static_cast<int>(event.kind)),
                     int64_t(static_cast<int>(event.source)), event.thumbnail});
      CppSQLite3Query id = db_.execQuery("SELECT last_insert_rowid()");
      recorded.id = IntegerAt(id, 0);
      // The count is raised before the commit; if anything later fails, the catch reads the count
      // again.
      ++rows_;
      KeepWithinLimit(recorded.droppedThumbnails);
    });
  } catch (const CppSQLite3Exception& e) {
    Log("record", e);
    // The count is read again: the rolled-back insert and deletes are gone.
    try {
      CppSQLite3Query count = db_.execQuery("SELECT COUNT(*) FROM event");
      rows_ = IntegerAt(count, 0);
    } catch (const CppSQLite3Exception&) {
    }
    return std::nullopt;
  }
  return recorded;
}

void EventStore::KeepWithinLimit(std::vector<std::string>& removed) {
  if (rows_ <= limits_.maxRows) return;
  // A tenth of the limit at once, so a full file is not trimmed at every row.
  const int64_t excess = rows_ - limits_.maxRows + std::max<int64_t>(1, limits_.maxRows / 10);
  const std::string oldest = "SELECT id FROM event ORDER BY startMs, id LIMIT ?";
  CppSQLite3Query thumbnails =
      db_.execQuery(("SELECT thumbnail FROM event WHERE id IN (" + oldest + ") AND thumbnail <> ''").c_str(), {excess});
  for (; !thumbnails.eof(); thumbnails.nextRow()) removed.push_back(TextOrEmpty(thumbnails.fieldValue(0)));
  db_.execQuery(("DELETE FROM event WHERE id IN (" + oldest + ")").c_str(), {excess});
  rows_ = std::max<int64_t>(0, rows_ - excess);
}

bool EventStore::Finish(int64_t id, int64_t endMs) {
  try {
    // MAX(startMs, ?) keeps the end at or after the start. An unknown id changes nothing, yet the
    // call returns true.
    db_.execQuery("UPDATE event SET endMs = MAX(startMs, ?) WHERE id = ?", {endMs, id});
    return true;
  } catch (const CppSQLite3Exception& e) {
    Log("finish", e);
    return false;
  }
}

bool EventStore::SetThumbnail(int64_t id, const std::string& thumbnail) {
  try {
    db_.execQuery("UPDATE event SET thumbnail = ? WHERE id = ?", {thumbnail, id});
    return true;
  } catch (const CppSQLite3Exception& e) {
    Log("thumbnail", e);
    return false;
  }
}

std::vector<CameraEvent> EventStore::List(const EventFilter& filter, size_t limit) {
  std::vector<CameraEvent> out;
  const int64_t rows = static_cast<int64_t>(std::min(limit, kMaxListed));
  try {
    // An empty camera uid lists every camera; id DESC orders events that share a start.
    CppSQLite3Query q =
        filter.cameraUid.empty()
            ? db_.execQuery("SELECT id, cameraUid, startMs, endMs, kind, source, thumbnail FROM event"
                            " WHERE startMs >= ? AND startMs < ? ORDER BY startMs DESC, id DESC LIMIT ?",
                            {filter.fromMs, filter.toMs, rows})
            : db_.execQuery("SELECT id, cameraUid, startMs, endMs, kind, source, thumbnail FROM event"
                            " WHERE cameraUid = ? AND startMs >= ? AND startMs < ?"
                            " ORDER BY startMs DESC, id DESC LIMIT ?",
                            {filter.cameraUid, filter.fromMs, filter.toMs, rows});
    for (; !q.eof(); q.nextRow()) out.push_back(EventAt(q));
  } catch (const CppSQLite3Exception& e) {
    // On an error, the events read before it are still returned.
    Log("list", e);
  }
  return out;
}

std::optional<std::vector<std::string>> EventStore::RemoveOlderThan(int64_t beforeMs) {
  std::vector<std::string> removed;
  try {
    InTransaction(db_, [&] {
      CppSQLite3Query q =
          db_.execQuery("SELECT thumbnail FROM event WHERE startMs < ? AND thumbnail <> ''", {beforeMs});
      for (; !q.eof(); q.nextRow()) removed.push_back(TextOrEmpty(q.fieldValue(0)));
      // Gathering and deleting in one transaction keeps the returned names matched to the deleted
      // rows.
      db_.execQuery("DELETE FROM event WHERE startMs < ?", {beforeMs});
    });
    CppSQLite3Query count = db_.execQuery("SELECT COUNT(*) FROM event");
    // The count is read again after the commit instead of being reduced by a tally.
    rows_ = IntegerAt(count, 0);
  } catch (const CppSQLite3Exception& e) {
    Log("remove old events", e);
    return std::nullopt;
  }
  return removed;
}

int64_t EventStore::Count() { return rows_; }

}  // namespace events
