#include "vt/cursor_colour.hpp"

#include <algorithm>
#include <array>
#include <optional>

namespace newexp {
namespace {

// A grey is light enough to show on black, and not so bright that it passes for white text.
constexpr int kDarkest = 0x90;
constexpr int kBrightest = 0xE0;
constexpr int kMostTint = 0x20;  // between the brightest and the dimmest of the three components

std::optional<int> hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

// One component of 1 to 4 hex digits, scaled to 0-255.
std::optional<int> component(std::string_view digits) {
  if (digits.empty() || digits.size() > 4) return std::nullopt;
  int value = 0;
  for (char c : digits) {
    const std::optional<int> d = hex_digit(c);
    if (!d) return std::nullopt;
    value = value * 16 + *d;
  }
  const int most = (1 << (4 * static_cast<int>(digits.size()))) - 1;
  return value * 255 / most;
}

std::optional<std::array<int, 3>> components(std::string_view colour) {
  std::array<std::string_view, 3> parts;
  if (colour.starts_with("rgb:")) {
    colour.remove_prefix(4);
    for (std::size_t i = 0; i < 3; ++i) {
      const std::size_t slash = colour.find('/');
      if ((slash == std::string_view::npos) != (i == 2)) return std::nullopt;
      parts[i] = colour.substr(0, slash);
      colour = slash == std::string_view::npos ? std::string_view() : colour.substr(slash + 1);
    }
  } else if (colour.starts_with("#") && colour.size() > 1 && (colour.size() - 1) % 3 == 0) {
    const std::size_t width = (colour.size() - 1) / 3;
    for (std::size_t i = 0; i < 3; ++i) parts[i] = colour.substr(1 + i * width, width);
  } else {
    return std::nullopt;
  }
  std::array<int, 3> values{};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::optional<int> value = component(parts[i]);
    if (!value) return std::nullopt;
    values[i] = *value;
  }
  return values;
}

}  // namespace

bool is_light_grey(std::string_view colour) {
  const std::optional<std::array<int, 3>> rgb = components(colour);
  if (!rgb) return false;
  const auto [dimmest, brightest] = std::minmax_element(rgb->begin(), rgb->end());
  return *dimmest >= kDarkest && *brightest <= kBrightest && *brightest - *dimmest <= kMostTint;
}

std::string_view cursor_colour_reset(std::string_view term) {
  return term.starts_with("rxvt-unicode") ? "\x1b]112\x07" : "\x1b]112\x1b\\";
}

std::string cursor_colour_setting(std::string_view colour) { return "\x1b]12;" + std::string(colour) + "\x1b\\"; }

}  // namespace newexp
