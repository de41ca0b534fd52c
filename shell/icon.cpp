/*
 * Computes the window icon instead of loading it: sample colours a single point, and
 * window_icon_rgba averages a grid of such points for each pixel, which smooths the edges.
 */
#include "shell/icon.h"

#include <algorithm>
#include <cmath>

namespace marn {

namespace {

struct Rgba {
  double r, g, b, a;
};

// Colour of one point of the unit square.
Rgba sample(double x, double y) {
  constexpr Rgba clear{0, 0, 0, 0}, tile{11, 10, 9, 255}, face{111, 149, 255, 255};
  constexpr double corner = 0.22;
  // dx and dy are zero except near the edges, so only corners are rounded. At (0, 0) both are
  // 0.22, and 0.0968 exceeds 0.0484: clear.
  double dx = std::max(std::abs(x - 0.5) - (0.5 - corner), 0.0);
  double dy = std::max(std::abs(y - 0.5) - (0.5 - corner), 0.0);
  if (dx * dx + dy * dy > corner * corner) return clear;
  auto eye = [&](double ex) { return std::pow((x - ex) / 0.045, 2) + std::pow((y - 0.47) / 0.07, 2) <= 1; };
  // Tested before the face, which would otherwise cover the eyes.
  if (eye(0.42) || eye(0.58)) return tile;
  if (std::pow(x - 0.5, 2) + std::pow(y - 0.52, 2) <= 0.3 * 0.3) return face;
  return tile;
}

}  // namespace

std::vector<std::uint8_t> window_icon_rgba() {
  constexpr int n = window_icon_size, samples = 4;
  std::vector<std::uint8_t> pixels(std::size_t{n} * n * 4);
  for (int py = 0; py < n; ++py) {
    for (int px = 0; px < n; ++px) {
      Rgba sum{0, 0, 0, 0};
      for (int sy = 0; sy < samples; ++sy) {
        for (int sx = 0; sx < samples; ++sx) {
          Rgba s = sample((px + (sx + 0.5) / samples) / n, (py + (sy + 0.5) / samples) / n);
          // Colours are weighted by alpha so that clear samples do not darken the rim. With 8 tile
          // and 8 clear samples, red stays 11 and alpha becomes 128.
          sum = {sum.r + s.r * s.a, sum.g + s.g * s.a, sum.b + s.b * s.a, sum.a + s.a};
        }
      }
      auto* out = &pixels[static_cast<std::size_t>(py * n + px) * 4];
      // A pixel with only clear samples would otherwise divide zero by zero.
      double weight = sum.a > 0 ? sum.a : 1;
      out[0] = static_cast<std::uint8_t>(std::lround(sum.r / weight));
      out[1] = static_cast<std::uint8_t>(std::lround(sum.g / weight));
      out[2] = static_cast<std::uint8_t>(std::lround(sum.b / weight));
      out[3] = static_cast<std::uint8_t>(std::lround(sum.a / (samples * samples)));
    }
  }
  return pixels;
}

}  // namespace marn
