#pragma once
// Semantic versions (semver.org 2.0.0): reading them and their order of precedence.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace marn::update {

struct Version {
  std::uint64_t major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers; empty for a release
  // Build metadata is read and checked, but plays no part in precedence, so it is not kept.
};

// The version in `text`, or nothing when it is not a semantic version (no leading `v`, no
// leading zeros in numbers, identifiers of [0-9A-Za-z-] only).
std::optional<Version> parse_version(std::string_view text);

// Precedence: numbers compared as numbers; a pre-release below its release; pre-release
// identifiers compared one by one, numeric ones as numbers and below alphanumeric ones; a shorter
// list of equal identifiers first.
std::strong_ordering operator<=>(const Version& a, const Version& b);
bool operator==(const Version& a, const Version& b);

}  // namespace marn::update
