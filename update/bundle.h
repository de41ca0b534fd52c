#pragma once
// The kinds of package the program is installed from.

#include <string_view>

namespace marn::update {

enum class BundleKind { appimage, deb, rpm, unknown };

// The kind's name in the update request, the manifest's platform keys, the release script's
// trusted comment and the install helper's arguments.
std::string_view bundle_name(BundleKind kind);

// The kind a name stands for; unknown for any other text.
BundleKind bundle_named(std::string_view name);

}  // namespace marn::update
