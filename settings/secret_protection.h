// Secrets kept in settings files (the InSim admin password) are stored protected, never in
// clear: on Windows with the platform's per-user data protection (readable only by the same
// user on the same computer); in the host build with a reversible stand-in that only lets the
// file format and its failure paths be tested.
//
// Stored form: ProtectedSecretPrefix followed by the base64 text of the protected bytes. A
// value without the prefix was written in clear by an earlier version and is taken as it stands.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr const char* ProtectedSecretPrefix = "protected:";

// The stored form of a secret; an empty secret is stored as the empty text. False when the
// platform refuses, and `stored` is left untouched: a caller must then store nothing.
bool ProtectSecret(const std::string& secret, std::string& stored);

enum class SecretReveal {
    Plain,        // a value of an earlier version, taken as it stands
    Unprotected,  // a protected value, turned back into the secret
    Failed,       // protected but unreadable (another user or computer, damaged): empty
};
SecretReveal RevealSecret(const std::string& stored, std::string& secret);

// Replaces the platform protection in tests; null restores it.
using SecretTransform = bool (*)(const std::vector<uint8_t>& in, std::vector<uint8_t>& out);
void SetSecretProtectionForTests(SecretTransform protect, SecretTransform unprotect);
