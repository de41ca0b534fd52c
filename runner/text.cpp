/*
 * Walks and cuts text without splitting a character. The GLib stepping functions used by trim and
 * cut_chars do not check the bytes, so text of unknown origin has to pass valid_utf8 first.
 */
#include "runner/text.h"

#include <glib.h>

#include <algorithm>

namespace marn::runner {

bool valid_utf8(std::string_view s) {
  // g_utf8_validate_len refuses NUL bytes, which engine output never carries as text.
  return g_utf8_validate_len(s.data(), s.size(), nullptr);
}

std::string trim(std::string_view s) {
  const char* begin = s.data();
  const char* end = s.data() + s.size();
  while (begin < end && g_unichar_isspace(g_utf8_get_char(begin))) begin = g_utf8_next_char(begin);
  while (begin < end) {
    // Steps back a whole character, since Unicode white space can take several bytes; null means
    // that no character start was found after `begin`.
    const char* last = g_utf8_find_prev_char(begin, end);
    if (last == nullptr || !g_unichar_isspace(g_utf8_get_char(last))) break;
    end = last;
  }
  return std::string(begin, end);
}

std::string cut_chars(std::string_view s, std::size_t n) {
  const char* p = s.data();
  const char* end = s.data() + s.size();
  // Steps by whole characters: "né" with n = 2 gives three bytes. A larger `n` gives the whole
  // text.
  for (std::size_t i = 0; i < n && p < end; ++i) p = g_utf8_next_char(p);
  return std::string(s.data(), std::min(p, end));
}

std::string replace_all(std::string_view s, std::string_view what, std::string_view with) {
  std::string out;
  std::size_t from = 0;
  // Searching goes on behind the match in `s`, so inserted text is not searched again and "a" can
  // become "aa". An empty `what` would match at the same place forever.
  for (std::size_t at; (at = s.find(what, from)) != std::string_view::npos; from = at + what.size()) {
    out.append(s.substr(from, at - from)).append(with);
  }
  out.append(s.substr(from));
  return out;
}

}  // namespace marn::runner
