// Runs the build-time table checker on small tables, because its refusals are
// what keeps a missing or broken text from ever reaching the screen.
#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Tables in the generator's argument order: zh, en, he, pl.
using Tables = std::array<std::string, 4>;

// Three ids appear in every table, with id 2 carrying %s then %d everywhere. The Chinese table's
// full-width colon is plain text, not a conversion. Id 3 holds an escaped line feed, and the
// Polish ids are out of order. Each broken case replaces exactly one of these tables.
const Tables kGoodTables = {
    "1\t确定\n2\t%s：%d\n3\t第一行\\n第二行\n",
    "# comment lines and blank lines are skipped\n\n1\tOK\n2\t%s: %d\n3\tline one\\nline two\n",
    "1\tאישור\n2\t%s: %d\n3\tשורה\\nשורה\n",
    "3\tpierwsza\\ndruga\n1\tOK\n2\t%s: %d\n",  // order in the file does not matter
};

// Names each of ids 1..3 once with a capitalised identifier. Each RefusesBrokenNames case is a
// variant of this file.
const char kGoodNames[] = "# names\n1\tOk\n2\tLabelAndNumber\n3\tTwoLines\n";

struct RunResult {
  int exitCode;
  std::string output;
  std::string generated;
  std::string ids;  // the header of named ids, when names were given
};

class TableGeneratorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name combines the test name and process id under gtest's temp directory.
    // remove_all first clears whatever an earlier run with the same name left.
    folder = fs::path(::testing::TempDir()) /
             ("strings-gen-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
              "-" + std::to_string(::getpid()));  // another test run may be using the same name
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  static std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // idNames: the names file's content, or nullptr to run without one.
  RunResult Run(const Tables& tables, const char* idNames = nullptr) {
    const char* names[] = {"zh.tsv", "en.tsv", "he.tsv", "pl.tsv"};
    // Arguments go in this order: output file, then the zh, en, he and pl tables, then optionally
    // the names file and header path. Each path is single-quoted so the shell that popen starts
    // keeps it as one argument.
    std::string command = std::string(RAVIK_STRINGS_GEN) + " '" + (folder / "out.cpp").string() + "'";
    for (std::size_t i = 0; i < tables.size(); ++i) {
      std::ofstream(folder / names[i], std::ios::binary) << tables[i];
      command += " '" + (folder / names[i]).string() + "'";
    }
    if (idNames) {
      std::ofstream(folder / "names.tsv", std::ios::binary) << idNames;
      command += " '" + (folder / "names.tsv").string() + "' '" + (folder / "TextIds.h").string() + "'";
    }
    // Standard error is merged into the pipe, so the generator's messages are in output for the
    // message checks.
    command += " 2>&1";
    // exitCode stays -1 when popen fails or the generator did not exit normally.
    RunResult result{-1, "", "", ""};
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) result.output += buffer;
    const int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // Both files are read even after a refusal. A file that was not written reads as an empty
    // string.
    result.generated = ReadAll(folder / "out.cpp");
    result.ids = ReadAll(folder / "TextIds.h");
    return result;
  }

  fs::path folder;
};

TEST_F(TableGeneratorTest, AcceptsConsistentTables) {
  const RunResult result = Run(kGoodTables);
  ASSERT_EQ(result.exitCode, 0) << result.output;
  // Non-ASCII bytes and the line feed are written as escapes, so the
  // generated file is plain ASCII whatever the compiler's source charset.
  EXPECT_NE(result.generated.find("{3, \"line one\\012line two\"}"), std::string::npos) << result.generated;
  // The Chinese text of id 1 must appear as octal escapes of its UTF-8 bytes, not as raw bytes.
  EXPECT_NE(result.generated.find("{1, \"\\347\\241\\256\\345\\256\\232\"}"), std::string::npos);
  // Each byte of the generated file must be below 0x80.
  for (char c : result.generated) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
}

struct BrokenCase {
  const char* name;
  int table;  // index into Tables
  const char* content;
  const char* message;
};

TEST_F(TableGeneratorTest, RefusesBrokenTables) {
  // Each case puts one faulty table in place of a good one; the message is matched as a substring
  // of the output. Index 1 is the English reference, so "empty reference" checks that a table with
  // only a comment is refused. "Invalid UTF-8" uses a lone lead byte. "Dropped conversion" reports
  // the translation's specifiers against the reference.
  const BrokenCase cases[] = {
      {"missing id", 3, "1\tOK\n2\t%s: %d\n", "id 3 is missing"},
      {"extra id", 2, "1\tא\n2\t%s: %d\n3\tב\n4\tג\n", "id 4 is not in"},
      {"empty text", 0, "1\t\n2\t%s：%d\n3\tx\n", "empty text for id 1"},
      {"no tab", 3, "1 OK\n2\t%s: %d\n3\tx\n", "expected <id><TAB><text>"},
      {"bad id", 3, "1\tOK\n2\t%s: %d\nthree\tx\n", "not a decimal number"},
      {"duplicate id", 3, "1\tOK\n1\tTak\n2\t%s: %d\n3\tx\n", "already defined on line 1"},
      {"swapped conversions", 2, "1\tא\n2\t%d: %s\n3\tב\n", "id 2 has conversions %d %s"},
      {"dropped conversion", 0, "1\t确定\n2\t%s\n3\tx\n", "id 2 has conversions %s"},
      {"unknown escape", 3, "1\tOK\n2\t%s: %d\n3\ta\\qb\n", "unknown escape"},
      {"invalid UTF-8", 2, "1\t\xD7\n2\t%s: %d\n3\tx\n", "not valid UTF-8"},
      {"empty reference", 1, "# nothing\n", "no texts"},
  };
  for (const BrokenCase& c : cases) {
    SCOPED_TRACE(c.name);
    Tables tables = kGoodTables;
    tables[c.table] = c.content;
    // Removed before each run, so the check after the run proves this run wrote nothing rather
    // than seeing an older file.
    fs::remove(folder / "out.cpp");
    const RunResult result = Run(tables);
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
    // A refused table must leave no output file at all, not even a partial one.
    EXPECT_FALSE(fs::exists(folder / "out.cpp"));
  }
}

TEST_F(TableGeneratorTest, WritesTheNamedIds) {
  const RunResult result = Run(kGoodTables, kGoodNames);
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_NE(result.ids.find("namespace TextId {"), std::string::npos) << result.ids;
  // The constant's name is k plus the names file entry, and its comment quotes the English text.
  EXPECT_NE(result.ids.find("constexpr int kOk = 1;  // \"OK\"\n"), std::string::npos) << result.ids;
  // A line feed in the text stays on the comment's one line.
  EXPECT_NE(result.ids.find("constexpr int kTwoLines = 3;  // \"line one\\nline two\"\n"), std::string::npos)
      << result.ids;
}

TEST_F(TableGeneratorTest, RefusesBrokenNames) {
  const struct {
    const char* name;
    const char* names;
    const char* message;
  } cases[] = {
      {"id without a name", "1\tOk\n2\tLabelAndNumber\n", "id 3 of"},
      {"name for no text", "1\tOk\n2\tLabelAndNumber\n3\tTwoLines\n4\tExtra\n", "id 4 is not in"},
      {"one name for two ids", "1\tOk\n2\tOk\n3\tTwoLines\n", "name Ok already names id 1"},
      {"two names for one id", "1\tOk\n1\tAccept\n2\tLabelAndNumber\n3\tTwoLines\n", "id 1 already named"},
      {"not an identifier", "1\tOk\n2\tlabel-and-number\n3\tTwoLines\n", "not a capitalised identifier"},
      {"no tab", "1 Ok\n2\tLabelAndNumber\n3\tTwoLines\n", "expected <id><TAB><Name>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(folder / "out.cpp");
    // Both outputs are removed first because a broken names file must stop both files, not only
    // the header.
    fs::remove(folder / "TextIds.h");
    const RunResult result = Run(kGoodTables, c.names);
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
    EXPECT_FALSE(fs::exists(folder / "TextIds.h"));
    EXPECT_FALSE(fs::exists(folder / "out.cpp"));
  }
}

}  // namespace
