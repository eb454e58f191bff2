// The report lengths and output report ids that each supported device kind declares, so that
// the simulated bus refuses what the device itself would: a report of another length, or one
// that starts with an id the device does not have. The lengths are those of the kinds'
// reports (report id byte included); where one interface serves two kinds (a steering wheel
// display with release above 0108 is a GP2 and a GPE) it takes the longer report.
#pragma once

#include <cstdint>
#include <vector>

struct DeclaredReports {
    uint16_t outputLength;
    std::vector<uint8_t> outputReportIds;
    uint16_t inputLength;
};

constexpr uint16_t AnyInput = 8;  // what input polling reads; the kinds read no input of their own

inline DeclaredReports DeclaredReportsOf(uint16_t vendorId, uint16_t productId, uint16_t release) {
    auto unnumbered = [](uint16_t output, uint16_t input = AnyInput) { return DeclaredReports{output, {0}, input}; };
    switch (vendorId) {
        case 0x044F:  // Thrustmaster: the 6-byte LED and 5-byte brightness reports, both id 60
            if (productId == 0xB689 || productId == 0xB696) return {6, {0x60}, AnyInput};
            break;
        case 0x046D:  // Logitech wheels: the 10-byte LED report
            if (productId == 0xC29B || productId == 0xC24F || productId == 0xC26E || productId == 0xC266 ||
                productId == 0xCA03)
                return unnumbered(10);
            break;
        case 0x1038:
            if (productId == 0x1410) return unnumbered(10);
            break;
        case 0x04D8:  // PROSHIFT and HCSIM
            if (productId == 0x8AB1 || productId == 0x6909) return unnumbered(64);
            break;
        case 0x0EB7:
        case 0x02CA:
        case 0x1209: {  // Fanatec: 8-byte packets; the rim id sits at byte 30 of the input report
            bool numbered = productId == 0x0004 || productId == 0x0006 || productId == 0x0007 || productId == 0x0E04 ||
                            productId == 0x0005;
            return {8, {static_cast<uint8_t>(numbered ? 1 : 0)}, 64};
        }
        case 0x16D0:
            if (productId == 0x06C4) return unnumbered(65, 65);  // SimDash
            if (productId == 0x0C17) return {static_cast<uint16_t>(release < 0x0300 ? 62 : 64), {1}, AnyInput};
            break;
        case 0x1DD2:
            if (productId == 0x0102 || productId == 0x0103 || productId == 0x1110) return unnumbered(54);  // SLI
            if (productId == 0x0202 || productId == 0x2011) return unnumbered(31);  // SP
            if (productId == 0x2010 && release >= 0x0108) return unnumbered(64);  // GPE, and GP2 above 0108
            if (productId == 0x2010 || productId == 0x2012 || productId == 0x0C17) return unnumbered(31);  // GP2
            break;
        default: break;
    }
    return unnumbered(0);  // game pads, keyboards: no output reports
}
