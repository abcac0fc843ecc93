/*
 * Four small adapters turn the calls of the interactive mode into calls on the program's
 * subsystems, and the constructor builds the mode on top of them. Each adapter holds nothing but a
 * reference to the `Context`, so it sees the drawing state as it is at the time of the call. The
 * `Context` must therefore outlive this object.
 */
#include "main/interactive_wiring.h"

#include <cmath>

#include "graphics/paths.h"
#include "main/context.h"

namespace kvel {

// The graphics core in user coordinates; boxed text is drawn inside a box block.
class InteractiveWiring::Drawing : public PlacedDrawing {
 public:
  explicit Drawing(Context& context) : m_context(context) {}
  void move_to(double x, double y) override { m_context.graphics.move_to(x, y); }
  void line_to(double x, double y) override { m_context.graphics.line_to(x, y); }
  void box(double x1, double y1, double x2, double y2) override {
    // The qualified name is needed: inside the class, plain `box` would find this method and not
    // the free function.
    kvel::box(m_context.graphics, x1, y1, x2, y2);
  }
  void show_text(std::string_view text, bool boxed, double margin) override {
    if (!boxed) {
      m_context.graphics.show_text(text);
      return;
    }
    // When the block does not open, the text is not drawn either, and `close` must not run, since
    // there is no block of ours to end.
    if (!m_context.boxes.open(margin, 0, BoxStroke::Stroke, std::nullopt)) return;
    m_context.graphics.show_text(text);
    m_context.boxes.close();
  }
  // A matrix that flattens the plane has no inverse; it is found here, without the core's
  // message, which the mode gives once itself.
  bool page_to_user(Point page, Point& user) override {
    GraphicsState& g = m_context.graphics;
    const Point ex = g.transform_vector(1, 0), ey = g.transform_vector(0, 1);
    const double determinant = ex.x * ey.y - ex.y * ey.x;
    // The unit vectors' images (2,0) and (0,3) give 6, which passes; (1,2) and (2,4) give 1*4 -
    // 2*2 = 0, so both axes fall on one line and the call fails with `user` untouched. A NaN is
    // not equal to 0, hence the second test.
    if (determinant == 0 || !std::isfinite(determinant)) return false;
    Point found;
    if (!g.inverse_transform_point(page.x, page.y, found)) return false;
    user = {found.x, found.y};
    return true;
  }
  Point user_to_page(Point user) override {
    const Point page = m_context.graphics.transform_point(user.x, user.y);
    return {page.x, page.y};
  }
  Point page_size() override {
    const PageSize size = m_context.graphics.get_page_size();
    return {size.width, size.height};
  }

 private:
  Context& m_context;
};

// The screen's raster, the device's page mapping and the drawing session's status area;
// waits go to the display.
class InteractiveWiring::Screen : public InteractiveScreen {
 public:
  explicit Screen(Context& context) : m_context(context) {}
  platform::Raster& raster() override { return m_context.screen_raster.raster(); }
  PageMapping mapping() override { return m_context.screen_device.mapping(); }
  std::optional<PixelPoint> page_to_pixel(double x, double y) override {
    return m_context.screen_device.page_to_pixel(x, y);
  }
  void show_status(std::string_view upper, std::string_view lower) override {
    m_context.drawing_session.show_status(upper, lower);
  }
  void pause(int milliseconds) override {
    // The refresh comes before the wait, so that a picture that is due need not stay hidden until
    // the wait is over.
    m_context.presenter.refresh(platform::Refresh::WhenDue);
    m_context.presenter.wait_for_events(milliseconds);
  }

 private:
  Context& m_context;
};

// The editor's key reader.
class InteractiveWiring::Keys : public CommandKeys {
 public:
  explicit Keys(Context& context) : m_context(context) {}
  bool key_waiting() override { return m_context.keyboard.key_waiting(); }
  int read_command_key() override { return m_context.keys.read_key(); }

 private:
  Context& m_context;
};

// The end of the script buffer (which marks it changed).
class InteractiveWiring::Script : public ScriptLineSink {
 public:
  explicit Script(Context& context) : m_context(context) {}
  void append_script_line(std::string_view line) override { m_context.buffer.append_line(line); }

 private:
  Context& m_context;
};

// The adapters must exist before the mode, which is given references to them. Members are built in
// the order the header declares them, not in the order of this list, so keep the mode declared
// after the four; it is then also destroyed before them.
InteractiveWiring::InteractiveWiring(Context& context)
    : m_drawing(std::make_unique<Drawing>(context)),
      m_screen(std::make_unique<Screen>(context)),
      m_keys(std::make_unique<Keys>(context)),
      m_script(std::make_unique<Script>(context)),
      m_mode(std::make_unique<InteractiveMode>(*m_drawing, *m_screen, context.presenter.mouse(),
                                               *m_keys, *m_script)),
      m_eps(std::make_unique<EpsInclusion>(
          context.graphics, context.files,
          FileReport{context.messages, context.console},
          &context.abort)) {}

// Defined here because the `unique_ptr` members can delete the nested classes only where these are
// complete.
InteractiveWiring::~InteractiveWiring() = default;

}  // namespace kvel
