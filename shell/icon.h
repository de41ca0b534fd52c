#pragma once
#include <cstdint>
#include <vector>

namespace marn {

inline constexpr int window_icon_size = 32;

// The window icon as straight RGBA rows: a blue bot face with two eyes on a dark rounded tile.
std::vector<std::uint8_t> window_icon_rgba();

}  // namespace marn
