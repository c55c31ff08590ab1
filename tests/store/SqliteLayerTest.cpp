// The SQLite access layer: error texts, cursor behaviour, bound values.
#include <sqlite3.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "store/CppSQLite3DB.h"
#include "store/StoreTestSupport.h"

namespace {

// Runs body and returns the message of the CppSQLite3Exception it raised.
template <typename Body>
std::string RaisedMessage(Body&& body, int* code = nullptr) {
    // Only a CppSQLite3Exception is caught, so any other exception type still escapes to gtest and
    // fails the test there.
    try {
        body();
    } catch (const CppSQLite3Exception& error) {
        // The code is written only when the exception was caught. Callers start it at 0, so a body
        // that raises nothing leaves 0, and their check for a nonzero code fails.
        if (code) *code = error.errorCode();
        return error.errorMessage();
    }
    // Every formatted message reads "NAME[code]: text", so this sentinel never equals an expected
    // message, and a missing raise fails each comparison.
    return "<nothing raised>";
}

// Each test gets a fresh layer.db in its own folder. Table t has three rows: id 1 with big
// 5000000000, which does not fit in 32 bits; a row that is all NULL; and id 3 with big -1.
class SqliteLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        db.open(folder.file("layer.db").c_str());
        db.execQuery("CREATE TABLE t(id INTEGER, name TEXT, big INTEGER)");
        db.execQuery("INSERT INTO t VALUES(1, 'one', 5000000000), (NULL, NULL, NULL), (3, 'three', -1)");
    }

    // Members are destroyed in reverse order, so db is torn down before the folder deletes the
    // file.
    TempFolder folder;
    CppSQLite3DB db;
};

// Codes without a known name, such as 26 and -3, print as UNKNOWN_ERROR. A null message prints as
// nothing after the colon, as with code 101.
TEST(CppSQLite3ExceptionTest, MessageNamesTheCode) {
    struct Case {
        int code;
        const char* message;
        const char* expected;
    };
    const Case cases[] = {
        {0, "fine", "SQLITE_OK[0]: fine"},
        {5, "database is locked", "SQLITE_BUSY[5]: database is locked"},
        {14, "unable to open database file", "SQLITE_CANTOPEN[14]: unable to open database file"},
        {25, "x", "SQLITE_RANGE[25]: x"},
        {26, "file is not a database", "UNKNOWN_ERROR[26]: file is not a database"},
        {100, "", "SQLITE_ROW[100]: "},
        {101, nullptr, "SQLITE_DONE[101]: "},
        {1000, "Database not open", "CPPSQLITE_ERROR[1000]: Database not open"},
        {-3, "odd", "UNKNOWN_ERROR[-3]: odd"},
    };
    for (const Case& c : cases) {
        const CppSQLite3Exception error(c.code, c.message);
        EXPECT_STREQ(error.errorMessage(), c.expected) << "code " << c.code;
        EXPECT_EQ(error.errorCode(), c.code);
    }
}

// The copy-constructed message has a different address from the original's. The assigned copy
// still reads correctly after the original's scope ends.
TEST(CppSQLite3ExceptionTest, CopiesOwnTheirMessage) {
    CppSQLite3Exception copy(1, "first");
    {
        const CppSQLite3Exception original(19, "UNIQUE constraint failed");
        const CppSQLite3Exception constructed(original);
        copy = original;
        EXPECT_STREQ(constructed.errorMessage(), original.errorMessage());
        EXPECT_NE(constructed.errorMessage(), original.errorMessage());
    }
    EXPECT_EQ(copy.errorCode(), 19);
    EXPECT_STREQ(copy.errorMessage(), "SQLITE_CONSTRAINT[19]: UNIQUE constraint failed");
}

// Both a never-opened connection and a closed one raise code 1000 with "Database not open".
TEST(CppSQLite3DBTest, QueryOnClosedConnectionRaisesDatabaseNotOpen) {
    CppSQLite3DB db;
    int code = 0;
    EXPECT_EQ(RaisedMessage([&] { db.execQuery("SELECT 1"); }, &code), "CPPSQLITE_ERROR[1000]: Database not open");
    EXPECT_EQ(code, CPPSQLITE_ERROR);

    TempFolder folder;
    db.open(folder.file("x.db").c_str());
    db.close();
    EXPECT_EQ(RaisedMessage([&] { db.execQuery("SELECT 1"); }), "CPPSQLITE_ERROR[1000]: Database not open");
}

// missing-folder is never created, so SQLite cannot create x.db there. The failure leaves isOpen
// false.
TEST(CppSQLite3DBTest, OpenFailureCarriesSqliteReason) {
    TempFolder folder;
    CppSQLite3DB db;
    int code = 0;
    const std::string message =
        RaisedMessage([&] { db.open(folder.file("missing-folder/x.db").c_str()); }, &code);
    EXPECT_EQ(code, SQLITE_CANTOPEN);
    EXPECT_EQ(message, "SQLITE_CANTOPEN[14]: unable to open database file");
    EXPECT_FALSE(db.isOpen());
}

// While live holds an unfinalized statement, close raises and the connection stays open. Once live
// leaves scope, close succeeds.
TEST(CppSQLite3DBTest, CloseWithLiveStatementIsRefusedAndKeepsTheConnection) {
    TempFolder folder;
    CppSQLite3DB db;
    db.open(folder.file("x.db").c_str());
    {
        CppSQLite3Query live = db.execQuery("SELECT 1 UNION ALL SELECT 2");
        EXPECT_EQ(RaisedMessage([&] { db.close(); }), "CPPSQLITE_ERROR[1000]: Unable to close database");
        EXPECT_TRUE(db.isOpen());
    }
    db.close();
    EXPECT_FALSE(db.isOpen());
}

TEST_F(SqliteLayerTest, SyntaxErrorRaisesSqliteCodeAndMessage) {
    int code = 0;
    const std::string message = RaisedMessage([&] { db.execQuery("SELEKT 1"); }, &code);
    EXPECT_EQ(code, SQLITE_ERROR);
    EXPECT_EQ(message.rfind("SQLITE_ERROR[1]: ", 0), 0u) << message;
}

// The second 'x' breaks the primary key, and the raised code is SQLITE_CONSTRAINT (19).
TEST_F(SqliteLayerTest, ConstraintFailureOnStepRaisesTheStepResult) {
    db.execQuery("CREATE TABLE k(a TEXT PRIMARY KEY)");
    db.execQuery("INSERT INTO k VALUES('x')");
    int code = 0;
    RaisedMessage([&] { db.execQuery("INSERT INTO k VALUES('x')"); }, &code);
    EXPECT_EQ(code, SQLITE_CONSTRAINT);
}

// ReadOne reads through a separate connection. Row 1 is renamed and row 3 is deleted. group_concat
// skips the NULL row's name, which leaves "uno,four".
TEST_F(SqliteLayerTest, WritingStatementsStartAtEndOfRows) {
    for (const char* sql : {"UPDATE t SET name='uno' WHERE id=1", "DELETE FROM t WHERE id=3",
                            "INSERT INTO t VALUES(4,'four',4)"}) {
        CppSQLite3Query q = db.execQuery(sql);
        EXPECT_TRUE(q.eof()) << sql;
    }
    EXPECT_EQ(ReadOne(folder.file("layer.db"), "SELECT group_concat(name) FROM t"), "uno,four");
}

// The NULL id reads as 0, so the ids in rowid order are 1, 0, 3.
TEST_F(SqliteLayerTest, StepsThroughEveryRowThenEnds) {
    std::string ids;
    for (CppSQLite3Query q = db.execQuery("SELECT * FROM t ORDER BY rowid"); !q.eof(); q.nextRow())
        ids += std::to_string(q.getIntField("id")) + ",";
    EXPECT_EQ(ids, "1,0,3,");
}

// With a default, a NULL column returns that default (-7) instead of 0. A NULL text comes back as
// nullptr, not as an empty string.
TEST_F(SqliteLayerTest, NullColumnsReadAsZeroAndNoText) {
    CppSQLite3Query q = db.execQuery("SELECT * FROM t WHERE id IS NULL");
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.getIntField("id"), 0);
    EXPECT_EQ(q.getIntField(0, -7), -7);
    EXPECT_EQ(q.getInt64Field("big"), 0);
    EXPECT_EQ(q.fieldValue("name"), nullptr);
    EXPECT_EQ(q.fieldDataType(1), SQLITE_NULL);
}

// getInt64Field must be used for big, because 5000000000 exceeds the 32-bit range.
TEST_F(SqliteLayerTest, ReadsValuesOfTheCurrentRow) {
    CppSQLite3Query q = db.execQuery("SELECT * FROM t WHERE id = 1");
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.numFields(), 3);
    EXPECT_EQ(q.fieldIndex("big"), 2);
    EXPECT_EQ(q.getInt64Field("big"), 5000000000LL);
    EXPECT_STREQ(q.fieldValue("name"), "one");
    EXPECT_EQ(q.fieldDataType(0), SQLITE_INTEGER);
}

// Name lookup is case-sensitive, so "ID" fails even though the column is id. Valid indexes are 0
// to 2. After finalize, every accessor raises "Null Virtual Machine pointer".
TEST_F(SqliteLayerTest, BadColumnRequestsRaiseTheLayersErrors) {
    CppSQLite3Query q = db.execQuery("SELECT * FROM t");
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* expected;
    };
    const Case cases[] = {
        {"unknown name", [&] { q.fieldIndex("nope"); }, "CPPSQLITE_ERROR[1000]: Invalid field name requested"},
        {"empty name", [&] { q.fieldIndex(""); }, "CPPSQLITE_ERROR[1000]: Invalid field name requested"},
        {"name differs in case", [&] { q.getIntField("ID"); }, "CPPSQLITE_ERROR[1000]: Invalid field name requested"},
        {"index below 0", [&] { q.fieldDataType(-1); }, "CPPSQLITE_ERROR[1000]: Invalid field index requested"},
        {"index past last", [&] { q.fieldValue(3); }, "CPPSQLITE_ERROR[1000]: Invalid field index requested"},
    };
    for (const Case& c : cases) EXPECT_EQ(RaisedMessage(c.call), c.expected) << c.what;

    q.finalize();
    EXPECT_EQ(RaisedMessage([&] { q.fieldIndex("id"); }), "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer");
    EXPECT_EQ(RaisedMessage([&] { q.fieldDataType(0); }), "CPPSQLITE_ERROR[1000]: Null Virtual Machine pointer");
}

// The quotes and the statement-like tail are stored as plain text. Table t still answers the
// SELECT, and typeof confirms the bound types: integer and text.
TEST_F(SqliteLayerTest, BoundValuesAreStoredVerbatim) {
    const std::string tricky = "O'Brien's porch'); DROP TABLE t; --";
    db.execQuery("INSERT INTO t VALUES(?,?,?)", {int64_t{9}, tricky, int64_t{1} << 40});
    CppSQLite3Query q = db.execQuery("SELECT * FROM t WHERE name = ?", {tricky});
    ASSERT_FALSE(q.eof());
    EXPECT_EQ(q.getIntField("id"), 9);
    EXPECT_EQ(q.getInt64Field("big"), int64_t{1} << 40);
    EXPECT_EQ(ReadOne(folder.file("layer.db"), "SELECT typeof(id) || typeof(name) FROM t WHERE id=9"),
              "integertext");
}

// The statement has one placeholder, so binding two values raises SQLITE_RANGE (25).
TEST_F(SqliteLayerTest, TooManyBoundValuesRaiseRange) {
    int code = 0;
    RaisedMessage([&] { db.execQuery("SELECT ?", {int64_t{1}, int64_t{2}}); }, &code);
    EXPECT_EQ(code, SQLITE_RANGE);
}

}  // namespace
