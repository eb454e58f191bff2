#include "custom_rpm_table.h"

#include <cctype>
#include <cstring>
#include <string>
#include <string_view>

#include "app/log.h"
#include "settings/car_profiles.h"

uint32_t CustomRpmTable[CustomRpmGearRows][CustomRpmSteps] = {};
uint8_t CustomRpmInUse = 0;

namespace {

// A signed decimal number after optional blanks, up to the first non-digit; 0 when there is
// none. Values beyond 32 bits are clamped.
int32_t LeadingInteger(std::string_view text) {
    size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
    int64_t value = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        value = value * 10 + (text[at] - '0');
        if (value > INT32_MAX) {
            value = negative ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX;
            break;
        }
    }
    return static_cast<int32_t>(negative ? -value : value);
}

// The attribute's first whitespace-delimited word, as the settings files are read.
std::string FirstWord(const char* attributeName) {
    const char* text = XmlAttributeText(CurrentCarProfile, attributeName);
    if (!text) return {};
    std::string word(std::strlen(text) + 1, '\0');
    if (!XmlParseWord(text, word.data(), word.size())) return {};
    word.resize(std::strlen(word.c_str()));
    return word;
}

}  // namespace

void ParseCustomRpmList(const char* attributeName, uint32_t row) {
    std::string word = FirstWord(attributeName);
    std::string_view rest = word;
    if (rest.find("->") == std::string_view::npos) return;  // empty, missing or a single number
    if (row >= CustomRpmGearRows) {
        LogLine(0, "WARNING: Custom rev list \"%s\" is for a gear beyond the %i the table holds; ignored",
                attributeName, CustomRpmGearRows);
        return;
    }
    uint32_t* entries = CustomRpmTable[row];
    int stored = 0;
    size_t arrow = 0;
    while ((arrow = rest.find("->")) != std::string_view::npos && stored < CustomRpmSteps) {
        entries[stored++] = static_cast<uint32_t>(LeadingInteger(rest.substr(0, arrow)));
        rest.remove_prefix(arrow + 2);
    }
    if (stored < CustomRpmSteps) {
        entries[stored] = static_cast<uint32_t>(LeadingInteger(rest));
    } else {
        LogLine(0, "WARNING: Custom rev list \"%s\" holds more than %i steps; the rest is ignored",
                attributeName, CustomRpmSteps);
    }
}

uint32_t CustomRevMask(int32_t gearCode, float rpm) {
    const bool gearInTable = gearCode >= 0 && gearCode < CustomRpmGearRows;
    uint32_t mask = 0;
    for (int k = 0; k < CustomRpmSteps; ++k) {
        uint32_t threshold = gearInTable ? CustomRpmTable[gearCode][k] : 0;
        if (threshold == 0) threshold = CustomRpmTable[0][k];
        // For a whole threshold, "the whole rpm reached it" is rpm >= threshold; compared in
        // double, so no float-to-integer conversion can go wrong on odd rpm values.
        if (threshold != 0 && static_cast<double>(rpm) >= threshold) mask |= 1u << k;
    }
    return mask;
}
