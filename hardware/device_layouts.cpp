#include "hardware/device_layouts.h"

#include "hardware/kind_table.h"

namespace {

using enum LedColour;

constexpr uint8_t S = LayoutFitSegmentColumn;
constexpr uint8_t R = LayoutFitRightColumn;
constexpr uint8_t H = LayoutHideSegments;
constexpr uint8_t P = LayoutSingleProfile;
constexpr uint8_t G = LayoutWheelDisplay;
constexpr uint8_t D = LayoutSimDash;
constexpr uint8_t L = LayoutFixedRevStyle;

constexpr DigitImages SegmentDigit{146, 148, 147, 149};
constexpr DigitImages PointDigit{150, 152, 151, 153};
constexpr DigitImages SimDashDigit{163, 165, 164, 166};
constexpr DigitImages LcdCharacter{167, 169, 168, 170};

// The five external LEDs that the SLI devices and the HCSIM drive, under the picture.
constexpr LedButtonPlace ExternalLeds[] = {
    {"External 1", Red, 121 + 30 * 1, 145}, {"External 2", Red, 121 + 30 * 2, 145},
    {"External 3", Red, 121 + 30 * 3, 145}, {"External 4", Red, 121 + 30 * 4, 145},
    {"External 5", Red, 121 + 30 * 5, 145},
};

// ---- Fanatec bases and Formula Rims

constexpr DigitButtonRow FanatecDigits[] = {{0, 3, 174, 32, 17, 31, 45, &SegmentDigit}};
constexpr DigitButtonRow FanatecRimOneDigits[] = {{0, 3, 174, 32, -11, 31, 45, &SegmentDigit}};
constexpr LedButtonPlace FanatecLeds[] = {
    {"Yellow 1", Amber, 105 + 26 * 0, -18}, {"Yellow 2", Amber, 105 + 26 * 1, -18},
    {"Yellow 3", Amber, 105 + 26 * 2, -18}, {"Red 4", Red, 105 + 26 * 3, -18},
    {"Red 5", Red, 105 + 26 * 4, -18},      {"Red 6", Red, 105 + 26 * 5, -18},
    {"Blue 7", Blue, 105 + 26 * 6, -18},    {"Blue 8", Blue, 105 + 26 * 7, -18},
    {"Blue 9", Blue, 105 + 26 * 8, -18},
};
constexpr LedButtonPlace FanatecRimOneLeds[] = {
    {"Yellow 1", Amber, 110 + 25 * 0, 50}, {"Yellow 2", Amber, 110 + 25 * 1, 50}, {"Yellow 3", Amber, 110 + 25 * 2, 50},
    {"Red 4", Red, 110 + 25 * 3, 50},      {"Red 5", Red, 110 + 25 * 4, 50},      {"Red 6", Red, 110 + 25 * 5, 50},
    {"Blue 7", Blue, 110 + 25 * 6, 50},    {"Blue 8", Blue, 110 + 25 * 7, 50},    {"Blue 9", Blue, 110 + 25 * 8, 50},
};
constexpr PictureLayout FanatecRimOnePicture{174, FanatecRimOneDigits, FanatecRimOneLeds};

constexpr DigitButtonRow FanatecWheelDigits[] = {{0, 3, 174, 32, -10, 31, 45, &SegmentDigit}};

// ---- SLI

constexpr LedButtonPlace SliMLeds[] = {
    {"Left Blue", Blue, 96, 44},      {"Left Orange", Amber, 121, 29}, {"Left Red", Red, 121, 59},
    {"Right Orange", Amber, 304, 29}, {"Right Red", Red, 304, 59},     {"Right Blue", Blue, 328, 44},
};

constexpr DigitButtonRow SliProDigits[] = {{0, 6, 2, 32, 33, 31, 45, &SegmentDigit},
                                           {6, 6, 250, 32, 33, 31, 45, &SegmentDigit}};
constexpr LedButtonPlace SliProLeds[] = {
    {"Left Blue", Blue, 2, 92},  {"Left Orange", Amber, 32, 92},  {"Left Red", Red, 62, 92},
    {"Right Red", Red, 357, 92}, {"Right Green", Green, 387, 92}, {"Right Blue", Blue, 417, 92},
};
constexpr uint64_t SliProPointDigits = 1u << 3 | 1u << 5 | 1u << 7 | 1u << 11;

constexpr DigitButtonRow SliF1Digits[] = {{0, 4, 56, 32, 31, 31, 45, &SegmentDigit},
                                          {4, 4, 260, 32, 31, 31, 45, &SegmentDigit}};
constexpr LedButtonPlace SliF1Leds[] = {
    {"Left Blue", Amber, 27, 27},     {"Left Orange", Blue, 3, 40}, {"Left Red", Red, 27, 53},
    {"Right Orange", Amber, 392, 27}, {"Right Red", Blue, 416, 40}, {"Right Blue", Red, 392, 53},
};

// ---- HCSIM

constexpr DigitButtonRow HcsimDigits[] = {{0, 4, 88, 32, 31, 31, 45, &SegmentDigit},
                                          {4, 4, 228, 32, 31, 31, 45, &SegmentDigit}};

// ---- SimDash

constexpr DigitButtonRow SimDashDigits[] = {
    {0, 6, 46, 25, 26, 25, 40, &SimDashDigit},
    {6, 6, 247, 25, 26, 25, 40, &SimDashDigit},
    {12, 16, 64, 20, 97, 20, 35, &LcdCharacter},
    {28, 16, 64, 20, 138, 20, 35, &LcdCharacter},
};
constexpr LedButtonPlace SimDashLeds[] = {
    {"Left Blue", Blue, -5, 32},         {"Left Red", Red, 19, 18},         {"Right Orange", Amber, 400, 18},
    {"Right Green", Green, 424, 32},     {"Left RGB - Red", Red, 19, 45},   {"Left RGB - Green", Green, 19, 69},
    {"Left RGB - Blue", Blue, 19, 93},   {"Right RGB - Red", Red, 400, 45}, {"Right RGB - Green", Green, 400, 69},
    {"Right RGB - Blue", Blue, 400, 93}, {"LCD RGB - Red", Red, 480, 440},  {"LCD RGB - Green", Green, 510, 440},
    {"LCD RGB - Blue", Blue, 540, 440},
};

// ---- wheel and steering wheel displays, PROSHIFT

constexpr LedButtonPlace WheelDisplayLeds[] = {
    {"Left RGB1 Red", Red, 2, 0},    {"Left RGB1 Green", Green, 32, 0},   {"Left RGB1 Blue", Blue, 62, 0},
    {"Left RGB2 Red", Red, 102, 0},  {"Left RGB2 Green", Green, 132, 0},  {"Left RGB2 Blue", Blue, 162, 0},
    {"Right RGB3 Red", Red, 257, 0}, {"Right RGB3 Green", Green, 287, 0}, {"Right RGB3 Blue", Blue, 317, 0},
    {"Right RGB4 Red", Red, 357, 0}, {"Right RGB4 Green", Green, 387, 0}, {"Right RGB4 Blue", Blue, 417, 0},
};

constexpr LedButtonPlace ProShiftLeds[] = {
    {"External 1", Red, 71 + 30 * 1, 105},  {"External 2", Red, 71 + 30 * 2, 105},
    {"External 3", Red, 71 + 30 * 3, 105},  {"External 4", Red, 71 + 30 * 4, 105},
    {"External 5", Red, 71 + 30 * 5, 105},  {"External 6", Red, 71 + 30 * 6, 105},
    {"External 7", Red, 71 + 30 * 7, 105},  {"External 8", Red, 71 + 30 * 8, 105},
    {"External 9", Red, 71 + 30 * 1, 145},  {"External 10", Red, 71 + 30 * 2, 145},
    {"External 11", Red, 71 + 30 * 3, 145}, {"External 12", Red, 71 + 30 * 4, 145},
    {"External 13", Red, 71 + 30 * 5, 145}, {"External 14", Red, 71 + 30 * 6, 145},
    {"External 15", Red, 71 + 30 * 7, 145}, {"External 16", Red, 71 + 30 * 8, 145},
};

// ---- wheels with rev LEDs

constexpr LedButtonPlace PcRacerLeds[] = {
    {"Blue 1", Blue, 28 + 26 * 0, -11},    {"Blue 2", Blue, 28 + 26 * 1, -11},   {"Green 3", Green, 28 + 26 * 2, -11},
    {"Green 4", Green, 28 + 26 * 3, -11},  {"Green 5", Green, 28 + 26 * 4, -11}, {"Green 6", Green, 28 + 26 * 5, -11},
    {"Green 7", Green, 28 + 26 * 6, -11},  {"Green 8", Green, 28 + 26 * 7, -11}, {"Green 9", Green, 28 + 26 * 8, -11},
    {"Green 10", Green, 28 + 26 * 9, -11}, {"Red 11", Red, 28 + 26 * 10, -11},   {"Red 12", Red, 28 + 26 * 11, -11},
    {"Red 13", Red, 28 + 26 * 12, -11},    {"Red 14", Red, 28 + 26 * 13, -11},   {"White 15", Red, 28 + 26 * 14, -11},
};

constexpr LedButtonPlace SrwS1Leds[] = {
    {"Red 1", Red, 28 + 26 * 0, -11},      {"Red 2", Red, 28 + 26 * 1, -11},     {"Red 3", Red, 28 + 26 * 2, -11},
    {"Red 4", Red, 28 + 26 * 3, -11},      {"Red 5", Red, 28 + 26 * 4, -11},     {"Green 6", Green, 28 + 26 * 5, -11},
    {"Green 7", Green, 28 + 26 * 6, -11},  {"Green 8", Green, 28 + 26 * 7, -11}, {"Green 9", Green, 28 + 26 * 8, -11},
    {"Green 10", Green, 28 + 26 * 9, -11}, {"Blue 11", Blue, 28 + 26 * 10, -11}, {"Blue 12", Blue, 28 + 26 * 11, -11},
    {"Blue 13", Blue, 28 + 26 * 12, -11},  {"Blue 14", Blue, 28 + 26 * 13, -11}, {"Blue 15", Blue, 28 + 26 * 14, -11},
};

constexpr LedButtonPlace LogitechLeds[] = {
    {"Green 1", Green, 97, 1},     {"Green 2", Green, 122, -5}, {"Yellow 3", Amber, 147, -11},
    {"Yellow 4", Amber, 172, -15}, {"Red 5", Red, 197, -18},
};

}  // namespace

const DeviceLayout FullDialogLayout{0, {}};

const DeviceLayout FanatecBaseLayout{S | P, {173, FanatecDigits, FanatecLeds}, &FanatecRimOnePicture, true, 6, 3};
const DeviceLayout FanatecWheelLayout{S | P, {177, FanatecWheelDigits, {}}, nullptr, false, 6, 3};
const DeviceLayout SliMLayout{S | H, {135, {}, SliMLeds, ExternalLeds}};
const DeviceLayout SliProLayout{
    R, {134, SliProDigits, SliProLeds, ExternalLeds}, nullptr, false, 6, 6, 0, SliProPointDigits};
const DeviceLayout SliF1Layout{R, {172, SliF1Digits, SliF1Leds, ExternalLeds}, nullptr, false, 4, 4};
const DeviceLayout HcsimLayout{R, {0, HcsimDigits, {}, ExternalLeds}, nullptr, false, 4, 4};
const DeviceLayout SimDashLayout{D, {171, SimDashDigits, SimDashLeds}, nullptr, false, 6, 6, 12, 0, true};
const DeviceLayout WheelDisplayLayout{S | G | P | L, {0, {}, WheelDisplayLeds}};
const DeviceLayout SteeringDisplayLayout{S | H | P | L, {0, {}, WheelDisplayLeds}};
const DeviceLayout ProShiftLayout{S | H | P | L, {0, {}, ProShiftLeds}};
const DeviceLayout PcRacerLayout{S | H, {178, {}, PcRacerLeds}};
const DeviceLayout SrwS1Layout{S | H | P, {176, {}, SrwS1Leds}};
const DeviceLayout LogitechWheelLayout{S | H | P, {175, {}, LogitechLeds}};

DeviceDialogFacts DeviceDialogFactsOf(uint32_t productId) {
    const KindModel* model = FindModelByProductId(productId);
    if (!model || !model->dialogTitle) return {"Display", &FullDialogLayout};
    return {model->dialogTitle, model->dialogLayout ? model->dialogLayout : &FullDialogLayout};
}

PictureLayout PictureWithRim(const DeviceLayout& layout, uint32_t rimId) {
    if (rimId == 1 && layout.rimOnePicture) return *layout.rimOnePicture;
    PictureLayout picture = layout.picture;
    if (rimId == 4 && layout.noLedsWithRimFour) picture.leds = picture.externalLeds = {};
    return picture;
}

const DigitImages& DigitImagesOf(const DeviceLayout& layout, const DigitButtonRow& row, uint32_t digit) {
    const bool point = digit < 64 && (layout.pointDigits >> digit & 1);
    return point ? PointDigit : *row.images;
}

uint16_t LedButtonImage(LedColour colour, bool selected) {
    return static_cast<uint16_t>((selected ? 155 : 159) + static_cast<int>(colour));
}
