#pragma once
// Where the cloud service lives and how far its certificates are trusted.
// The application fills this from its deployment settings at start-up (the
// cloud layer has no Qt and reads no configuration itself); tests point it at
// a simulator.  Any thread may read it; writes replace the whole record.
#include <string>

struct CloudSettings {
  std::string accountHost = "localhost";  // account service and first-model/app documents
  int accountPort = 8443;
  std::string secondModelHost = "localhost";  // second camera model's release notes
  int secondModelPort = 8443;
  std::string installerHost = "localhost";  // installer downloads (plain HTTP)
  int installerPort = 8899;
  // PEM file of an extra certificate authority trusted beside the system store.
  std::string caFile;
  // PEM file of an Ed25519 public key trusted for update packages beside the
  // one Ravik is built with (cloud/UpdateSignature.h); empty: none.
  std::string updateKeyFile;
  // A server that accepts no connection within connectTimeoutSeconds, or
  // sends nothing for stallTimeoutSeconds, counts as timed out; so does a
  // request still unfinished after requestTimeoutSeconds (a download after
  // downloadTimeoutSeconds), however steadily the server trickles.
  int connectTimeoutSeconds = 60;
  int stallTimeoutSeconds = 30;
  int requestTimeoutSeconds = 90;
  int downloadTimeoutSeconds = 1800;
};

void SetCloudSettings(const CloudSettings& settings);
CloudSettings GetCloudSettings();

// "https://host:port/cameraServer2/v2/" of the account service.
std::string CloudApiBase();
// HTTPS URL of an update document path ("/cameraServer2/update/...") on the account host.
std::string UpdateDocumentUrl(const std::string& path);
// The same on the second model's host.
std::string SecondModelDocumentUrl(const std::string& path);
// "http://host:port/cameraServer2/update/upgrade/pc/" where installers are downloaded.
std::string InstallerBase();
