/*
 * Decides whether a downloaded installer is the published one: InstallerMatches compares the MD5
 * digest and, if one is published, the SHA-256 digest, and InstallerRefusal then asks for a
 * signature verdict and turns any failure into a log reason.
 */
#include "update/InstallerDigest.h"

#include <QCryptographicHash>
#include <QFile>

#include "cloud/MD5.h"

namespace {

// Case is ignored, so "ab12" matches "AB12".
bool SameHex(const std::string& computed, const std::string& published) {
  return QByteArray::fromStdString(computed).toUpper() == QByteArray::fromStdString(published).toUpper();
}

bool Sha256Of(const std::string& path, std::string& hex) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) return false;
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!hash.addData(&file)) return false;
  hex = hash.result().toHex().toStdString();
  return true;
}

}  // namespace

bool InstallerMatches(const std::string& path, const std::string& md5, const std::string& sha256) {
  std::string computed;
  // An empty published MD5 always refuses.
  if (md5.empty() || !CMD5().FileDigest(path, computed) || !SameHex(computed, md5)) return false;
  if (sha256.empty()) return true;
  return Sha256Of(path, computed) && SameHex(computed, sha256);
}

std::string InstallerRefusal(const std::string& path, const PublishedInstaller& published, const UpdateKeys& keys) {
  if (!InstallerMatches(path, published.md5, published.sha256)) return "its digest is not the published one";
  const SignatureVerdict verdict = CheckInstallerSignature(path, published.signature, keys);
  // An empty string means accepted, which is what the caller tests.
  if (SignatureAccepted(verdict)) return std::string();
  return std::string("its signature is ") + SignatureVerdictText(verdict);
}
