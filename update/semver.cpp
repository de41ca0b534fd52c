/*
 * Reads semantic versions and puts them in order. parse_version takes the text apart from the
 * back: build metadata, then the pre-release, then the three numbers, and one bad part makes the
 * whole text no version. Equality is derived from the ordering, so the two cannot disagree, and
 * versions that differ only in build metadata are equal.
 */
#include "update/semver.h"

#include <algorithm>
#include <charconv>
#include <tuple>

namespace marn::update {

namespace {

bool is_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool is_identifier(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
  });
}

// A numeric part: digits without a leading zero, small enough for 64 bits.
std::optional<std::uint64_t> parse_number(std::string_view s) {
  if (!is_digits(s) || (s.size() > 1 && s[0] == '0')) return std::nullopt;
  std::uint64_t n = 0;
  // A value above 18446744073709551615 comes back as an error, so it is refused instead of
  // wrapping round.
  auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return n;
}

// Empty parts are kept, and empty text gives one empty part, so callers can refuse `1..3` and
// `1.0.0-`.
std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    std::size_t dot = s.find('.', start);
    parts.push_back(s.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

std::strong_ordering compare_identifiers(const std::string& a, const std::string& b) {
  const bool a_numeric = is_digits(a), b_numeric = is_digits(b);
  // `9` ranks below `10` because it is shorter. This relies on parse_version refusing leading
  // zeros.
  if (a_numeric && b_numeric) {
    // Without leading zeros, a longer number is the greater one; this holds past 64 bits too.
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a <=> b;
  }
  if (a_numeric != b_numeric) return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
  return a <=> b;  // ASCII order
}

}  // namespace

std::optional<Version> parse_version(std::string_view text) {
  std::string_view rest = text;
  // Metadata is cut off first because it may contain `-`: in `1.0.0+a-b` no pre-release begins.
  if (auto plus = rest.find('+'); plus != std::string_view::npos) {
    for (std::string_view id : split_dots(rest.substr(plus + 1)))
      if (!is_identifier(id)) return std::nullopt;
    rest = rest.substr(0, plus);
  }
  Version v;
  // The first `-` starts the pre-release; later ones belong to its identifiers, as in `1.0.0-x-y`.
  if (auto dash = rest.find('-'); dash != std::string_view::npos) {
    for (std::string_view id : split_dots(rest.substr(dash + 1))) {
      // `01` is refused, while `0` and `0a` pass.
      if (!is_identifier(id) || (is_digits(id) && id.size() > 1 && id[0] == '0')) return std::nullopt;
      v.pre_release.emplace_back(id);
    }
    rest = rest.substr(0, dash);
  }
  auto core = split_dots(rest);
  if (core.size() != 3) return std::nullopt;
  auto major = parse_number(core[0]), minor = parse_number(core[1]), patch = parse_number(core[2]);
  if (!major || !minor || !patch) return std::nullopt;
  v.major = *major;
  v.minor = *minor;
  v.patch = *patch;
  return v;
}

std::strong_ordering operator<=>(const Version& a, const Version& b) {
  if (auto c = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch); std::is_neq(c)) return c;
  // A release ranks above its pre-releases.
  if (a.pre_release.empty() != b.pre_release.empty())
    return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  for (std::size_t i = 0; i < std::min(a.pre_release.size(), b.pre_release.size()); ++i)
    if (auto c = compare_identifiers(a.pre_release[i], b.pre_release[i]); std::is_neq(c)) return c;
  // All shared identifiers are equal here, so `1.0.0-rc` ranks below `1.0.0-rc.1`, and two
  // releases compare 0 with 0.
  return a.pre_release.size() <=> b.pre_release.size();
}

bool operator==(const Version& a, const Version& b) { return std::is_eq(a <=> b); }

}  // namespace marn::update
