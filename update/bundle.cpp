/*
 * Turns package kinds into names and back, with the switch in bundle_name as the one place where
 * the names are written.
 */
#include "update/bundle.h"

#include <array>

namespace marn::update {

namespace {

// A new kind must be added here as well, or bundle_named answers unknown for its name.
constexpr std::array kinds{BundleKind::appimage, BundleKind::deb, BundleKind::rpm};

}  // namespace

std::string_view bundle_name(BundleKind kind) {
  switch (kind) {
    case BundleKind::appimage:
      return "appimage";
    case BundleKind::deb:
      return "deb";
    case BundleKind::rpm:
      return "rpm";
    case BundleKind::unknown:
      break;
  }
  return "unknown";
}

BundleKind bundle_named(std::string_view name) {
  for (BundleKind kind : kinds)
    if (bundle_name(kind) == name) return kind;
  return BundleKind::unknown;
}

}  // namespace marn::update
