#include "base/status_line.h"

namespace kvel {

namespace {

constexpr std::uint8_t kStatusAttribute =
    platform::make_attribute(platform::kWhite, platform::kBlack);
constexpr std::uint8_t kHelpAttribute =
    platform::make_attribute(platform::kBlack, platform::kLightGray);

}  // namespace

void StatusLine::show(const std::string& text) {
  if (m_aborting) return;
  m_screen.fill_row(kRow, ' ', kStatusAttribute);
  m_screen.write_at(kColumn, kRow, text, kStatusAttribute);
  m_text = text;
  m_dirty = true;
  // Shown at once: the text may announce a long compile or a wait that follows.
  m_screen.present();
}

void StatusLine::restore_help_line() {
  if (m_aborting) return;
  m_screen.fill_row(kRow, ' ', kHelpAttribute);
  m_screen.write_at(kColumn, kRow, kHelpLine, kHelpAttribute);
  m_text.clear();
  m_dirty = false;
}

}  // namespace kvel
