#pragma once
// A folder only its owner may enter, for data that is nobody else's.

#include <filesystem>

#include "base/result.h"

namespace marn {

// Makes `dir` private to the user: created 0700 when missing, set to 0700 when it exists with other
// rights. A missing parent is created 0700, as XDG asks of a missing home; an existing one is never
// changed. A link at `dir` is not followed: a link, a file or another user's folder there is an error.
Result<void> make_private_dir(const std::filesystem::path& dir);

}  // namespace marn
