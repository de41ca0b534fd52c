#pragma once
// The update server's side: the request address made from the endpoint template, and the
// manifest it answers.

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "update/semver.h"

namespace marn::update {

// What the template's placeholders stand for.
struct RequestValues {
  std::string_view target = "linux";
  std::string_view arch = "x86_64";
  std::string_view current_version;
  std::string_view bundle_type;  // deb, rpm, appimage or unknown
};

// The template with each `{{name}}` replaced, in its literal and its percent-encoded form; the
// version is percent-encoded (its `+` too), the other values are plain words.
std::string request_url(std::string_view url_template, const RequestValues& values);

// A release the manifest offers, with the download for this platform.
struct Release {
  Version version;
  std::string version_text;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::string url;
  std::string signature;
};

// Longest manifest read.
inline constexpr std::size_t max_manifest_size = std::size_t{1} << 20;

// Reads a manifest body (JSON): its version, notes and date, and the download for
// `linux-x86_64-{bundle_type}`, else `linux-x86_64`, else the top-level `url` and `signature`.
Result<Release> parse_manifest(std::string_view body, std::string_view bundle_type);

}  // namespace marn::update
