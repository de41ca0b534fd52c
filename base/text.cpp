/*
 * Checks, repairs and cuts UTF-8 text. utf8_step classifies the front of the bytes, and the
 * validating, repairing and end-trimming functions are loops around it. trim and cut_chars step
 * with GLib instead, which does not validate, so their input must be valid already.
 */
#include "base/text.h"

#include <glib.h>

#include <algorithm>

namespace marn {

namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";

struct LeadByte {
  std::size_t length;                    // of the whole sequence; 0 when the byte cannot start one
  unsigned char second_min, second_max;  // the range of the byte after it
};

// The well-formed sequences of Unicode's table 3-7: the second byte's range rules out overlong
// forms, surrogates and values past U+10FFFF.
LeadByte lead_byte(unsigned char b) {
  // 0xC0 and 0xC1 are left out because they could only start overlong forms.
  if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
  if (b == 0xE0) return {3, 0xA0, 0xBF};
  // Tested before the wider range below, which also holds 0xED.
  if (b == 0xED) return {3, 0x80, 0x9F};
  if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
  if (b == 0xF0) return {4, 0x90, 0xBF};
  if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
  if (b == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

}  // namespace

Utf8Step utf8_step(std::string_view bytes) {
  auto first = static_cast<unsigned char>(bytes[0]);
  if (first < 0x80) return {Utf8Step::character, 1};
  LeadByte lead = lead_byte(first);
  if (lead.length == 0) return {Utf8Step::ill_formed, 1};
  for (std::size_t i = 1; i < lead.length; ++i) {
    if (i == bytes.size()) return {Utf8Step::truncated, i};
    auto b = static_cast<unsigned char>(bytes[i]);
    unsigned char min = i == 1 ? lead.second_min : 0x80;
    unsigned char max = i == 1 ? lead.second_max : 0xBF;
    // The length stops short of the offending byte, so that byte is read afresh: E2 41 gives
    // ill_formed with length 1, and the 'A' survives.
    if (b < min || b > max) return {Utf8Step::ill_formed, i};
  }
  return {Utf8Step::character, lead.length};
}

bool valid_utf8(std::string_view bytes) {
  while (!bytes.empty()) {
    Utf8Step step = utf8_step(bytes);
    if (step.kind != Utf8Step::character) return false;
    bytes.remove_prefix(step.length);
  }
  return true;
}

std::string lossy_utf8(std::string_view bytes) {
  std::string out;
  // Only a first estimate, since one bad byte grows into three.
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    Utf8Step step = utf8_step(bytes);
    if (step.kind == Utf8Step::character) {
      out.append(bytes.substr(0, step.length));
    } else {
      out.append(replacement_character);
    }
    bytes.remove_prefix(step.length);
  }
  return out;
}

std::size_t complete_utf8_length(std::string_view bytes) {
  // A character has at most four bytes, so only the last three can start a cut one.
  for (std::size_t back = 1; back <= std::min<std::size_t>(3, bytes.size()); ++back) {
    // For "ab" followed by E2 82, back = 1 finds a lone 82, which is ill-formed, and back = 2
    // finds the truncated E2 82, so the answer is 2.
    std::size_t at = bytes.size() - back;
    if (utf8_step(bytes.substr(at)).kind == Utf8Step::truncated) return at;
  }
  return bytes.size();
}

std::string trim(std::string_view s) {
  const char* begin = s.data();
  const char* end = s.data() + s.size();
  while (begin < end && g_unichar_isspace(g_utf8_get_char(begin))) begin = g_utf8_next_char(begin);
  // Text of white space alone has already brought begin up to end, which leaves an empty result.
  while (begin < end) {
    const char* last = g_utf8_find_prev_char(begin, end);
    if (last == nullptr || !g_unichar_isspace(g_utf8_get_char(last))) break;
    end = last;
  }
  return {begin, end};
}

std::string cut_chars(std::string_view s, std::size_t n) {
  const char* p = s.data();
  const char* end = s.data() + s.size();
  for (std::size_t i = 0; i < n && p < end; ++i) p = g_utf8_next_char(p);
  return {s.data(), std::min(p, end)};
}

std::string replace_all(std::string_view s, std::string_view what, std::string_view with) {
  std::string out;
  std::size_t from = 0;
  // The search goes on behind the match in the source, so inserted text is not searched again: "a"
  // to "aa" turns "aba" into "aabaa". An empty `what` would never advance.
  for (std::size_t at; (at = s.find(what, from)) != std::string_view::npos; from = at + what.size()) {
    out.append(s.substr(from, at - from)).append(with);
  }
  out.append(s.substr(from));
  return out;
}

}  // namespace marn
