#pragma once
// The application's version document on the update service and what it
// offers: a newer program is one whose four-part version packs to more than
// the running program's.
//
// Threads: CheckAppUpdate blocks on the network; any thread but the
// user-interface thread.  ReadAppVersionDocument and PackAppVersionText from
// any thread.
#include <string>

#include "util/Versions.h"

class CameraServerTool;

// What a newer version document offers.
struct AppUpdateOffer {
  std::string installName;  // installer file name without its extension
  std::string digest;       // MD5 of the installer, hexadecimal, either case
  std::string sha256;       // SHA-256 of the installer when published (either case), else empty
  std::string signature;    // "Ed25519" (cloud/UpdateSignature.h) when published, else empty
  std::string content;      // the changes, for the user; may be empty
};

// Results of CheckAppUpdate.
enum AppUpdateResult { kAppUpdateUnknown = -1, kAppUpdateCurrent = 0, kAppUpdateOffered = 1 };

extern const char kAppVersionPath[];

// Packs "p0.p1.p2.p3" as ((p0 * 256 + p1) * 256 + p2) * 256 + p3, wrapping in
// 32 bits; each part counts its leading digits (none: 0).  False, packed
// untouched, unless there are exactly four dot-separated parts.
bool PackAppVersionText(const std::string& text, int& packed);

// The document's text against the running program's version: offer is set
// only when a newer version is offered.  A document that is not a JSON
// object, or lacks a non-empty "newVersion", "MD5" or "installName" string,
// or whose version has not four parts, gives kAppUpdateUnknown.  So does an
// installName that is not a plain file name (IsPlainInstallName), since it
// becomes a path and a URL, and a "SHA256" or "Ed25519" that is present but
// no text.  A program version without four parts counts as 0.0.0.0.
int ReadAppVersionDocument(const std::string& text, const std::string& programVersion, AppUpdateOffer& offer);

// Letters, digits and "._-+~", not starting with "." or "-", at most 128
// characters: a name that stays inside the install folder and needs no
// escaping in a URL or on a command line.
bool IsPlainInstallName(const std::string& name);

// Fetches the document with tool (null: kAppUpdateUnknown) and reads it.
int CheckAppUpdate(CameraServerTool* tool, AppUpdateOffer& offer,
                   const std::string& programVersion = GetFileVersionText());
