// Small helpers the windows and the engine share.
#pragma once

#include <string>

// Replaces every occurrence of `pattern` in `subject` by `replacement`, left to right: the
// occurrences do not overlap and an inserted replacement is not scanned again. An empty
// pattern leaves the subject alone. Returns the subject.
std::string& ReplaceAll(const std::string& pattern, const std::string& replacement, std::string& subject);
