#include "app/window_utils.h"

#include <utility>

std::string& ReplaceAll(const std::string& pattern, const std::string& replacement, std::string& subject) {
    if (pattern.empty()) return subject;
    std::string result;
    result.reserve(subject.size());
    size_t at = 0;
    while (at < subject.size()) {
        if (subject.compare(at, pattern.size(), pattern) == 0) {
            result += replacement;
            at += pattern.size();
        } else {
            result += subject[at++];
        }
    }
    subject = std::move(result);
    return subject;
}
