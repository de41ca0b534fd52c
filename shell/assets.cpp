/*
 * Turns a requested path into a decompressed file and its content type. resolve_asset tries a few
 * names in the table, and the first hit decides: decompress decodes it, and content_type_for
 * labels it by the name that matched, not by the one requested. Nothing is cached, so each request
 * decodes its file again.
 */
#include "shell/assets.h"

#include <brotli/decode.h>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

namespace marn {

namespace {

const EmbeddedFile* find(std::span<const EmbeddedFile> table, std::string_view path) {
  auto it = std::find_if(table.begin(), table.end(), [&](const EmbeddedFile& f) { return f.path == path; });
  // Points into the table itself, not into the span passed by value, so the answer stays valid as
  // long as the table does.
  return it == table.end() ? nullptr : &*it;
}

}  // namespace

std::string_view content_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> types{{
      {".html", "text/html"},
      {".js", "text/javascript"},  // module scripts are refused under any other type
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".woff2", "font/woff2"},
      {".webmanifest", "application/manifest+json"},
      {".json", "application/json"},
      {".ico", "image/x-icon"},
  }};
  // The comparison is case-sensitive: "/a.JS" gets the general binary type.
  for (auto [ext, type] : types)
    if (path.ends_with(ext)) return type;
  return "application/octet-stream";
}

Result<std::string> decompress(const EmbeddedFile& file) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), BrotliDecoderDestroyInstance);
  if (!state) return fail("no memory for decoding " + std::string(file.path));
  std::string out;
  std::size_t available_in = file.size;
  const uint8_t* next_in = file.data;
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  // With no output space offered, the decoder keeps its output in its own buffer, and
  // BrotliDecoderTakeOutput lends it out only until the next decoder call, so it is appended at
  // once. The whole input is given at the start; a cut-off file therefore ends the loop asking for
  // more input and counts as corrupt.
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    std::size_t available_out = 0;
    result = BrotliDecoderDecompressStream(state.get(), &available_in, &next_in, &available_out, nullptr, nullptr);
    std::size_t produced = 0;
    const uint8_t* chunk = BrotliDecoderTakeOutput(state.get(), &produced);
    out.append(reinterpret_cast<const char*>(chunk), produced);
  }
  if (result != BROTLI_DECODER_RESULT_SUCCESS) return fail(std::string(file.path) + " is corrupt");
  return out;
}

Result<Asset> resolve_asset(std::span<const EmbeddedFile> table, std::string_view path) {
  std::string wanted(path);
  if (wanted.empty() || wanted.ends_with('/')) wanted += "index.html";

  // "/login" is tried as "/login", "/login.html" and "/login/index.html" before the front page
  // answers, so real files win over routes.
  for (const std::string& candidate : {wanted, wanted + ".html", wanted + "/index.html", std::string("/index.html")}) {
    if (const EmbeddedFile* file = find(table, candidate)) {
      auto body = decompress(*file);
      // A damaged file ends the search with its error; falling through to the next candidate would
      // hide the damage behind the front page.
      if (!body) return fail(body.error());
      return Asset{candidate, std::move(*body), content_type_for(candidate)};
    }
  }
  return fail(std::string("the table has no /index.html"));
}

}  // namespace marn
