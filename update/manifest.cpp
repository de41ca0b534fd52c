/*
 * Fills the placeholders of the update address and turns the server's JSON answer into a Release;
 * nothing is fetched here. parse_manifest checks size and nesting before it parses, reads version,
 * notes and date from the top level, then picks the one object that supplies both url and
 * signature. The first step that fails ends the reading with an error, so a partly filled Release
 * is not returned.
 */
#include "update/manifest.h"

#include <glib.h>

#include "base/json.h"
#include "base/text.h"

namespace marn::update {

namespace {

// Turns 1.2.0+5 into 1.2.0%2B5; servers commonly read a bare plus sign in a query as a space.
std::string percent_encoded(std::string_view value) {
  // Only unreserved characters stay as they are; `+` among the rest.
  g_autofree char* escaped = g_uri_escape_string(std::string(value).c_str(), nullptr, FALSE);
  return escaped;
}

std::string replace_placeholder(std::string url, std::string_view name, std::string_view value) {
  const std::string literal = "{{" + std::string(name) + "}}";
  url = replace_all(url, literal, value);
  // The same placeholder after its braces were percent-encoded, for example %7B%7Barch%7D%7D.
  return replace_all(url, "%7B%7B" + std::string(name) + "%7D%7D", value);
}

// A text member, nothing when absent or null, an error when of another type.
Result<std::optional<std::string>> optional_text(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::optional<std::string>();
  if (!it->is_string()) return fail("the update manifest's " + std::string(key) + " is not a text");
  return std::optional<std::string>(it->get<std::string>());
}

Result<std::string> required_text(const json& object, const char* key, std::string_view where) {
  auto value = optional_text(object, key);
  if (!value) return fail(value.error());
  // An empty text counts as missing, so callers get a text with at least one character.
  if (!*value || (*value)->empty()) return fail("the update manifest has no " + std::string(key) + std::string(where));
  return std::move(**value);
}

// The platform entry for this program: its own bundle's key first, then the plain platform.
Result<const json*> platform_entry(const json& platforms, std::string_view bundle_type) {
  if (!platforms.is_object()) return fail(std::string("the update manifest's platforms is not an object"));
  // For a deb the keys are linux-x86_64-deb, then linux-x86_64. The first key present decides: if
  // its value is not an object, that is an error and the plain key is not tried.
  for (const std::string& key : {"linux-x86_64-" + std::string(bundle_type), std::string("linux-x86_64")}) {
    auto it = platforms.find(key);
    if (it == platforms.end()) continue;
    if (!it->is_object()) return fail("the update manifest's platform " + key + " is not an object");
    // Points into the caller's JSON, which must stay alive and unchanged while the entry is used.
    return &*it;
  }
  return fail(std::string("the update manifest has no download for linux-x86_64"));
}

}  // namespace

std::string request_url(std::string_view url_template, const RequestValues& values) {
  std::string url(url_template);
  url = replace_placeholder(url, "target", values.target);
  url = replace_placeholder(url, "arch", values.arch);
  url = replace_placeholder(url, "current_version", percent_encoded(values.current_version));
  return replace_placeholder(url, "bundle_type", values.bundle_type);
}

Result<Release> parse_manifest(std::string_view body, std::string_view bundle_type) {
  if (body.size() > max_manifest_size) return fail(std::string("the update manifest is too large"));
  if (nested_deeper_than(body, max_json_depth)) return fail(std::string("the update manifest nests too deep"));
  // With exceptions turned off, malformed JSON comes back as a discarded value, which the next
  // test turns into an error.
  json manifest = json::parse(body, nullptr, false);
  if (manifest.is_discarded() || !manifest.is_object())
    return fail(std::string("the update manifest is not a JSON object"));

  Release release;
  auto version = required_text(manifest, "version", "");
  if (!version) return fail(version.error());
  auto parsed = parse_version(*version);
  if (!parsed) return fail("the update manifest's version " + *version + " is not a semantic version");
  release.version = std::move(*parsed);
  release.version_text = std::move(*version);
  auto notes = optional_text(manifest, "notes");
  if (!notes) return fail(notes.error());
  release.notes = std::move(*notes);
  auto pub_date = optional_text(manifest, "pub_date");
  if (!pub_date) return fail(pub_date.error());
  release.pub_date = std::move(*pub_date);

  const json* download = &manifest;
  std::string_view where = " at its top level";
  // Once a platforms member exists, the top-level url and signature are out of the running, even
  // when no platform entry fits. The text in where makes the error name the place that was
  // searched.
  if (manifest.contains("platforms")) {
    auto entry = platform_entry(manifest.at("platforms"), bundle_type);
    if (!entry) return fail(entry.error());
    download = *entry;
    where = " for this platform";
  }
  auto url = required_text(*download, "url", where);
  if (!url) return fail(url.error());
  auto signature = required_text(*download, "signature", where);
  if (!signature) return fail(signature.error());
  release.url = std::move(*url);
  release.signature = std::move(*signature);
  return release;
}

}  // namespace marn::update
