#include "secret_protection.h"

#include <cstring>

#ifdef _WIN32
#include <windows.h>
#include <wincrypt.h>
#endif

namespace {

// Overwrites a buffer that held a secret, in a way the compiler may not drop.
void Wipe(std::vector<uint8_t>& bytes) {
    volatile uint8_t* p = bytes.data();
    for (size_t i = 0; i < bytes.size(); ++i) p[i] = 0;
    bytes.clear();
}

#ifdef _WIN32
// Ties the protected bytes to this use, so another program's blob of the same user is refused.
constexpr char Entropy[] = "Vornelux InSim password";

DATA_BLOB Blob(const std::vector<uint8_t>& bytes) {
    DATA_BLOB blob;
    blob.cbData = static_cast<DWORD>(bytes.size());
    blob.pbData = const_cast<BYTE*>(bytes.data());
    return blob;
}

bool TakeBlob(DATA_BLOB& blob, std::vector<uint8_t>& out) {
    out.assign(blob.pbData, blob.pbData + blob.cbData);
    SecureZeroMemory(blob.pbData, blob.cbData);
    LocalFree(blob.pbData);
    return true;
}

bool PlatformProtect(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
    DATA_BLOB plain = Blob(in);
    DATA_BLOB entropy = {sizeof Entropy - 1, reinterpret_cast<BYTE*>(const_cast<char*>(Entropy))};
    DATA_BLOB result = {0, nullptr};
    if (!CryptProtectData(&plain, L"Vornelux", &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &result))
        return false;
    return TakeBlob(result, out);
}

bool PlatformUnprotect(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
    DATA_BLOB sealed = Blob(in);
    DATA_BLOB entropy = {sizeof Entropy - 1, reinterpret_cast<BYTE*>(const_cast<char*>(Entropy))};
    DATA_BLOB result = {0, nullptr};
    if (!CryptUnprotectData(&sealed, nullptr, &entropy, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &result))
        return false;
    return TakeBlob(result, out);
}
#else
// The host build has no per-user protection: a reversible scramble with a check value, so that
// tests see the stored form, the round trip and refused values. It protects nothing.
constexpr uint8_t StandInMagic[4] = {'V', 'X', 'S', '1'};
constexpr uint8_t StandInKey[] = "host stand-in, no protection";

uint32_t CheckValue(const std::vector<uint8_t>& bytes) {
    uint32_t hash = 2166136261u;
    for (uint8_t b : bytes) hash = (hash ^ b) * 16777619u;
    return hash;
}

bool PlatformProtect(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
    out.assign(StandInMagic, StandInMagic + sizeof StandInMagic);
    for (size_t i = 0; i < in.size(); ++i) out.push_back(in[i] ^ StandInKey[i % (sizeof StandInKey - 1)]);
    uint32_t check = CheckValue(in);
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(check >> shift));
    return true;
}

bool PlatformUnprotect(const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
    if (in.size() < sizeof StandInMagic + 4 || std::memcmp(in.data(), StandInMagic, sizeof StandInMagic) != 0)
        return false;
    std::vector<uint8_t> plain;
    for (size_t i = sizeof StandInMagic; i < in.size() - 4; ++i)
        plain.push_back(in[i] ^ StandInKey[(i - sizeof StandInMagic) % (sizeof StandInKey - 1)]);
    uint32_t check = 0;
    for (int b = 0; b < 4; ++b) check |= static_cast<uint32_t>(in[in.size() - 4 + b]) << (8 * b);
    if (check != CheckValue(plain)) {
        Wipe(plain);
        return false;
    }
    out.swap(plain);
    return true;
}
#endif

SecretTransform protectWith = PlatformProtect;
SecretTransform unprotectWith = PlatformUnprotect;

constexpr char Base64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64Encode(const std::vector<uint8_t>& bytes) {
    std::string text;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t group = static_cast<uint32_t>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) group |= static_cast<uint32_t>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) group |= bytes[i + 2];
        text += Base64Digits[(group >> 18) & 63];
        text += Base64Digits[(group >> 12) & 63];
        text += i + 1 < bytes.size() ? Base64Digits[(group >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? Base64Digits[group & 63] : '=';
    }
    return text;
}

int Base64Value(char c) {
    const char* p = c ? std::strchr(Base64Digits, c) : nullptr;
    return p ? static_cast<int>(p - Base64Digits) : -1;
}

// Strict: whole groups of four, padding only at the end.
bool Base64Decode(const std::string& text, std::vector<uint8_t>& bytes) {
    bytes.clear();
    if (text.empty() || text.size() % 4 != 0) return false;
    for (size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int padding = 0;
        uint32_t group = 0;
        for (size_t k = 0; k < 4; ++k) {
            char c = text[i + k];
            int value = Base64Value(c);
            if (c == '=' && last && k >= 2) {
                ++padding;
                value = 0;
            } else if (value < 0 || padding > 0) {
                return false;
            }
            group = (group << 6) | static_cast<uint32_t>(value);
        }
        bytes.push_back(static_cast<uint8_t>(group >> 16));
        if (padding < 2) bytes.push_back(static_cast<uint8_t>(group >> 8));
        if (padding < 1) bytes.push_back(static_cast<uint8_t>(group));
    }
    return true;
}

}  // namespace

bool ProtectSecret(const std::string& secret, std::string& stored) {
    if (secret.empty()) {
        stored.clear();
        return true;
    }
    std::vector<uint8_t> plain(secret.begin(), secret.end());
    std::vector<uint8_t> sealed;
    bool ok = protectWith(plain, sealed) && !sealed.empty();
    Wipe(plain);
    if (!ok) return false;
    stored = ProtectedSecretPrefix + Base64Encode(sealed);
    return true;
}

SecretReveal RevealSecret(const std::string& stored, std::string& secret) {
    const size_t prefixLength = std::strlen(ProtectedSecretPrefix);
    if (stored.compare(0, prefixLength, ProtectedSecretPrefix) != 0) {
        secret = stored;
        return SecretReveal::Plain;
    }
    secret.clear();
    std::vector<uint8_t> sealed, plain;
    if (!Base64Decode(stored.substr(prefixLength), sealed) || !unprotectWith(sealed, plain)) {
        Wipe(plain);
        return SecretReveal::Failed;
    }
    secret.assign(plain.begin(), plain.end());
    Wipe(plain);
    return SecretReveal::Unprotected;
}

void SetSecretProtectionForTests(SecretTransform protect, SecretTransform unprotect) {
    protectWith = protect ? protect : PlatformProtect;
    unprotectWith = unprotect ? unprotect : PlatformUnprotect;
}
