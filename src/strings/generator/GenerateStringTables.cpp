// Build-time generator: reads the four text tables (id<TAB>text per line),
// checks them against each other and writes a C++ file that holds them as
// sorted arrays.  Any fault stops the build with file:line messages, so a
// missing or broken text can never reach the screen as a blank.  Given the
// names file too, it checks that every English id has one name of its own and
// writes the header of named ids (TextId::k<Name>) the code uses.
//
// Usage: ravik_strings_gen <out.cpp> <zh.tsv> <en.tsv> <he.tsv> <pl.tsv>
//                          [<names.tsv> <TextIds.h>]
//
// Table format: UTF-8; blank lines and lines starting with '#' are ignored;
// otherwise "<decimal id>\t<text>".  In the text, \n \t \r and \\ stand for
// line feed, tab, carriage return and backslash; any other backslash is an error.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "strings/FormatSpecifiers.h"

namespace {

struct Table {
  std::string code;   // "zh", ...
  std::string path;
  std::string arrayName;
  std::string enumName;
  std::map<int, std::string> texts;
  std::map<int, int> lineOf;
};

int g_errors = 0;

void Fail(const std::string& where, const std::string& message) {
  std::cerr << where << ": error: " << message << "\n";
  ++g_errors;
}

bool Unescape(const std::string& raw, std::string& out, std::string& problem) {
  out.clear();
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\\') {
      out.push_back(raw[i]);
      continue;
    }
    if (i + 1 >= raw.size()) {
      problem = "backslash at end of text";
      return false;
    }
    switch (raw[++i]) {
      case 'n': out.push_back('\n'); break;
      case 't': out.push_back('\t'); break;
      case 'r': out.push_back('\r'); break;
      case '\\': out.push_back('\\'); break;
      default: problem = std::string("unknown escape \\") + raw[i]; return false;
    }
  }
  return true;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    int follow = 0;
    unsigned char low = 0x80;  // allowed range of the first continuation byte
    unsigned char high = 0xBF;
    if (lead < 0x80) {
      follow = 0;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      follow = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      follow = 2;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      follow = 3;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (i + follow >= text.size()) return false;
    for (int k = 1; k <= follow; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      const bool fits = k == 1 ? (next >= low && next <= high) : (next & 0xC0) == 0x80;
      if (!fits) return false;
    }
    i += follow + 1;
  }
  return true;
}

// Calls onLine(where, lineNumber, line) for each line that is neither blank
// nor a comment, without its line end.
template <class OnLine>
void ForEachLine(const std::string& path, OnLine onLine) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    Fail(path, "cannot open");
    return;
  }
  std::string line;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    onLine(path + ":" + std::to_string(lineNumber), lineNumber, line);
  }
}

void ReadTable(Table& table) {
  ForEachLine(table.path, [&](const std::string& where, int lineNumber, const std::string& line) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string::npos || tab == 0) {
      Fail(where, "expected <id><TAB><text>");
      return;
    }
    const std::string idText = line.substr(0, tab);
    if (idText.find_first_not_of("0123456789") != std::string::npos || idText.size() > 9) {
      Fail(where, "id is not a decimal number: " + idText);
      return;
    }
    const int id = std::stoi(idText);
    std::string text;
    std::string problem;
    if (!Unescape(line.substr(tab + 1), text, problem)) {
      Fail(where, problem);
      return;
    }
    if (text.empty()) Fail(where, "empty text for id " + idText);
    if (!IsValidUtf8(text)) Fail(where, "text of id " + idText + " is not valid UTF-8");
    if (table.texts.count(id) != 0) {
      Fail(where, "id " + idText + " already defined on line " + std::to_string(table.lineOf[id]));
      return;
    }
    table.texts[id] = text;
    table.lineOf[id] = lineNumber;
  });
}

std::string JoinSpecifiers(const std::vector<std::string>& specifiers) {
  std::string joined;
  for (const std::string& s : specifiers) joined += (joined.empty() ? "" : " ") + s;
  return joined.empty() ? "(none)" : joined;
}

// English is the reference: every other table must hold exactly its ids with
// the same printf conversions in the same order.
void CompareWithReference(const Table& reference, const Table& table) {
  for (const auto& [id, text] : reference.texts) {
    const auto other = table.texts.find(id);
    if (other == table.texts.end()) {
      Fail(table.path, "id " + std::to_string(id) + " is missing (present in " + reference.path + ")");
      continue;
    }
    const auto expected = ExtractFormatSpecifiers(text);
    const auto actual = ExtractFormatSpecifiers(other->second);
    if (expected != actual) {
      Fail(table.path + ":" + std::to_string(table.lineOf.at(id)),
           "id " + std::to_string(id) + " has conversions " + JoinSpecifiers(actual) + ", " +
               reference.code + " has " + JoinSpecifiers(expected));
    }
  }
  for (const auto& [id, text] : table.texts) {
    if (reference.texts.count(id) == 0) {
      Fail(table.path + ":" + std::to_string(table.lineOf.at(id)),
           "id " + std::to_string(id) + " is not in " + reference.path);
    }
  }
}

// Every byte outside printable ASCII becomes a three-digit octal escape;
// octal escapes end after three digits, so a following digit cannot join them.
std::string CppLiteral(const std::string& text) {
  std::string out = "\"";
  for (const char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c >= 0x20 && c < 0x7F && c != '?') {  // '?' avoids trigraph surprises
      out += ch;
    } else {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\%03o", c);
      out += buffer;
    }
  }
  return out + "\"";
}

struct Names {
  std::string path;
  std::map<int, std::string> nameOf;
  std::map<int, int> lineOf;
};

bool IsName(const std::string& name) {
  if (name.empty() || name[0] < 'A' || name[0] > 'Z') return false;
  for (const char c : name) {
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// "<id><TAB><Name>" per line; the ids must be exactly those of the reference.
void ReadNames(Names& names, const Table& reference) {
  std::map<std::string, int> idOfName;
  ForEachLine(names.path, [&](const std::string& where, int lineNumber, const std::string& line) {
    const std::size_t tab = line.find('\t');
    const std::string idText = line.substr(0, tab);
    if (tab == std::string::npos || idText.empty() ||
        idText.find_first_not_of("0123456789") != std::string::npos || idText.size() > 9) {
      Fail(where, "expected <id><TAB><Name>");
      return;
    }
    const int id = std::stoi(idText);
    const std::string name = line.substr(tab + 1);
    if (!IsName(name)) {
      Fail(where, "name of id " + idText + " is not a capitalised identifier: " + name);
      return;
    }
    if (names.nameOf.count(id) != 0) {
      Fail(where, "id " + idText + " already named on line " + std::to_string(names.lineOf[id]));
      return;
    }
    if (idOfName.count(name) != 0) {
      Fail(where, "name " + name + " already names id " + std::to_string(idOfName[name]));
      return;
    }
    if (reference.texts.count(id) == 0) Fail(where, "id " + idText + " is not in " + reference.path);
    names.nameOf[id] = name;
    names.lineOf[id] = lineNumber;
    idOfName[name] = id;
  });
  for (const auto& [id, text] : reference.texts) {
    if (names.nameOf.count(id) == 0)
      Fail(names.path, "id " + std::to_string(id) + " of " + reference.path + " has no name");
  }
}

// The English text as a one-line comment, cut to keep the header readable.
std::string CommentText(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const bool continuation = (static_cast<unsigned char>(c) & 0xC0) == 0x80;
    if (out.size() >= 60 && !continuation) return out + "...";  // never inside a character
    if (c == '\n') out += "\\n";
    else if (c == '\t' || c == '\r') out += ' ';
    else out += c;
  }
  return out;
}

std::string GenerateIds(const Names& names, const Table& english) {
  std::ostringstream out;
  out << "#pragma once\n"
      << "// Generated at build time from resources/strings/names.tsv; edit that file instead.\n"
      << "// The ids of the texts in resources/strings/*.tsv, by name: LoadText(TextId::kOk).\n"
      << "//\n// Threads: constants; any thread.\n\nnamespace TextId {\n\n";
  for (const auto& [id, name] : names.nameOf) {
    out << "constexpr int k" << name << " = " << id << ";  // \"" << CommentText(english.texts.at(id))
        << "\"\n";
  }
  out << "\n}  // namespace TextId\n";
  return out.str();
}

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) {
    std::cerr << path << ": error: cannot write\n";
    return false;
  }
  return true;
}

std::string Generate(const std::vector<Table>& tables) {
  std::ostringstream out;
  out << "// Generated at build time from resources/strings/*.tsv; edit those files instead.\n"
      << "#include <iterator>\n\n#include \"strings/StringData.h\"\n\nnamespace {\n\n";
  for (const Table& table : tables) {
    out << "const StringEntry " << table.arrayName << "[] = {\n";
    for (const auto& [id, text] : table.texts) {
      out << "    {" << id << ", " << CppLiteral(text) << "},\n";
    }
    out << "};\n\n";
  }
  out << "}  // namespace\n\nStringTableView GetStringTableView(UiLanguage language) {\n"
      << "  switch (language) {\n";
  for (const Table& table : tables) {
    out << "    case UiLanguage::" << table.enumName << ": return {" << table.arrayName << ", std::size("
        << table.arrayName << ")};\n";
  }
  out << "  }\n  return {kEnglish, std::size(kEnglish)};\n}\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6 && argc != 8) {
    std::cerr << "usage: " << argv[0]
              << " <out.cpp> <zh.tsv> <en.tsv> <he.tsv> <pl.tsv> [<names.tsv> <TextIds.h>]\n";
    return 2;
  }
  std::vector<Table> tables = {
      {"zh", argv[2], "kChinese", "Chinese", {}, {}},
      {"en", argv[3], "kEnglish", "English", {}, {}},
      {"he", argv[4], "kHebrew", "Hebrew", {}, {}},
      {"pl", argv[5], "kPolish", "Polish", {}, {}},
  };
  for (Table& table : tables) ReadTable(table);
  const Table& english = tables[1];
  if (g_errors == 0 && english.texts.empty()) Fail(english.path, "no texts");
  for (const Table& table : tables) {
    if (&table != &english) CompareWithReference(english, table);
  }
  Names names{argc == 8 ? argv[6] : "", {}, {}};
  if (argc == 8) ReadNames(names, english);
  if (g_errors != 0) {
    std::cerr << g_errors << " error(s) in the string tables; nothing generated\n";
    return 1;
  }
  if (!WriteFile(argv[1], Generate(tables))) return 1;
  if (argc == 8 && !WriteFile(argv[7], GenerateIds(names, english))) return 1;
  return 0;
}
