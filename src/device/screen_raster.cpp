#include "device/screen_raster.h"

#include <string_view>

namespace kvel {

// raster: sized by VEL_SCREEN and shown by the program's presenter.
platform::Raster& ScreenRaster::raster() {
  if (!m_raster) {
    std::optional<std::string> setting = m_system.getenv("VEL_SCREEN");
    if (setting)
      m_raster.emplace(std::string_view(*setting));
    else
      m_raster.emplace();
    m_raster->set_presenter(&m_presenter);
  }
  return *m_raster;
}

// write_screen: the framebuffer, or a black screen when there is none yet.
platform::PngResult ScreenRaster::write_screen(const std::string& path) {
  platform::Raster& screen = raster();
  if (!screen.framebuffer().empty()) return platform::write_png(path, screen.framebuffer());
  platform::Framebuffer blank(platform::ScreenSize{screen.get_max_x() + 1, screen.get_max_y() + 1});
  return platform::write_png(path, blank);
}

}  // namespace kvel
