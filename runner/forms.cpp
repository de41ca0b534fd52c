/*
 * Checks ids, keys and URLs before they go into an engine's command line, and turns the engine's
 * container listing back into ids and states. The listing is held to the same id check as the
 * page's input, so foreign containers drop out.
 */
#include "runner/forms.h"

#include <glib.h>

#include <algorithm>

#include "base/text.h"
#include "base/url.h"

namespace marn::runner {

namespace {

constexpr std::string_view dev_urls[] = {dev_cloud_origin, dev_cloud_origin_by_name};
constexpr std::string_view container_prefix = "marn-runner-";

bool url_safe_base64(std::string_view s) {
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return g_ascii_isalnum(c) || c == '-' || c == '_'; });
}

}  // namespace

bool valid_computer_id(std::string_view id) {
  // 23 is the 3 characters of "pc_" plus 20. The alphabet has no slash, colon or space, so an id
  // fits unchanged into container, volume and label names.
  return id.size() == 23 && id.starts_with("pc_") && url_safe_base64(id.substr(3));
}

bool valid_runner_key(std::string_view key) {
  return key.size() == runner_key_prefix.size() + 43 && key.starts_with(runner_key_prefix) &&
         url_safe_base64(key.substr(runner_key_prefix.size()));
}

Result<std::string, Failure> container_url(std::string_view url, bool podman, std::string_view cloud_url) {
  while (url.ends_with('/')) url.remove_suffix(1);
  if (url != cloud_url && std::find(std::begin(dev_urls), std::end(dev_urls), url) == std::end(dev_urls)) {
    return fail(Failure{"url_not_allowed", cut_chars(url, 80)});
  }
  std::string host = podman ? "//host.containers.internal" : "//host.docker.internal";
  return replace_all(replace_all(url, "//127.0.0.1", host), "//localhost", host);
}

bool is_local(std::string_view url) {
  // Both prefixes are 16 characters long. The port is not looked at.
  return url.size() >= 16 && (url.starts_with("http://127.0.0.1") || url.starts_with("http://localhost"));
}

std::vector<std::pair<std::string, std::string>> parse_local(std::string_view listing) {
  std::vector<std::pair<std::string, std::string>> entries;
  for (std::size_t from = 0; from < listing.size();) {
    // The last line may lack a line feed; min then turns npos into the listing's end, and the step
    // past it ends the loop.
    std::size_t end = std::min(listing.find('\n', from), listing.size());
    std::string line = trim(listing.substr(from, end - from));
    from = end + 1;

    std::size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    std::string name = trim(std::string_view(line).substr(0, tab));
    // A name of slashes alone is erased whole, as npos means "to the end", and then fails the
    // prefix test.
    name.erase(0, name.find_first_not_of('/'));
    if (!name.starts_with(container_prefix)) continue;
    std::string id = name.substr(container_prefix.size());
    if (!valid_computer_id(id)) continue;

    std::string state = trim(std::string_view(line).substr(tab + 1));
    g_autofree gchar* lower = g_utf8_strdown(state.data(), static_cast<gssize>(state.size()));
    // `lower` is freed at the end of each round, so the entry takes its text from cut_chars before
    // that.
    entries.emplace_back(std::move(id), cut_chars(lower, 20));
  }
  return entries;
}

}  // namespace marn::runner
