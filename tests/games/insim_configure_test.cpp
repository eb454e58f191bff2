// The InSim client's settings: the port and the admin password as the connection start hands
// them over, with the warnings on the standard output stream.
#include "games/insim_client.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/sync.h"
#include "settings/insim_players.h"

namespace {

struct Configured {
    std::string Printed;
    uint16_t Port;
    std::string Password;
};

Configured Configure(const char* host, uint32_t port, const char* password) {
    testing::internal::CaptureStdout();
    InSimConfigure(host, port, password);
    Configured result{testing::internal::GetCapturedStdout(), InSimClient.Port, {}};
    result.Password.assign(InSimClient.AdminPassword, strnlen(InSimClient.AdminPassword, InSimPasswordSize));
    return result;
}

constexpr const char* PortWarning = "WARNING: Incorrect InSim port specified, defaulting to 29999\n";
constexpr const char* PasswordWarning = "WARNING: Admin password too long, truncating.\n";

TEST(InSimConfigure, PortsOutsideTheirRangeBecome29999) {
    const struct {
        uint32_t Port;
        uint16_t Used;
        const char* Printed;
    } rows[] = {
        {0, 29999, PortWarning},  {70000, 29999, PortWarning}, {65536, 29999, PortWarning},
        {static_cast<uint32_t>(-1), 29999, PortWarning},         {65535, 65535, ""},
        {1, 1, ""},               {29998, 29998, ""},
    };
    for (const auto& row : rows) {
        Configured c = Configure("127.0.0.1", row.Port, "pw");
        EXPECT_EQ(c.Port, row.Used) << row.Port;
        EXPECT_EQ(c.Printed, row.Printed) << row.Port;
    }
}

TEST(InSimConfigure, APasswordLongerThanFifteenCharactersIsCut) {
    const struct {
        const char* Given;
        const char* Kept;
        const char* Printed;
    } rows[] = {
        {"0123456789abcdef", "0123456789abcde", PasswordWarning},
        {"0123456789abcdefghij", "0123456789abcde", PasswordWarning},
        {"0123456789abcde", "0123456789abcde", ""},
        {"", "", ""},
    };
    for (const auto& row : rows) {
        Configured c = Configure("127.0.0.1", 29999, row.Given);
        EXPECT_EQ(c.Password, row.Kept);
        EXPECT_EQ(c.Printed, row.Printed);
    }
}

TEST(InSimConfigure, AShorterPasswordLeavesNothingOfALongerOne) {
    Configure("127.0.0.1", 29999, "averylongsecret");
    Configure("127.0.0.1", 29999, "ab");
    EXPECT_EQ(std::string(InSimClient.AdminPassword, InSimPasswordSize), std::string("ab") + std::string(14, '\0'));
}

TEST(InSimConfigure, PointsTheClientAtTheSettingsLockAndThePlayerTable) {
    Configure("lfs-host", 29999, "pw");
    EXPECT_EQ(InSimClient.Host, "lfs-host");
    EXPECT_EQ(InSimClient.Configured, 1);
    EXPECT_EQ(InSimClient.Shared.ConfMutex, &wConfMutex);
    EXPECT_EQ(InSimClient.Shared.Players, &InSimPlayerTimes);
}

}  // namespace
