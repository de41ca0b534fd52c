#pragma once
// Small text helpers for engine output: UTF-8 checks, white-space trimming and cutting by characters.

#include <string>
#include <string_view>

namespace marn::runner {

bool valid_utf8(std::string_view s);

// Removes Unicode white space at both ends. `s` must be valid UTF-8.
std::string trim(std::string_view s);

// The first `n` characters (Unicode scalar values) of valid UTF-8 text.
std::string cut_chars(std::string_view s, std::size_t n);

// Replaces every occurrence of `what` (not empty) by `with`.
std::string replace_all(std::string_view s, std::string_view what, std::string_view with);

}  // namespace marn::runner
