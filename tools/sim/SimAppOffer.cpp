/*
 * Applies JSON changes to a simulated update offer and its publication settings, and produces
 * installer bytes and a version document. ApplyAppChange checks every member against the route: a
 * world file may only describe the offer, while the control route may also alter what is
 * published. It writes both outputs only when the whole change succeeds. InstallerBytes reads or
 * generates the installer, InstallerFacts derives its name, digests, signature and size from those
 * bytes, and AppVersionDocument combines offer, facts and publication into JSON text, replacing,
 * omitting or truncating members as the publication asks.
 */
#include "SimAppOffer.h"

#include <algorithm>
#include <iterator>

#include "SimUpdateSigner.h"
#include "SimWorld.h"

namespace {

// Stores the reason only when the caller passed somewhere to put it, and always returns false, so
// callers can write return Fail(...).
bool Fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// An absent member leaves *out untouched and succeeds; only a present non-string value is an
// error.
bool TakeText(const Json::Value& change, const char* name, std::string* out, std::string* error) {
  if (!change.isMember(name)) return true;
  if (!change[name].isString()) return Fail(error, std::string("app \"") + name + "\" must be a string");
  *out = change[name].asString();
  return true;
}

// A digest member of a control body: text to publish instead of the truth,
// or null/false to leave the member out.
bool TakeDigest(const Json::Value& change, const char* name, std::optional<std::string>* text, bool* omit,
                std::string* error) {
  // An absent member means no change: neither the text nor the omit flag is touched.
  if (!change.isMember(name)) return true;
  const Json::Value& v = change[name];
  if (v.isString()) {
    *text = v.asString();
  } else if (v.isNull() || (v.isBool() && !v.asBool())) {
    *omit = true;
  } else {
    return Fail(error, std::string("app \"") + name + "\" must be text, null or false");
  }
  return true;
}

bool TakeFlag(const Json::Value& change, const char* name, bool* flag, std::string* error) {
  if (!change.isMember(name)) return true;
  if (!change[name].isBool()) return Fail(error, std::string("app \"") + name + "\" must be true or false");
  *flag = change[name].asBool();
  return true;
}

}  // namespace

// On any failure, returns false with the reason and leaves *offer and *publication unchanged. A
// null change succeeds without touching them.
bool ApplyAppChange(const Json::Value& change, const std::string& baseDir, bool forWorld, SimAppOffer* offer,
                    SimAppPublication* publication, std::string* error) {
  if (change.isNull()) return true;
  if (!change.isObject()) return Fail(error, "\"app\" must be an object");
  // A misspelt member would otherwise leave a test's offer silently unchanged.
  static const char* const kWorldMembers[] = {"newVersion", "updateContent", "installName", "installerFile",
                                              "installerSize", "sha256"};
  static const char* const kControlMembers[] = {"md5", "signature", "malformed", "remove", "reset"};
  for (const std::string& name : change.getMemberNames()) {
    bool known = std::find(std::begin(kWorldMembers), std::end(kWorldMembers), name) != std::end(kWorldMembers);
    bool control = std::find(std::begin(kControlMembers), std::end(kControlMembers), name) != std::end(kControlMembers);
    if (!known && !control) return Fail(error, "unknown app member \"" + name + "\"");
    // A world file describes an honest offer.
    if (control && forWorld) return Fail(error, "app \"" + name + "\" is for the control route");
  }
  // Changes go into copies, so a failure partway through leaves the caller's offer and publication
  // as they were.
  SimAppOffer next = *offer;
  SimAppPublication shown = *publication;
  if (!TakeText(change, "newVersion", &next.newVersion, error) ||
      !TakeText(change, "updateContent", &next.updateContent, error) ||
      !TakeText(change, "installName", &next.installName, error)) {
    return false;
  }
  // Checked on the merged offer, so the rule applies even when this change does not mention
  // installName.
  if (next.installName.empty() || next.installName.find('/') != std::string::npos) {
    return Fail(error, "app \"installName\" must be a file name without \"/\"");
  }
  // Both members set the installer source, installerFile as a real file and installerSize as
  // generated bytes, so giving both is refused.
  if (change.isMember("installerFile") && change.isMember("installerSize")) {
    return Fail(error, "app takes \"installerFile\" or \"installerSize\", not both");
  }
  if (change.isMember("installerFile")) {
    std::string path;
    if (!TakeText(change, "installerFile", &path, error)) return false;
    if (path.empty()) return Fail(error, "app \"installerFile\" is empty");
    // Relative paths are resolved against baseDir: baseDir "/w" with "pkg.deb" gives "/w/pkg.deb".
    // An absolute path, or any path when baseDir is empty, is kept as given.
    next.installerFile = path[0] == '/' || baseDir.empty() ? path : baseDir + "/" + path;
  }
  if (change.isMember("installerSize")) {
    const Json::Value& size = change["installerSize"];
    // Negative, fractional and non-numeric values fail isUInt64, and the cap holds a generated
    // installer to the same limit as a file that is read.
    if (!size.isUInt64() || size.asUInt64() > kMaxInstallerBytes) {
      return Fail(error, "app \"installerSize\" must be a byte count up to " + std::to_string(kMaxInstallerBytes));
    }
    next.installerSize = static_cast<size_t>(size.asUInt64());
    // Clearing the file makes InstallerBytes generate installerSize bytes instead of reading a
    // file.
    next.installerFile.clear();
  }
  // "sha256" is accepted on both routes with different meanings: in a world file it is a
  // true/false flag for publishing the real digest; on the control route it is a digest text, or
  // null/false to omit it.
  if (forWorld) {
    if (!TakeFlag(change, "sha256", &next.publishSha256, error)) return false;
  } else if (!TakeDigest(change, "md5", &shown.md5, &shown.omitMd5, error) ||
             !TakeDigest(change, "sha256", &shown.sha256, &shown.omitSha256, error) ||
             !TakeDigest(change, "signature", &shown.signature, &shown.omitSignature, error) ||
             !TakeFlag(change, "malformed", &shown.malformed, error) ||
             !TakeFlag(change, "remove", &shown.removed, error)) {
    return false;
  }
  *offer = std::move(next);
  *publication = std::move(shown);
  return true;
}

bool InstallerBytes(const SimAppOffer& offer, std::string* bytes, std::string* error) {
  // With no file, the bytes are generated from the installer name and installerSize.
  if (offer.installerFile.empty()) {
    *bytes = MakeInstallerBytes(InstallerFileName(offer), offer.installerSize);
    return true;
  }
  if (!ReadFileBytes(offer.installerFile, kMaxInstallerBytes, bytes)) {
    // The limit is shown in MiB by shifting out 20 bits.
    return Fail(error, "cannot read installer file " + offer.installerFile + " (missing, not a file or over " +
                           std::to_string(kMaxInstallerBytes >> 20) + " MiB)");
  }
  return true;
}

std::string InstallerFileName(const SimAppOffer& offer) { return offer.installName + ".deb"; }

// The digests, the signature and the size all come from one byte string, so they agree with each
// other.
SimInstallerFacts InstallerFacts(const SimAppOffer& offer, const std::string& bytes) {
  SimInstallerFacts facts;
  facts.name = InstallerFileName(offer);
  facts.md5 = Md5Hex(bytes);
  facts.sha256 = Sha256Hex(bytes);
  facts.signature = SignInstaller(bytes);
  facts.size = bytes.size();
  return facts;
}

std::string AppVersionDocument(const SimAppOffer& offer, const SimInstallerFacts& facts,
                               const SimAppPublication& publication) {
  Json::Value version(Json::objectValue);
  version["newVersion"] = offer.newVersion;
  // MD5 and Ed25519 are present unless omitted, carrying the publication's text when it is set and
  // the real value otherwise.
  if (!publication.omitMd5) version["MD5"] = publication.md5.value_or(facts.md5);
  // An explicit SHA256 text is published even when the offer does not publish the real digest.
  // Otherwise the real digest appears only if publishSha256 is set and SHA256 is not omitted.
  if (publication.sha256) {
    version["SHA256"] = *publication.sha256;
  } else if (offer.publishSha256 && !publication.omitSha256) {
    version["SHA256"] = facts.sha256;
  }
  if (!publication.omitSignature) version["Ed25519"] = publication.signature.value_or(facts.signature);
  version["updateContent"] = offer.updateContent;
  version["installName"] = offer.installName;
  Json::StreamWriterBuilder builder;
  builder["emitUTF8"] = true;
  std::string text = Json::writeString(builder, version);
  // Cut inside the first member's value: the start looks right, the whole is not JSON.
  if (publication.malformed) text.resize(text.find(':') + 3);
  return text;
}
