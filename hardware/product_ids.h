// The USB vendor and product ids of the supported devices, and the ids some of them register
// under. Device records in global.xml carry the product id a device registered as, so these
// numbers never change.
#pragma once

#include <cstdint>

// Vendors.
constexpr uint16_t ThrustmasterVendorId = 0x044F;
constexpr uint16_t LogitechVendorId = 0x046D;
constexpr uint16_t MicrochipVendorId = 0x04D8;  // PROSHIFT and HCSIM
constexpr uint16_t FanatecVendorIds[] = {0x0EB7, 0x02CA, 0x1209};
constexpr uint16_t SteelseriesVendorId = 0x1038;
constexpr uint16_t SimDashVendorId = 0x16D0;  // also the SimPrecision Wheel Display
constexpr uint16_t SliVendorId = 0x1DD2;      // also the GP2, GPE and Formula Rim

// Thrustmaster PC-Racer wheels.
constexpr uint16_t TmPcRacerProductId = 0xB689;
constexpr uint16_t TmPcRacerAdvancedProductId = 0xB696;

// HID wheels with rev LEDs.
constexpr uint16_t G27ProductId = 0xC29B;
constexpr uint16_t G29ProductId = 0xC24F;
constexpr uint16_t G923XboxProductId = 0xC26E;
constexpr uint16_t G923PlayStationProductId = 0xC266;
constexpr uint16_t MomoProductId = 0xCA03;
constexpr uint16_t SrwS1ProductId = 0x1410;

constexpr uint16_t ProShiftProductId = 0x8AB1;
constexpr uint16_t HcsimProductId = 0x6909;

// Fanatec wheel bases (after mapping: 0005 registers as 0E04, DAA0 as 038E), wheels and pedals.
constexpr uint16_t FanatecCswV2ProductId = 0x0001;
constexpr uint16_t FanatecCswV2NumberedProductId = 0x0004;
constexpr uint16_t FanatecCslElitePs4OldProductId = 0x0005;
constexpr uint16_t FanatecDd1ProductId = 0x0006;
constexpr uint16_t FanatecDd2ProductId = 0x0007;
constexpr uint16_t FanatecWheelProductId = 0x0011;
constexpr uint16_t FanatecWheel2ProductId = 0x0197;
constexpr uint16_t FanatecCswProductId = 0x038E;
constexpr uint16_t FanatecCslEliteProductId = 0x0E03;
constexpr uint16_t FanatecCslElitePs4ProductId = 0x0E04;
constexpr uint16_t FanatecPedalsProductId = 0x1839;
constexpr uint16_t FanatecPedals2ProductId = 0x183B;
constexpr uint16_t FanatecCswOldProductId = 0xDAA0;
// The Fanatec wheels that are no base register under this id (decimal 39321).
constexpr uint16_t FanatecOtherWheelRegistersAs = 0x9999;

constexpr uint16_t SimDashProductId = 0x06C4;
constexpr uint16_t WheelDisplayProductId = 0x0C17;  // GP2SP and GP2SP-64 (16D0), or a GP2 (1DD2)

// Vendor 1DD2.
constexpr uint16_t SliMProductId = 0x0102;
constexpr uint16_t SliProProductId = 0x0103;
constexpr uint16_t SliF1ProductId = 0x1110;
constexpr uint16_t SteeringWheelDisplayProductId = 0x2010;  // a GP2 or, from release 0108 on, a GPE
constexpr uint16_t SteeringWheelDisplay2ProductId = 0x2012;
constexpr uint16_t FormulaRimProductId = 0x0202;
constexpr uint16_t FormulaRim2ProductId = 0x2011;
