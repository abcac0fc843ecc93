// The pixels of the PC screen: the raster layer's framebuffer, made at the first drawing with
// the VEL_SCREEN size and shown by the program's graphics presenter (a window, the terminal
// or nothing). The screen device draws into it; the drawing session writes its status area.
#pragma once

#include <optional>
#include <string>

#include "platform/graphics_presenter.h"
#include "platform/png_writer.h"
#include "platform/raster.h"
#include "platform/system.h"

namespace kvel {

class ScreenRaster {
 public:
  ScreenRaster(platform::System& system, platform::GraphicsPresenter& presenter)
      : m_system(system), m_presenter(presenter) {}
  ScreenRaster(const ScreenRaster&) = delete;
  ScreenRaster& operator=(const ScreenRaster&) = delete;

  // The raster, made on first use.
  platform::Raster& raster();
  // Writes the screen as a PNG file: the framebuffer as it is, or a black screen of the
  // configured size when nothing has been drawn yet.
  platform::PngResult write_screen(const std::string& path);

 private:
  platform::System& m_system;
  platform::GraphicsPresenter& m_presenter;
  std::optional<platform::Raster> m_raster;
};

}  // namespace kvel
