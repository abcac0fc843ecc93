#include "graphics/colors.h"

namespace kvel {

// find_color: the first entry of that name in table order.
std::optional<std::uint32_t> find_color(std::string_view name) {
  for (const NamedColor& color : kColors)
    if (color.keyword == name) return color.value;
  return std::nullopt;
}

}  // namespace kvel
