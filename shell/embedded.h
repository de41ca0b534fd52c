#pragma once
// Files compiled into the program, each Brotli-compressed. The tables are generated at build time.

#include <cstddef>
#include <span>
#include <string_view>

namespace marn {

struct EmbeddedFile {
  std::string_view path;  // leading '/', case-sensitive
  const unsigned char* data;
  std::size_t size;
};

std::span<const EmbeddedFile> embedded_assets();   // the front end
std::span<const EmbeddedFile> embedded_scripts();  // scripts the shell injects into its page

}  // namespace marn
