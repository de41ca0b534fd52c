#pragma once
// JSON as every part reads and writes it.

#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace marn {

// Ordered so that records keep the member order the page expects.
using json = nlohmann::ordered_json;

// The JSON text of a value; text that is not valid UTF-8 is written with U+FFFD, so this never throws.
std::string to_text(const json& value);

// Deepest nesting of arrays and objects a message from the page may have. Copying and writing JSON
// recurse once per level, so deeper text is refused before it is parsed.
inline constexpr std::size_t max_json_depth = 128;

// Whether arrays and objects in the JSON text nest deeper than `limit`, counted without parsing
// (brackets inside strings do not count). Text that is not JSON may answer either way.
bool nested_deeper_than(std::string_view text, std::size_t limit);

}  // namespace marn
