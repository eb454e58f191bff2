#include "app/window_utils.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ReplaceAll, Table) {
    struct Case {
        const char* pattern;
        const char* replacement;
        const char* subject;
        const char* result;
    } cases[] = {
        {"____", " ", "Formula____Renault", "Formula Renault"},
        {" ", "____", "Formula Renault", "Formula____Renault"},
        {"aa", "b", "aaa", "ba"},           // occurrences do not overlap
        {"a", "aa", "aba", "aabaa"},        // replacements are not scanned again
        {"", "x", "abc", "abc"},            // an empty pattern changes nothing
        {"abcd", "x", "abc", "abc"},        // a pattern longer than what is left
        {" ", "____", "", ""},
        {" ", "", " a  b ", "ab"},
    };
    for (const Case& c : cases) {
        std::string subject = c.subject;
        EXPECT_EQ(&ReplaceAll(c.pattern, c.replacement, subject), &subject);
        EXPECT_EQ(subject, c.result) << c.pattern << " in " << c.subject;
    }
}

}  // namespace
