#pragma once
// The forms of what the page passes to the runner commands, and of what the engine lists.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runner/failure.h"
#include "base/result.h"

namespace marn::runner {

// Every runner key the cloud issues starts with this.
inline constexpr std::string_view runner_key_prefix = "mrn_";

// "pc_" and 20 characters of the URL-safe base64 alphabet.
bool valid_computer_id(std::string_view id);

// The key prefix and 43 characters of the URL-safe base64 alphabet.
bool valid_runner_key(std::string_view key);

// The cloud URL as a container reaches it: trailing slashes dropped, and a loopback host
// replaced by the engine's name for the host machine. Only `cloud_url` and the loopback
// development address are allowed.
Result<std::string, Failure> container_url(std::string_view url, bool podman, std::string_view cloud_url);

// Whether the URL points at the loopback development address.
bool is_local(std::string_view url);

// (computer id, state) of each runner container in the engine's "name<TAB>state" listing.
std::vector<std::pair<std::string, std::string>> parse_local(std::string_view listing);

}  // namespace marn::runner
