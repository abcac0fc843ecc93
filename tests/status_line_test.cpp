// The status line reaches the terminal as soon as it is written, not at the next key.
#include <gtest/gtest.h>

#include <string>

#include "base/status_line.h"

namespace kvel::testing {
namespace {

// Keeps row 25 as each presentation showed it.
struct RowPresenter : platform::ScreenPresenter {
  std::vector<std::string> shown;
  void present(const platform::TextScreen& screen) override {
    std::string row;
    for (int column = 1; column <= platform::TextScreen::kColumns; ++column)
      row += static_cast<char>(screen.cell(column, StatusLine::kRow).ch);
    while (!row.empty() && row.back() == ' ') row.pop_back();
    shown.push_back(row);
  }
};

TEST(StatusLineTest, ATextIsShownAtOnce) {
  platform::TextScreen screen;
  RowPresenter presenter;
  screen.set_presenter(&presenter);
  StatusLine line(screen);
  line.show("KVEL V3.2d,  Compiling...");
  line.show("Saving file");
  EXPECT_EQ(presenter.shown,
            (std::vector<std::string>{" KVEL V3.2d,  Compiling...", " Saving file"}));
  line.set_aborting();
  line.show("not shown");
  EXPECT_EQ(presenter.shown.size(), 2u);
}

}  // namespace
}  // namespace kvel::testing
