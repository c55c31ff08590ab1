// Where the remembered password ends up, with and without a secret store.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <map>

#include "SignInTestSupport.h"
#include "platform/SecretStore.h"
#include "signin/RememberedAccount.h"
#include "store/CameraDB.h"
#include "store/CppSQLite3DB.h"
#include "store/StoredPassword.h"

namespace {

class RememberedAccountTest : public ::testing::Test {
 protected:
  void SetUp() override { db_ = std::make_unique<CCameraDB>(Path()); }
  // Path() depends on folder_, which is built before SetUp runs, so every test starts from an
  // empty Camera.db in its own temporary folder.
  std::string Path() const { return folder_.filePath("Camera.db").toStdString(); }

  // The userPassword column exactly as the file holds it.
  std::string StoredColumn() {
    // A second, raw connection reads the column as stored, without the decoding that
    // ReadRememberedAccount applies.
    CppSQLite3DB raw;
    raw.open(Path().c_str());
    CppSQLite3Query row = raw.execQuery("SELECT userPassword FROM userInfo");
    // "<no row>" tells a missing row apart from a row whose column is empty or NULL, which both
    // give "".
    if (row.eof()) return "<no row>";
    const char* value = row.fieldValue(0);
    return value ? value : "";
  }

  // Declared before db_, so db_ is destroyed first and the database is closed before the temporary
  // folder is deleted.
  QTemporaryDir folder_;
  std::unique_ptr<CCameraDB> db_;
};

TEST_F(RememberedAccountTest, WithSecretStoreTheFileHoldsNoPassword) {
  MemorySecretStore secrets;
  SaveRememberedAccount(*db_, &secrets, "a@ravik.test", "pass-123", 1, 1);
  EXPECT_EQ(StoredColumn(), "");
  // The secret store keys the password by the account name.
  EXPECT_EQ(secrets.entries["a@ravik.test"], "pass-123");

  const RememberedAccount read = ReadRememberedAccount(*db_, &secrets);
  EXPECT_EQ(read.userName, "a@ravik.test");
  EXPECT_EQ(read.password, "pass-123");
  EXPECT_EQ(read.savePwdFlag, 1);
  EXPECT_EQ(read.autoLogin, 1);
}

TEST_F(RememberedAccountTest, WithoutSecretStoreThePasswordIsScrambledInTheFile) {
  // Covers both ways of having no usable store: no store at all, and one whose Write returns
  // false. Each pass saves over the same row.
  for (bool storeRefuses : {false, true}) {
    MemorySecretStore refusing;
    refusing.refuse = true;
    SecretStore* secrets = storeRefuses ? &refusing : nullptr;
    SaveRememberedAccount(*db_, secrets, "a@ravik.test", "pass-123", 1, 0);
    const std::string column = StoredColumn();
    EXPECT_NE(column, "pass-123");
    EXPECT_EQ(DecodeStoredPassword(column), "pass-123");
    const RememberedAccount read = ReadRememberedAccount(*db_, secrets);
    EXPECT_EQ(read.password, "pass-123");
    EXPECT_EQ(read.autoLogin, 0);
  }
}

// The store holds no entry for this account, so both reads, with and without a store, must take
// the password from the column.
TEST_F(RememberedAccountTest, AScrambledPasswordOfAnEarlierReleaseIsStillRead) {
  ASSERT_TRUE(db_->SaveUserInfo("old@ravik.test", "old-pass1", "", 1, 1));
  MemorySecretStore secrets;
  EXPECT_EQ(ReadRememberedAccount(*db_, &secrets).password, "old-pass1");
  EXPECT_EQ(ReadRememberedAccount(*db_, nullptr).password, "old-pass1");
}

TEST_F(RememberedAccountTest, RememberOffKeepsThePasswordNowhere) {
  MemorySecretStore secrets;
  SaveRememberedAccount(*db_, &secrets, "a@ravik.test", "pass-123", 1, 1);
  // Saving again with savePwdFlag 0 must remove the store entry the first save wrote.
  SaveRememberedAccount(*db_, &secrets, "a@ravik.test", "pass-123", 0, 0);
  EXPECT_EQ(StoredColumn(), "");
  EXPECT_TRUE(secrets.entries.empty());
  const RememberedAccount read = ReadRememberedAccount(*db_, &secrets);
  EXPECT_EQ(read.userName, "a@ravik.test");
  EXPECT_EQ(read.password, "");
  EXPECT_EQ(read.savePwdFlag, 0);

  SaveRememberedAccount(*db_, nullptr, "a@ravik.test", "pass-123", 0, 0);
  EXPECT_EQ(StoredColumn(), "");
}

// With an empty userInfo table, both flags default to 1 and both texts are empty.
TEST_F(RememberedAccountTest, WithoutARowFlagsAreSetAndTextsEmpty) {
  const RememberedAccount read = ReadRememberedAccount(*db_, nullptr);
  EXPECT_EQ(read.userName, "");
  EXPECT_EQ(read.password, "");
  EXPECT_EQ(read.savePwdFlag, 1);
  EXPECT_EQ(read.autoLogin, 1);
}

}  // namespace
