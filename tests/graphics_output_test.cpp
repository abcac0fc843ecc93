// Where the graphics screen goes: PNG files read back with libpng, the terminal's half-block
// picture, the choice of presenter, the window's keys and mouse (on SDL's off-screen
// driver) and the keyboard that merges the window's keys with the terminal's.
#include <SDL.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/graphics_keyboard.h"
#include "platform/pixel_terminal_presenter.h"
#include "platform/png_writer.h"
#include "platform/presenter_choice.h"
#include "platform/raster.h"
#include "platform/sdl_presenter.h"
#include "test_system.h"

namespace kvel::platform {
namespace {

// A drawing with every colour, lines, an ellipse and text.
void draw_sample(Raster& raster) {
  // Bar number colour covers x from colour * 20 to colour * 20 + 19, both ends included, so colour
  // 3 fills 60 to 79 and neighbouring bars touch without overlapping.
  for (int colour = 0; colour < kPaletteSize; ++colour) {
    raster.set_fill_style(FillStyle::Solid, colour);
    raster.bar(colour * 20, 0, colour * 20 + 19, 30);
  }
  raster.set_color(14);
  // The coordinates are those of a 640 x 480 screen, so the same drawing also fits inside the 800
  // x 600 one.
  raster.line(0, 479, 639, 40);
  raster.set_color(9);
  raster.ellipse(320, 240, 0, 270, 100, 60);
  raster.set_color(15);
  raster.out_text_xy(10, 460, "KVEL 3.2");
}

// --- PNG files

struct ReadPng {
  // Stays false until the pixels have been read as well. Width and height may already be filled in
  // while this is false, so test it before using the rest.
  bool ok = false;
  // Tells how the file itself stores its pixels; rgb is converted to three bytes either way.
  bool palette = false;
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // 3 bytes a pixel
};

// Reads a PNG file with libpng's simplified reader, as RGB.
ReadPng read_png(const std::string& path) {
  ReadPng result;
  png_image image;
  // The simplified libpng interface needs a zeroed structure with its version set before the first
  // call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return result;
  // Read before the next statement overwrites format: at this point it still describes the file,
  // afterwards the layout wanted in memory.
  result.palette = (image.format & PNG_FORMAT_FLAG_COLORMAP) != 0;
  image.format = PNG_FORMAT_RGB;
  result.width = static_cast<int>(image.width);
  result.height = static_cast<int>(image.height);
  // The size macro works from the format and dimensions in image, so the format has to be set
  // first. A 640 x 480 picture in RGB takes 921600 bytes.
  result.rgb.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means rows packed without gaps, which png_matches relies on when it computes
  // offsets. No colour map is passed because the requested format has none.
  result.ok = png_image_finish_read(&image, nullptr, result.rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return result;
}

// Whether every pixel of the PNG is the palette colour of the framebuffer's pixel.
::testing::AssertionResult png_matches(const ReadPng& png, const Framebuffer& framebuffer) {
  // Equal sizes are a precondition of the loop, which uses the same x and y to index both the
  // PNG's bytes and the framebuffer.
  if (png.width != framebuffer.width() || png.height != framebuffer.height())
    return ::testing::AssertionFailure() << "size " << png.width << "x" << png.height;
  for (int y = 0; y < png.height; ++y)
    for (int x = 0; x < png.width; ++x) {
      // Rows follow each other without padding, so in a picture 640 wide the pixel (2, 1) starts
      // at byte (640 + 2) * 3 = 1926.
      const std::uint8_t* p = &png.rgb[(static_cast<std::size_t>(y) * png.width + x) * 3];
      Rgb want = kPcPalette[framebuffer.at(x, y)];
      if (Rgb{p[0], p[1], p[2]} != want) return ::testing::AssertionFailure() << "pixel " << x << "," << y;
    }
  return ::testing::AssertionSuccess();
}

TEST(PngWriter, WritesAPaletteImageEqualToTheFramebuffer) {
  testing::ScratchDirectory scratch;
  // The first pass leaves the screen setting unset, the second asks for 800x600. Both write to the
  // same path, so the second also has to replace an existing file.
  for (std::optional<std::string_view> setting : {std::optional<std::string_view>{}, {"800x600"}}) {
    Raster raster(setting);
    ASSERT_EQ(raster.init_graph(kDetectDriver, 0), GraphResult::Ok);
    draw_sample(raster);
    std::string path = scratch.file("drawing.png");
    PngResult written = write_png(path, raster.framebuffer());
    ASSERT_TRUE(written.ok) << written.message;
    ReadPng png = read_png(path);
    ASSERT_TRUE(png.ok);
    // png_matches compares colours after conversion to RGB and would accept a true-colour file
    // too, so the palette storage needs its own check.
    EXPECT_TRUE(png.palette);
    EXPECT_TRUE(png_matches(png, raster.framebuffer()));
  }
}

TEST(PngWriter, ReportsWhyAFileCannotBeWritten) {
  testing::ScratchDirectory scratch;
  Raster raster;
  // init_graph has not been called yet, so there is no drawing to save. The writer has to refuse
  // with a message instead of producing an empty file.
  PngResult unopened = write_png(scratch.file("a.png"), raster.framebuffer());
  EXPECT_FALSE(unopened.ok);
  EXPECT_FALSE(unopened.message.empty());
  ASSERT_EQ(raster.init_graph(kDetectDriver, 0), GraphResult::Ok);
  // The raster is now in graphics mode, so what fails here is the path. The writer must not create
  // the absent directories, which the last check confirms.
  PngResult missing_directory = write_png(scratch.file("no/such/dir/a.png"), raster.framebuffer());
  EXPECT_FALSE(missing_directory.ok);
  EXPECT_FALSE(missing_directory.message.empty());
  EXPECT_FALSE(scratch.exists("no/such/dir/a.png"));
}

// --- The terminal's picture

TEST(TerminalPicture, TheFramebufferShrinksToFitAboveTwoStatusLines) {
  Raster raster;
  ASSERT_EQ(raster.init_graph(kDetectDriver, 0), GraphResult::Ok);
  struct Case {
    int columns, rows;
    int picture_columns, picture_rows;
  };
  // A cell is one terminal pixel wide and two high, and two rows are kept for the status lines.
  // For 200 x 60 that leaves 58 rows or 116 pixels, and 116 * 640 / 480 = 154.67 is cut to 154
  // columns. For 1 x 3 the width would give less than one pixel down, yet one row remains.
  const Case cases[] = {
      {80, 26, 64, 24},    // the height limits: 48 pixels down, 64 across
      {40, 100, 40, 15},   // the width limits: 40 across, 30 down
      {200, 60, 154, 58},  // 116 pixels down
      {1, 3, 1, 1},
  };
  for (const Case& c : cases) {
    TerminalPicture picture = make_terminal_picture(raster.framebuffer(), c.columns, c.rows);
    EXPECT_EQ(picture.columns, c.picture_columns) << c.columns << "x" << c.rows;
    EXPECT_EQ(picture.rows, c.picture_rows) << c.columns << "x" << c.rows;
    EXPECT_EQ(picture.cells.size(), static_cast<std::size_t>(picture.columns * picture.rows));
    // The 3 is one picture row plus the two status lines, the smallest size a non-empty picture
    // needs. In the cases listed the maximum is the terminal's own height.
    EXPECT_LE(picture.rows + 2, std::max(c.rows, 3));
  }
  // Having no room to draw in and having nothing to draw both give a picture without cells.
  EXPECT_EQ(make_terminal_picture(raster.framebuffer(), 0, 0).cells.size(), 0u);
  EXPECT_EQ(make_terminal_picture(Framebuffer(), 80, 25).cells.size(), 0u);
}

TEST(TerminalPicture, ACellsPixelIsTheMiddleOfTheFramebufferItShows) {
  // Only the picture's dimensions matter to this mapping, so no cells are filled in; the
  // framebuffer's size is passed separately.
  TerminalPicture picture;
  picture.columns = 74;
  picture.rows = 28;
  struct Case {
    int column, row;
    MousePosition pixel;
  };
  // The middle is (column + 0.5) * width / columns, rounded down, and likewise for rows. Column 12
  // gives 12.5 * 640 / 74 = 108.1, so 108; row 18 gives 18.5 * 480 / 28 = 317.1, so 317. A cell
  // outside is first moved to the nearest edge: 200 becomes column 73, -5 becomes column 0.
  const Case cases[] = {
      {0, 0, {4, 8}},         // 640 / 74 = 8.65 pixels across a cell, 480 / 28 = 17.1 down
      {12, 18, {108, 317}},
      {73, 27, {635, 471}},
      {200, 200, {635, 471}},  // outside: the nearest cell
      {-5, -1, {4, 8}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pixel_of_cell(picture, 640, 480, c.column, c.row), c.pixel) << c.column << "," << c.row;
  // A picture with no columns or rows would mean dividing by zero; the default position comes back
  // instead.
  EXPECT_EQ(pixel_of_cell(TerminalPicture{}, 640, 480, 3, 3), MousePosition{});
}

TEST(TerminalPicture, ThinLinesSurviveTheShrinkingAndAreasKeepTheirColour) {
  Raster raster;
  ASSERT_EQ(raster.init_graph(kDetectDriver, 0), GraphResult::Ok);
  raster.set_fill_style(FillStyle::Solid, 15);
  raster.bar(0, 0, 639, 479);  // a white page
  raster.set_color(0);
  raster.line(0, 243, 639, 243);  // one black pixel row
  raster.set_fill_style(FillStyle::Solid, 4);
  // Covers terminal pixels 0 to 9 each way at this scale, so both halves of cell (0, 0) lie wholly
  // inside it.
  raster.bar(0, 0, 99, 99);
  const std::string long_message =
      "the new message, which is longer than the sixty-four columns of this terminal";
  // Set before the picture is made, because the picture takes its status lines from the
  // framebuffer it is given.
  raster.set_status_lines("the previous message", long_message);
  // 64 x 26: 64 x 48 terminal pixels, 10 x 10 framebuffer pixels each.
  TerminalPicture picture = make_terminal_picture(raster.framebuffer(), 64, 26);
  ASSERT_EQ(picture.columns, 64);
  ASSERT_EQ(picture.rows, 24);
  // Terminal pixel row 24 holds framebuffer rows 240-249 (with the black line): cell row 12.
  for (int column = 0; column < picture.columns; ++column) {
    // The black line is one row in ten of this terminal pixel, so an average or a majority vote
    // would lose it; it has to win the whole pixel. Pixel row 24 is even and therefore the top
    // half; row 25, the bottom half, holds rows 250-259, all white.
    EXPECT_EQ(picture.cell(column, 12).top, 0) << column;
    EXPECT_EQ(picture.cell(column, 12).bottom, 15) << column;
  }
  EXPECT_EQ(picture.cell(0, 0), (HalfBlockCell{4, 4}));
  EXPECT_EQ(picture.cell(63, 0), (HalfBlockCell{15, 15}));
  EXPECT_EQ(picture.status_lines[0], "the previous message");
  // The message has 77 characters, so its last 13 are cut. It must not wrap, as that would take a
  // third line.
  EXPECT_EQ(picture.status_lines[1], long_message.substr(0, 64));
}

// --- Choosing the presenter

TEST(PresenterChoice, AWindowThenTheTerminalThenNothing) {
  struct Case {
    bool headless, window_opens, terminal;
    PresenterKind kind;
  };
  // The flags are in the order headless, window_opens, terminal. In {true, true, false} a window
  // could open, but headless rules it out and no terminal is there to take over, so the result is
  // None.
  const Case cases[] = {
      {false, true, true, PresenterKind::Window},    {false, true, false, PresenterKind::Window},
      {false, false, true, PresenterKind::Terminal}, {false, false, false, PresenterKind::None},
      // Headless keeps drawings out of a window; the terminal still shows them.
      {true, true, true, PresenterKind::Terminal},   {true, false, true, PresenterKind::Terminal},
      {true, true, false, PresenterKind::None},
  };
  for (const Case& c : cases)
    EXPECT_EQ(choose_presenter_kind(c.headless, c.window_opens, c.terminal), c.kind)
        << c.headless << c.window_opens << c.terminal;
}

TEST(PresenterChoice, HeadlessIsAnySettingButEmptyOrZero) {
  EXPECT_FALSE(headless_requested(std::nullopt));
  EXPECT_FALSE(headless_requested(std::string("")));
  EXPECT_FALSE(headless_requested(std::string("0")));
  EXPECT_TRUE(headless_requested(std::string("1")));
  // The text is not read as a number or a yes/no word: "yes" counts just as "1" does.
  EXPECT_TRUE(headless_requested(std::string("yes")));
  EXPECT_FALSE(display_named({}));
  // The second and third values are the ones that can name a display, and either is enough. An
  // empty string counts as not set.
  EXPECT_FALSE(display_named({std::nullopt, std::string(""), std::nullopt}));
  EXPECT_TRUE(display_named({std::nullopt, std::string(":0"), std::nullopt}));
  EXPECT_TRUE(display_named({std::nullopt, std::nullopt, std::string("wayland-0")}));
}

TEST(PresenterChoice, WithoutADisplayOrTerminalNothingShowsTheScreen) {
  // No display named, so SDL is not even tried; no terminal either.
  std::unique_ptr<GraphicsPresenter> presenter = open_graphics_presenter({}, nullptr);
  // The caller gets a real presenter object even when nothing is shown, so it can be used without
  // a null check.
  ASSERT_TRUE(presenter);
  EXPECT_EQ(presenter->kind(), PresenterKind::None);
  // A display is named this time, but the first value asks for headless, so no window is opened;
  // the null terminal then leaves None.
  std::unique_ptr<GraphicsPresenter> headless =
      open_graphics_presenter({std::string("1"), std::string(":0"), std::nullopt}, nullptr);
  EXPECT_EQ(headless->kind(), PresenterKind::None);
}

// --- The window's keys

TEST(WindowKeys, KeysWithoutTextBecomeTheirBiosKeys) {
  struct Case {
    SDL_Keycode keycode;
    Uint16 modifiers;
    BiosKey key;
  };
  // A BiosKey lists the scan code, the character and the shift bits. Ctrl with a letter gives the
  // letter's place in the alphabet, so C is 3 and S is 19, and left and right Ctrl give the same
  // bit. Alt with a letter keeps the scan code but has character 0.
  const Case cases[] = {
      {SDLK_UP, 0, special_key(scan::kUp)},
      {SDLK_F10, 0, special_key(scan::kF10)},
      {SDLK_PAGEDOWN, 0, special_key(scan::kPgDn)},
      {SDLK_DELETE, 0, special_key(scan::kDel)},
      {SDLK_RETURN, 0, BiosKey{scan::kEnter, 13, 0}},
      {SDLK_KP_ENTER, 0, BiosKey{scan::kEnter, 13, 0}},
      {SDLK_ESCAPE, 0, BiosKey{scan::kEsc, 27, 0}},
      {SDLK_BACKSPACE, 0, BiosKey{scan::kBackspace, 8, 0}},
      {SDLK_KP_MINUS, 0, BiosKey{scan::kKeypadMinus, '-', 0}},
      {SDLK_LEFT, KMOD_LSHIFT, BiosKey{scan::kLeft, 0, kShiftLeft}},
      {SDLK_x, KMOD_LALT, BiosKey{scan::kX, 0, kAlt}},
      {SDLK_c, KMOD_LCTRL, BiosKey{46, 3, kControl}},
      {SDLK_s, KMOD_RCTRL, BiosKey{31, 19, kControl}},
  };
  for (const Case& c : cases) {
    std::optional<BiosKey> key = bios_key_for_sdl_key(c.keycode, c.modifiers);
    ASSERT_TRUE(key) << c.keycode;
    EXPECT_EQ(*key, c.key) << c.keycode;
  }
  // A key returned here as well as for the following text event would be queued twice.
  EXPECT_FALSE(bios_key_for_sdl_key(SDLK_a, 0));       // comes as text
  EXPECT_FALSE(bios_key_for_sdl_key(SDLK_LSHIFT, 0));  // a modifier alone
}

TEST(WindowKeys, TypedTextBecomesTheKeyThatTypesIt) {
  EXPECT_EQ(bios_key_for_sdl_text("a", 0), key_for_char('a'));
  // The shift bits come from the modifiers passed alongside the text, while the character keeps
  // the case in which it was typed.
  EXPECT_EQ(bios_key_for_sdl_text("Q", KMOD_LSHIFT), (BiosKey{16, 'Q', kShiftLeft}));
  EXPECT_EQ(bios_key_for_sdl_text(" ", 0), key_for_char(' '));
  EXPECT_EQ(bios_key_for_sdl_text("\xC3\xA9", 0), (BiosKey{0, 130, 0}));  // é, code page 437 130
  EXPECT_FALSE(bios_key_for_sdl_text("\xE2\x82\xAC", 0));                 // € is not in it
  // One event makes a key only if it holds exactly one complete character. Two letters, an empty
  // text and a lone 0xC3, the first byte of a two-byte UTF-8 sequence, give nothing.
  EXPECT_FALSE(bios_key_for_sdl_text("ab", 0));
  EXPECT_FALSE(bios_key_for_sdl_text("", 0));
  EXPECT_FALSE(bios_key_for_sdl_text("\xC3", 0));
}

TEST(WindowScale, TheLargestWholeFactorThatFitsTheDisplay) {
  struct Case {
    int width, height, display_width, display_height, scale;
  };
  // The smaller of the two whole quotients decides: 1920 / 640 is 3 but 1080 / 480 is 2.25, so the
  // scale is 2. The 160 x 120 screen would fit 36 times, which shows the cap at 8. A zero display
  // or screen size gives 1.
  const Case cases[] = {
      {640, 480, 1920, 1080, 2}, {640, 480, 2560, 1600, 3}, {640, 480, 1024, 768, 1},
      {640, 480, 800, 600, 1},   {640, 480, 0, 0, 1},       {160, 120, 7680, 4320, 8},
      {0, 0, 1920, 1080, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SdlPresenter::scale_for(c.width, c.height, c.display_width, c.display_height), c.scale)
        << c.display_width << "x" << c.display_height;
}

// --- The window itself, on SDL's off-screen driver

class OffscreenWindow : public ::testing::Test {
 protected:
  // The presenter is attached before init_graph, so that entering graphics mode is what makes the
  // window appear.
  void SetUp() override {
    window = SdlPresenter::open(SdlDisplay::Offscreen);
    ASSERT_TRUE(window) << "SDL's off-screen video driver: " << SDL_GetError();
    raster.set_presenter(window.get());
    ASSERT_EQ(raster.init_graph(kDetectDriver, 0), GraphResult::Ok);
  }
  // The raster was given a bare pointer that it does not own, so it is detached before the
  // fixture's members are destroyed.
  void TearDown() override { raster.set_presenter(nullptr); }

  // Puts an event into SDL's queue as the display would.
  static void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
  static void push_key(SDL_Keycode keycode, Uint16 modifiers) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = keycode;
    event.key.keysym.mod = modifiers;
    push(event);
  }
  static void push_text(const char* text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // At most one byte less than the field's size is copied, which keeps the last byte for the
    // terminating zero.
    std::strncpy(event.text.text, text, sizeof event.text.text - 1);
    push(event);
  }
  // Positions are in window pixels, so callers multiply framebuffer coordinates by the scale. The
  // event names the window it belongs to, which is why this helper is not static.
  void push_click(Uint8 button, int x, int y) {
    SDL_Event event{};
    event.type = SDL_MOUSEBUTTONDOWN;
    event.button.button = button;
    event.button.x = x;
    event.button.y = y;
    event.button.windowID = SDL_GetWindowID(window->window());
    push(event);
  }

  // Declared before raster, so it is destroyed after it, and the presenter outlives the raster
  // that was using it.
  std::unique_ptr<SdlPresenter> window;
  Raster raster;
};

TEST_F(OffscreenWindow, ShowsTheFramebufferWhileInGraphicsMode) {
  ASSERT_NE(window->window(), nullptr);
  EXPECT_TRUE(window->takes_keys());
  int width = 0, height = 0;
  SDL_GetWindowSize(window->window(), &width, &height);
  EXPECT_EQ(width, 640 * window->scale());
  EXPECT_EQ(height, 480 * window->scale());
  draw_sample(raster);
  raster.present();
  // The surface belongs to the window and goes with it, so the pixels are compared before graphics
  // mode is left.
  SDL_Surface* surface = SDL_GetWindowSurface(window->window());
  ASSERT_NE(surface, nullptr);
  ASSERT_EQ(surface->format->BytesPerPixel, 4);
  const int scale = window->scale();
  int mismatches = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      // Each framebuffer pixel fills a block of scale x scale window pixels, of which the top left
      // one is sampled. Rows are stepped by pitch, in bytes, because a surface row may be longer
      // than its pixels; the cast to Uint32 depends on the four-byte check above.
      auto* row = static_cast<std::uint8_t*>(surface->pixels) + static_cast<std::size_t>(y * scale) * surface->pitch;
      Uint32 pixel = reinterpret_cast<Uint32*>(row)[x * scale];
      Uint8 r, g, b;
      SDL_GetRGB(pixel, surface->format, &r, &g, &b);
      // Differences are counted and checked once, so a wrong picture gives one failure instead of
      // up to 307200.
      mismatches += Rgb{r, g, b} != kPcPalette[raster.get_pixel(x, y)];
    }
  EXPECT_EQ(mismatches, 0);
  // Leaving graphics mode removes the window and stops it taking keys. Going back makes a window
  // again through the same presenter, with no new call to open.
  raster.restore_crt_mode();
  EXPECT_EQ(window->window(), nullptr);
  EXPECT_FALSE(window->takes_keys());
  raster.set_graph_mode(kVgaHighMode);
  EXPECT_NE(window->window(), nullptr);
}

TEST_F(OffscreenWindow, KeysTypedIntoTheWindowAreQueuedOnceEach) {
  // A letter's key-down event yields nothing and its text event yields the key. The keypad minus
  // works the other way round: the key-down is queued, so the text after it has to be dropped.
  push_key(SDLK_a, 0);
  push_text("a");
  push_key(SDLK_KP_MINUS, 0);
  push_text("-");  // the keypad minus's text, already queued as the key
  push_key(SDLK_c, KMOD_LCTRL);
  push_key(SDLK_RETURN, 0);
  push_key(SDLK_b, KMOD_LSHIFT);
  push_text("B");
  window->pump_events();
  std::vector<BiosKey> keys;
  while (std::optional<BiosKey> key = window->take_key()) keys.push_back(*key);
  const std::vector<BiosKey> expected = {key_for_char('a'), BiosKey{scan::kKeypadMinus, '-', 0},
                                         BiosKey{46, 3, kControl}, BiosKey{scan::kEnter, 13, 0},
                                         BiosKey{48, 'B', kShiftLeft}};
  EXPECT_EQ(keys, expected);
}

TEST_F(OffscreenWindow, ClosingTheWindowIsEscAndTheQueueHasALimit) {
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  push(close);
  window->pump_events();
  EXPECT_EQ(window->take_key(), (BiosKey{scan::kEsc, 27, 0}));
  // Events are pumped after each press, so it is the presenter's own queue that fills up and not
  // SDL's. The ten extra presses are identical to the others, so this does not show which ones are
  // dropped.
  for (std::size_t i = 0; i < GraphicsPresenter::kKeyQueueLimit + 10; ++i) {
    push_key(SDLK_F1, 0);
    window->pump_events();
  }
  std::size_t queued = 0;
  while (window->take_key()) ++queued;
  EXPECT_EQ(queued, GraphicsPresenter::kKeyQueueLimit);
}

TEST_F(OffscreenWindow, ThePointerIsTheMouseWhileTheWindowShows) {
  Mouse& mouse = window->mouse();
  EXPECT_EQ(mouse.reset(), 2);
  const int scale = window->scale();
  push_click(SDL_BUTTON_LEFT, 100 * scale, 50 * scale);
  push_click(SDL_BUTTON_LEFT, 101 * scale, 50 * scale);
  // This is the last window pixel belonging to framebuffer column 300, so the conversion must
  // round down: at scale 2, 601 / 2 gives 300.
  push_click(SDL_BUTTON_RIGHT, 300 * scale + scale - 1, 200 * scale);
  // pump_events is not called here, so the mouse has to fetch the waiting events itself. Taking a
  // count sets that button back to zero and leaves the other button's alone.
  EXPECT_EQ(mouse.take_presses(MouseButton::Left), 2);
  EXPECT_EQ(mouse.take_presses(MouseButton::Left), 0);
  EXPECT_EQ(mouse.take_presses(MouseButton::Right), 1);
  EXPECT_EQ(mouse.position(), (MousePosition{300, 200}));
  mouse.set_position(10, 20);
  EXPECT_EQ(mouse.position(), (MousePosition{10, 20}));
  // Positions are clamped to the 640 x 480 screen, each axis on its own.
  mouse.set_position(5000, -3);
  EXPECT_EQ(mouse.position(), (MousePosition{639, 0}));
  // This click is still waiting in SDL's queue when reset is called, and it must not turn up as a
  // press afterwards.
  push_click(SDL_BUTTON_LEFT, 1, 1);
  EXPECT_EQ(mouse.reset(), 2);
  EXPECT_EQ(mouse.take_presses(MouseButton::Left), 0);  // a reset forgets the presses
  raster.restore_crt_mode();
  EXPECT_EQ(mouse.reset(), 0);  // no window, no mouse
}

// --- The keyboard that merges the window's keys with the terminal's

// A presenter whose window keys the test types.
class TypingPresenter : public GraphicsPresenter {
 public:
  PresenterKind kind() const override { return PresenterKind::Window; }
  void enter_graphics(const Framebuffer&) override { shown = true; }
  void leave_graphics() override { shown = false; }
  void refresh(Refresh) override {}
  void pump_events() override { ++pumps; }
  // Hands over at most one key per call and ignores the time limit, so tests run without delay and
  // waits tells how often a read had to wait.
  void wait_for_events(int) override {
    ++waits;
    if (!later.empty()) {
      push_key(later.front());
      later.erase(later.begin());
    }
  }
  // Follows shown, which the tests set directly instead of going through enter_graphics.
  bool takes_keys() const override { return shown; }
  void type(BiosKey key) { push_key(key); }

  bool shown = false;
  int pumps = 0, waits = 0;
  std::vector<BiosKey> later;  // keys that arrive while a read waits
};

TEST(GraphicsKeyboardTest, WindowKeysComeFirstAndTheTerminalWorksAsWell) {
  ScriptedKeyboard terminal;
  TypingPresenter presenter;
  GraphicsKeyboard keyboard(terminal, presenter);
  presenter.shown = true;
  terminal.type("t");
  // Typed after the terminal's "t" yet read before it: the window's queue is looked at first,
  // whatever the order of arrival.
  presenter.type(BiosKey{scan::kUp, 0, kShiftLeft});
  EXPECT_TRUE(keyboard.key_waiting());
  EXPECT_EQ(keyboard.peek_key(), (BiosKey{scan::kUp, 0, kShiftLeft}));
  EXPECT_EQ(keyboard.read_key(), (BiosKey{scan::kUp, 0, kShiftLeft}));
  // The state belongs to the key read last, so it falls back to 0 once the terminal's unshifted
  // key has been read.
  EXPECT_EQ(keyboard.shift_state(), kShiftLeft);
  EXPECT_EQ(keyboard.peek_key(), key_for_char('t'));
  EXPECT_EQ(keyboard.read_key(), key_for_char('t'));
  EXPECT_EQ(keyboard.shift_state(), 0);
  EXPECT_FALSE(keyboard.key_waiting());
  EXPECT_GT(presenter.pumps, 0);
}

TEST(GraphicsKeyboardTest, AWaitWatchesBothWhileTheWindowShowsAndOnlyTheTerminalOtherwise) {
  ScriptedKeyboard terminal;
  TypingPresenter presenter;
  GraphicsKeyboard keyboard(terminal, presenter);
  presenter.shown = true;
  // Both queues are empty when the read starts. It has to wait once, during which the presenter
  // delivers this key, and then return it.
  presenter.later = {key_for_char(27)};
  EXPECT_EQ(keyboard.read_key(), key_for_char(27));
  EXPECT_EQ(presenter.waits, 1);
  presenter.shown = false;
  terminal.type("x");
  EXPECT_EQ(keyboard.read_key(), key_for_char('x'));
  EXPECT_EQ(presenter.waits, 1);  // the terminal's own wait, no polling
  // Keys typed into the window before it closed are still read.
  presenter.type(key_for_char('k'));
  EXPECT_EQ(keyboard.read_key(), key_for_char('k'));
}

}  // namespace
}  // namespace kvel::platform
