// The receivers' port: the profile's when it is a port, else 30000 with the warning.
#include <gtest/gtest.h>

#include <string>

#include "games/game_connection.h"

namespace {

TEST(ConnectionPortTest, APortOutsideTheRangeBecomes30000WithTheWarning) {
    struct Case {
        int32_t port;
        uint16_t expected;
        bool warned;
    };
    const Case cases[] = {{1, 1, false},    {30001, 30001, false}, {65535, 65535, false},
                          {0, 30000, true}, {70000, 30000, true},  {65536, 30000, true},
                          {-1, 30000, true}};
    for (const Case& c : cases) {
        for (const char* kind : {"OutGauge", "OutSim"}) {
            testing::internal::CaptureStdout();
            uint16_t port = ConnectionPort(c.port, kind);
            std::string printed = testing::internal::GetCapturedStdout();
            EXPECT_EQ(port, c.expected) << c.port;
            std::string warning =
                std::string("WARNING: Incorrect ") + kind + " port specifiec, defaulting to 30000\n";
            EXPECT_EQ(printed, c.warned ? warning : "") << c.port;
        }
    }
}

}  // namespace
