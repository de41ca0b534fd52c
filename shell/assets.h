#pragma once
// Serving the embedded front end: path lookup with the single-page fallbacks, content types, decompression.

#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "shell/embedded.h"

namespace marn {

struct Asset {
  std::string path;  // the table entry that answered
  std::string body;  // decompressed
  std::string_view content_type;
  bool is_html() const { return path.ends_with(".html"); }
};

std::string_view content_type_for(std::string_view path);

// Brotli-decodes one embedded file, or says that its bytes are corrupt.
Result<std::string> decompress(const EmbeddedFile& file);

// Every path gets an answer as long as the table holds `/index.html`: unknown paths
// are front-end routes and get the page. An error only for a broken table.
Result<Asset> resolve_asset(std::span<const EmbeddedFile> table, std::string_view path);

}  // namespace marn
