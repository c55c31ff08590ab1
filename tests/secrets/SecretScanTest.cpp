// Runs after every other test of the suite and reads what they left behind:
// each test program's home holds the log files, crash dumps and Camera.db
// its run produced.  The passwords of the accounts and cameras of every world
// the simulator was started with must not be in any of them, in clear, URL-
// encoded or in base64.  Camera.db's scrambled form (used where no secret
// store runs) is decoded and reported as the fallback it is, not as a leak.
#include <gtest/gtest.h>
#include <json/json.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "store/StoredPassword.h"

namespace fs = std::filesystem;

namespace {

// Short passwords would match ordinary text by chance.
constexpr size_t kShortestSecret = 6;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string UrlEncoded(const std::string& text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string Base64(const std::string& text) {
  static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  for (; i + 2 < text.size(); i += 3) {
    const unsigned v = (unsigned char)text[i] << 16 | (unsigned char)text[i + 1] << 8 | (unsigned char)text[i + 2];
    for (int s : {18, 12, 6, 0}) out += table[(v >> s) & 63];
  }
  // A partial last group is left out: its characters depend on what follows
  // the secret in the file, and the full groups already identify it.
  return out;
}

// Every password of every world file below root.
std::set<std::string> SecretsOfWorlds(const fs::path& root) {
  std::set<std::string> secrets;
  for (const auto& entry : fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
    Json::Value world;
    std::string errors;
    std::istringstream in(ReadFile(entry.path()));
    if (!Json::parseFromStream(Json::CharReaderBuilder(), in, &world, &errors) || !world.isObject()) continue;
    for (const Json::Value& account : world["accounts"]) {
      if (account["password"].isString()) secrets.insert(account["password"].asString());
      for (const Json::Value& camera : account["cameras"])
        if (camera["devicePass"].isString()) secrets.insert(camera["devicePass"].asString());
    }
  }
  for (auto it = secrets.begin(); it != secrets.end();) it = it->size() < kShortestSecret ? secrets.erase(it) : ++it;
  return secrets;
}

bool IsEvidence(const fs::path& path) {
  const std::string name = path.filename().string();
  if (name.rfind("Camera.db", 0) == 0) return true;  // with -wal and -journal
  if (path.extension() == ".dmp") return true;
  for (const fs::path& part : path)
    if (part == "Log") return true;
  return false;
}

// Text values of every table of a Camera.db that decode as a scrambled password.
std::vector<std::string> ScrambledValues(const fs::path& db) {
  std::vector<std::string> values;
  sqlite3* handle = nullptr;
  if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(handle);
    return values;
  }
  std::vector<std::string> tables;
  sqlite3_exec(handle, "SELECT name FROM sqlite_master WHERE type='table'",
               [](void* out, int, char** row, char**) {
                 static_cast<std::vector<std::string>*>(out)->push_back(row[0]);
                 return 0;
               },
               &tables, nullptr);
  for (const std::string& table : tables) {
    const std::string query = "SELECT * FROM \"" + table + "\"";
    sqlite3_exec(handle, query.c_str(),
                 [](void* out, int columns, char** row, char**) {
                   for (int i = 0; i < columns; ++i)
                     if (row[i] && row[i][0] == '#') static_cast<std::vector<std::string>*>(out)->push_back(row[i]);
                   return 0;
                 },
                 &values, nullptr);
  }
  sqlite3_close(handle);
  return values;
}

TEST(SecretScan, NoPasswordOfTheSuiteIsInItsLogsDumpsOrDatabases) {
  const fs::path homes = RAVIK_TEST_HOMES;
  ASSERT_TRUE(fs::is_directory(homes)) << homes;
  const std::set<std::string> secrets = SecretsOfWorlds(homes);
  ASSERT_FALSE(secrets.empty()) << "no world of the suite was found under " << homes;
  int files = 0;
  int fallbacks = 0;
  for (const auto& entry : fs::recursive_directory_iterator(homes, fs::directory_options::skip_permission_denied)) {
    if (!entry.is_regular_file() || !IsEvidence(entry.path())) continue;
    ++files;
    const std::string bytes = ReadFile(entry.path());
    for (const std::string& secret : secrets) {
      for (const auto& [form, text] : {std::pair{"in clear", secret}, std::pair{"URL-encoded", UrlEncoded(secret)},
                                       std::pair{"in base64", Base64(secret)}}) {
        EXPECT_EQ(bytes.find(text), std::string::npos)
            << "a password of the suite is " << form << " in " << entry.path();
      }
    }
    if (entry.path().filename() == "Camera.db") {
      for (const std::string& stored : ScrambledValues(entry.path())) {
        if (secrets.count(DecodeStoredPassword(stored))) {
          ++fallbacks;
          std::cout << "scrambled fallback: " << entry.path() << "\n";
        }
      }
    }
  }
  std::cout << secrets.size() << " passwords looked for in " << files << " files; " << fallbacks
            << " scrambled fallback(s) where no secret store ran\n";
}

}  // namespace
