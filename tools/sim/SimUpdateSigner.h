#pragma once
// Signs installers as the publisher of Ravik's updates does, with the test
// key whose public half is packaging/update-key-test.pem (the key a default
// build of Ravik trusts): the Ed25519 signature of the file's SHA-512
// digest, as base64 text for the version document's "Ed25519".
//
// Threads: pure function; any thread.
#include <string>

std::string SignInstaller(const std::string& bytes);
