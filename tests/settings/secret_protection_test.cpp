#include "settings/secret_protection.h"

#include <gtest/gtest.h>

#include <string>

namespace {

bool Refuse(const std::vector<uint8_t>&, std::vector<uint8_t>&) {
    return false;
}

struct SecretProtectionTest : ::testing::Test {
    void TearDown() override { SetSecretProtectionForTests(nullptr, nullptr); }
};

TEST_F(SecretProtectionTest, SecretsRoundTripThroughTheStoredForm) {
    const std::string secrets[] = {"a", "ab", "abc", "pass word", std::string("\x01\xff\x80 z", 5), std::string(300, 'k')};
    for (const std::string& secret : secrets) {
        SCOPED_TRACE(secret.size());
        std::string stored;
        ASSERT_TRUE(ProtectSecret(secret, stored));
        ASSERT_EQ(stored.rfind(ProtectedSecretPrefix, 0), 0u);
        std::string text = stored.substr(std::string(ProtectedSecretPrefix).size());
        EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                  std::string::npos)
            << "plain text that an XML attribute holds";
        if (secret.size() > 2) {
            EXPECT_EQ(stored.find(secret), std::string::npos) << "never in clear";
        }
        std::string revealed = "old";
        EXPECT_EQ(RevealSecret(stored, revealed), SecretReveal::Unprotected);
        EXPECT_EQ(revealed, secret);
    }
}

TEST_F(SecretProtectionTest, EmptyAndEarlierPlainValues) {
    std::string stored = "x";
    EXPECT_TRUE(ProtectSecret("", stored));
    EXPECT_EQ(stored, "");
    std::string secret = "x";
    EXPECT_EQ(RevealSecret("", secret), SecretReveal::Plain);
    EXPECT_EQ(secret, "");
    EXPECT_EQ(RevealSecret("letmein", secret), SecretReveal::Plain);
    EXPECT_EQ(secret, "letmein");
    EXPECT_EQ(RevealSecret(" protected:abc", secret), SecretReveal::Plain) << "the prefix must lead";
}

TEST_F(SecretProtectionTest, UnreadableStoredValuesRevealNothing) {
    std::string good;
    ASSERT_TRUE(ProtectSecret("hunter2", good));
    std::string tampered = good;
    tampered[tampered.size() - 6] = tampered[tampered.size() - 6] == 'A' ? 'B' : 'A';
    const std::string cases[] = {
        "protected:",          "protected:!!!!",       "protected:AAA",   "protected:AAAA",
        "protected:A===",      "protected:AA=A",       tampered,          good.substr(0, good.size() - 4),
    };
    for (const std::string& stored : cases) {
        SCOPED_TRACE(stored);
        std::string secret = "previous";
        EXPECT_EQ(RevealSecret(stored, secret), SecretReveal::Failed);
        EXPECT_EQ(secret, "");
    }
}

TEST_F(SecretProtectionTest, ARefusedProtectionStoresNothing) {
    SetSecretProtectionForTests(Refuse, nullptr);
    std::string stored = "unchanged";
    EXPECT_FALSE(ProtectSecret("hunter2", stored));
    EXPECT_EQ(stored, "unchanged");
}

}  // namespace
