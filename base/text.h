#pragma once
// Text helpers shared by every part: UTF-8 checks and repair, white-space trimming, cutting by
// characters and replacing.

#include <cstddef>
#include <string>
#include <string_view>

namespace marn {

// What a UTF-8 reader finds at the front of some bytes.
struct Utf8Step {
  enum Kind { character, ill_formed, truncated };
  Kind kind;
  // A character's bytes; for an ill-formed sequence its maximal subpart (at least one byte), which a
  // lossy reader replaces by one U+FFFD; for a truncated one the bytes up to the end.
  std::size_t length;
};

// Reads one step at the front of `bytes` (not empty).
Utf8Step utf8_step(std::string_view bytes);

// Well-formed UTF-8. NUL is a character like any other.
bool valid_utf8(std::string_view bytes);

// The bytes as UTF-8 with every maximal ill-formed subpart replaced by one U+FFFD, as a browser's
// TextDecoder reads them.
std::string lossy_utf8(std::string_view bytes);

// The length of `bytes` without a character that the end cuts in two.
std::size_t complete_utf8_length(std::string_view bytes);

// Removes Unicode white space at both ends. `s` must be valid UTF-8.
std::string trim(std::string_view s);

// The first `n` characters (Unicode scalar values) of valid UTF-8 text.
std::string cut_chars(std::string_view s, std::size_t n);

// Replaces every occurrence of `what` (not empty) by `with`.
std::string replace_all(std::string_view s, std::string_view what, std::string_view with);

}  // namespace marn
