/*
 * Parses a byte buffer with QXmlStreamReader into a flat vector of elements linked by parent and
 * child indexes. Size, depth and count limits are enforced during that single pass, and any
 * refusal discards everything read so far. The query methods walk those index links: Child,
 * FirstChild and Children look one level down, PathText chains Child calls, and ResolveQName
 * climbs parent links to find a namespace declaration. AttributeValue and SplitList work on one
 * element's values and need no tree.
 */
#include "onvif/XmlTree.h"

#include <QByteArray>
#include <QXmlStreamReader>

namespace onvif {
namespace {

// These are the four characters XML counts as white space; other spaces and control characters are
// left in place.
bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Trims both ends without copying, so the result views the caller's text.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsXmlSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsXmlSpace(text.back())) text.remove_suffix(1);
  return text;
}

std::string Utf8(QStringView text) { return text.toUtf8().toStdString(); }

}  // namespace

XmlRefusal XmlTree::Read(std::string_view bytes, const XmlLimits& limits) {
  // Cleared first so a second Read on the same tree never mixes old elements with new ones, even
  // when this read is refused.
  elements_.clear();
  // The byte limit is checked before any parsing work is done.
  if (bytes.size() > limits.maxBytes) return XmlRefusal::kTooLarge;
  // fromRawData does not copy, so `bytes` must outlive the reader; both live only within this
  // call.
  const QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QXmlStreamReader reader(data);
  // Holds the indexes of the elements still open, innermost last; its size is the current depth.
  std::vector<int> open;
  XmlRefusal refusal = XmlRefusal::kNone;
  while (refusal == XmlRefusal::kNone && !reader.atEnd()) {
    switch (reader.readNext()) {
      case QXmlStreamReader::StartElement: {
        // With maxDepth 64, the 65th nested level is refused, counting the root as level 1.
        if (open.size() >= limits.maxDepth) {
          refusal = XmlRefusal::kTooDeep;
          break;
        }
        // maxElements defaults to 0 in XmlLimits, so a caller that leaves it unset has every
        // document refused at its first element.
        if (elements_.size() >= limits.maxElements) {
          refusal = XmlRefusal::kTooManyElements;
          break;
        }
        XmlElement element;
        element.ns = Utf8(reader.namespaceUri());
        element.name = Utf8(reader.name());
        for (const QXmlStreamAttribute& attribute : reader.attributes()) {
          element.attributes.push_back(
              {Utf8(attribute.namespaceUri()), Utf8(attribute.name()), Utf8(attribute.value())});
        }
        for (const QXmlStreamNamespaceDeclaration& declaration : reader.namespaceDeclarations()) {
          element.declarations.emplace_back(Utf8(declaration.prefix()), Utf8(declaration.namespaceUri()));
        }
        // The index is taken before push_back, so the parent's children list and the open stack
        // both name this element's future slot.
        const int index = static_cast<int>(elements_.size());
        if (!open.empty()) {
          element.parent = open.back();
          // Children are recorded by index rather than pointer because later push_backs can
          // reallocate elements_.
          elements_[open.back()].children.push_back(index);
        }
        elements_.push_back(std::move(element));
        open.push_back(index);
        break;
      }
      case QXmlStreamReader::EndElement: {
        // Text from several Characters chunks, including chunks on both sides of child elements,
        // is trimmed only when the element closes; " a <b/> c " becomes "a  c".
        XmlElement& element = elements_[open.back()];
        element.text = std::string(Trimmed(element.text));
        open.pop_back();
        break;
      }
      case QXmlStreamReader::Characters:
        // Character data outside any element is ignored.
        if (!open.empty()) elements_[open.back()].text += Utf8(reader.text());
        break;
      // Any DOCTYPE ends the read at once, before any entity declaration could take effect.
      case QXmlStreamReader::DTD:
        refusal = XmlRefusal::kDocumentType;
        break;
      case QXmlStreamReader::EntityReference:
        // Only reachable through declared entities, which need a DTD.
        refusal = XmlRefusal::kMalformed;
        break;
      default:
        break;
    }
  }
  // Stream errors such as truncated input, and input with no element at all, both count as
  // malformed.
  if (refusal == XmlRefusal::kNone && (reader.hasError() || elements_.empty())) refusal = XmlRefusal::kMalformed;
  if (refusal != XmlRefusal::kNone) elements_.clear();
  return refusal;
}

// Scans direct children only, and the first match in document order wins.
const XmlElement* XmlTree::Child(const XmlElement& parent, std::string_view ns, std::string_view name) const {
  for (int index : parent.children) {
    const XmlElement& child = elements_[index];
    if (child.ns == ns && child.name == name) return &child;
  }
  return nullptr;
}

const XmlElement* XmlTree::FirstChild(const XmlElement& parent) const {
  return parent.children.empty() ? nullptr : &elements_[parent.children.front()];
}

std::vector<const XmlElement*> XmlTree::Children(const XmlElement& parent, std::string_view ns,
                                                 std::string_view name) const {
  std::vector<const XmlElement*> found;
  for (int index : parent.children) {
    const XmlElement& child = elements_[index];
    if (child.ns == ns && child.name == name) found.push_back(&child);
  }
  return found;
}

// Each step searches only the children of the previous match: path {"A","B"} finds from/A/B, and
// an empty path returns the text of `from` itself.
std::string XmlTree::PathText(const XmlElement& from, std::string_view ns,
                              std::initializer_list<std::string_view> path) const {
  const XmlElement* at = &from;
  for (std::string_view step : path) {
    at = Child(*at, ns, step);
    if (!at) return {};
  }
  return at->text;
}

std::optional<QualifiedName> XmlTree::ResolveQName(const XmlElement& at, std::string_view text) const {
  text = Trimmed(text);
  std::string_view prefix;
  std::string_view local = text;
  if (const size_t colon = text.find(':'); colon != std::string_view::npos) {
    prefix = text.substr(0, colon);
    local = text.substr(colon + 1);
  }
  // A name with an empty local part or a second colon is refused: "a:" and "a:b:c" both give
  // nullopt.
  if (local.empty() || local.find(':') != std::string_view::npos) return std::nullopt;
  // Walks from `at` up through its ancestors, so the nearest declaration of the prefix wins, as
  // XML scoping requires.
  for (const XmlElement* element = &at; element;
       element = element->parent >= 0 ? &elements_[element->parent] : nullptr) {
    for (const auto& [declaredPrefix, uri] : element->declarations) {
      if (declaredPrefix == prefix) return QualifiedName{uri, std::string(local)};
    }
  }
  // An unprefixed name with no default namespace declared at or above `at` gets an empty
  // namespace.
  if (prefix.empty()) return QualifiedName{"", std::string(local)};
  return std::nullopt;
}

std::string AttributeValue(const XmlElement& element, std::string_view name) {
  return AttributeValue(element, "", name);
}

std::string AttributeValue(const XmlElement& element, std::string_view ns, std::string_view name) {
  for (const XmlAttribute& attribute : element.attributes) {
    if (attribute.ns == ns && attribute.name == name) return attribute.value;
  }
  return {};
}

// "  a\tb\n " gives {"a","b"}, and empty or all-space text gives an empty list.
std::vector<std::string> SplitList(std::string_view text) {
  std::vector<std::string> items;
  size_t at = 0;
  while (at < text.size()) {
    while (at < text.size() && IsXmlSpace(text[at])) ++at;
    size_t end = at;
    while (end < text.size() && !IsXmlSpace(text[end])) ++end;
    if (end > at) items.emplace_back(text.substr(at, end - at));
    at = end;
  }
  return items;
}

}  // namespace onvif
