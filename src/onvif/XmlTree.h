#pragma once
// What a camera sends, read into a small tree within fixed bounds: the bytes,
// the element depth and the element count are limited before anything is
// kept, and a document type declaration is refused outright (no entities of
// the sender's making are ever expanded).  Names carry their namespace URI;
// callers match by URI, whatever prefix the sender chose.
//
// Pure; any thread.  A tree is immutable once read.
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace onvif {

struct XmlLimits {
  size_t maxBytes = 0;
  size_t maxDepth = 64;
  size_t maxElements = 0;
};

enum class XmlRefusal {
  kNone,
  kTooLarge,
  kTooDeep,
  kTooManyElements,
  kDocumentType,
  kMalformed,
};

struct XmlAttribute {
  std::string ns;
  std::string name;
  std::string value;
};

struct QualifiedName {
  std::string ns;
  std::string name;
  bool operator==(const QualifiedName&) const = default;
};

struct XmlElement {
  std::string ns;
  std::string name;
  std::string text;  // the element's own character data, surrounding white space removed
  std::vector<XmlAttribute> attributes;
  // Prefix and URI of each namespace declared on this element ("" for the default).
  std::vector<std::pair<std::string, std::string>> declarations;
  int parent = -1;
  std::vector<int> children;
};

class XmlTree {
 public:
  // Reads `bytes`; on a refusal the tree is left empty.
  XmlRefusal Read(std::string_view bytes, const XmlLimits& limits);

  // The document element; only after a successful Read.
  const XmlElement& Root() const { return elements_.front(); }

  // The first child of `parent` with that namespace and local name, or null.
  const XmlElement* Child(const XmlElement& parent, std::string_view ns, std::string_view name) const;
  // The first element child in any namespace, or null.
  const XmlElement* FirstChild(const XmlElement& parent) const;
  std::vector<const XmlElement*> Children(const XmlElement& parent, std::string_view ns, std::string_view name) const;
  // Text of the element at the end of a path of children all in one
  // namespace, or "" when any step is missing.
  std::string PathText(const XmlElement& from, std::string_view ns, std::initializer_list<std::string_view> path) const;

  // A prefixed name written as text ("ter:NotAuthorized"), with its prefix
  // resolved by the declarations in scope at `at`; nullopt when the prefix is
  // not declared there.  An unprefixed name takes the default namespace.
  std::optional<QualifiedName> ResolveQName(const XmlElement& at, std::string_view text) const;

 private:
  std::vector<XmlElement> elements_;
};

// The value of the attribute without namespace called `name`, or "".
std::string AttributeValue(const XmlElement& element, std::string_view name);
// The attribute in namespace `ns` called `name`, or "".
std::string AttributeValue(const XmlElement& element, std::string_view ns, std::string_view name);

// The white-space separated items of a list value (types, addresses, scopes).
std::vector<std::string> SplitList(std::string_view text);

}  // namespace onvif
