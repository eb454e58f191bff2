// The stored form under Windows is the platform's own protected blob, so any tool of the same
// user can check it, and a blob of another purpose (other entropy) is refused.
#include "settings/secret_protection.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <wincrypt.h>

#include <string>
#include <vector>

namespace {

std::vector<BYTE> DecodeBase64(const std::string& text) {
    DWORD size = 0;
    CryptStringToBinaryA(text.c_str(), 0, CRYPT_STRING_BASE64, nullptr, &size, nullptr, nullptr);
    std::vector<BYTE> bytes(size);
    EXPECT_TRUE(CryptStringToBinaryA(text.c_str(), 0, CRYPT_STRING_BASE64, bytes.data(), &size, nullptr, nullptr));
    bytes.resize(size);
    return bytes;
}

bool Unprotect(std::vector<BYTE>& blob, const char* entropyText, std::string& out) {
    DATA_BLOB in = {static_cast<DWORD>(blob.size()), blob.data()};
    DATA_BLOB entropy = {static_cast<DWORD>(entropyText ? strlen(entropyText) : 0),
                         reinterpret_cast<BYTE*>(const_cast<char*>(entropyText))};
    DATA_BLOB result = {0, nullptr};
    if (!CryptUnprotectData(&in, nullptr, entropyText ? &entropy : nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                            &result))
        return false;
    out.assign(reinterpret_cast<char*>(result.pbData), result.cbData);
    LocalFree(result.pbData);
    return true;
}

TEST(SecretProtectionWindows, TheStoredFormIsAPlatformBlobBoundToItsPurpose) {
    std::string stored;
    ASSERT_TRUE(ProtectSecret("hunter2", stored));
    std::vector<BYTE> blob = DecodeBase64(stored.substr(std::string(ProtectedSecretPrefix).size()));
    std::string secret;
    EXPECT_TRUE(Unprotect(blob, "Vornelux InSim password", secret));
    EXPECT_EQ(secret, "hunter2");
    EXPECT_FALSE(Unprotect(blob, nullptr, secret)) << "without the entropy the blob is refused";
}

}  // namespace
