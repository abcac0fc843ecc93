#include "lang/arrows.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "base/ascii.h"
#include "graphics/paths.h"
#include "base/memory.h"
#include "base/messages.h"
#include "graphics/names.h"
#include "lang/command_table.h"

namespace kvel {

namespace {

constexpr double kBarbAngle = 10;  // degrees either side of the line
constexpr double kPi = 3.14159265358979323846;

// Justification codes with a meaning of their own for JOIN (the rest name a point of the box
// by its horizontal and vertical steps).
constexpr std::uint32_t kVerticalCode = 0x2000;    // VI, V: straight up or down to the box
constexpr std::uint32_t kHorizontalCode = 0x3000;  // HO, H: straight across to the box
constexpr std::uint32_t kKindMask = 0xF000;
constexpr std::uint32_t kBoxEdgeKind = 0x5000;     // BOX, BO: where the line meets the edge
constexpr std::uint32_t kCircleFirst = 0x1000;     // CI, C: where it meets the circle
constexpr std::uint32_t kCircleLast = 0x10FF;      // through the box's width

// The point keyword of a JOIN operand without one.
constexpr std::string_view kDefaultPoint = "BO";

// Arrow flags of each connector code (index = code; 0 and unknown codes draw no heads).
constexpr std::array<int, 5> kConnectorArrows = {
    arrow_flags::kNone, arrow_flags::kEnd, arrow_flags::kStart, arrow_flags::kBoth,
    arrow_flags::kNone};
static_assert(kConnectorArrows[join_connector::kForward] == arrow_flags::kEnd);
static_assert(kConnectorArrows[join_connector::kBackward] == arrow_flags::kStart);
static_assert(kConnectorArrows[join_connector::kBoth] == arrow_flags::kBoth);
static_assert(kConnectorArrows[join_connector::kPlain] == arrow_flags::kNone);

// Degrees to radians and back.
double radians(double degrees) { return degrees * kPi / 180.0; }
double degrees(double radians) { return radians * 180.0 / kPi; }

// Draws the two barbs of an arrowhead whose tip is the current point P, for a line leaving P
// in the direction (dx, dy); the current point is P again afterwards. A direction of zero
// length has no angle (xy_to_polar reports it) and gets no barbs.
void arrowhead(GraphicsState& g, double dx, double dy) {
  double length = 0, angle = 0;
  if (!xy_to_polar(g, dx, dy, length, angle)) return;
  const double barb = g.get_text_height() / 2;
  const Point tip = g.get_current_point();
  for (double side : {angle + kBarbAngle, angle - kBarbAngle}) {
    Point offset = polar_to_xy(barb, side);
    g.line_to(tip.x + offset.x, tip.y + offset.y);
    g.move_to(tip.x, tip.y);
  }
}

// Whether a JOIN operand asks for a straight vertical or horizontal connector.
bool names_straight_connector(std::string_view text) {
  return text.find(".H") != std::string_view::npos || text.find(".V") != std::string_view::npos;
}

// A JOIN operand cut at its first '.' into the object's name and its point keyword.
struct JoinEnd {
  std::string_view name;
  std::string_view point = kDefaultPoint;
};

// Cuts "name.point" at its first dot; a text without one gets the point BO.
JoinEnd split_join_operand(std::string_view text) {
  std::size_t dot = text.find('.');
  if (dot == std::string_view::npos) return JoinEnd{text};
  return JoinEnd{text.substr(0, dot), text.substr(dot + 1)};
}

// The justification code of a point keyword; 0 with the list of keywords when it names none.
std::uint32_t point_code(Messages& messages, std::string_view keyword) {
  for (const KeywordValue& entry : kJustifyCodes)
    if (entry.keyword == keyword) return entry.value;
  std::string shown(keyword);
  messages.emit_message("Found {%s} expecting one of: \n", shown.c_str());
  for (const KeywordValue& entry : kJustifyCodes) {
    std::string listed(entry.keyword);
    messages.emit_message("\t\t%s \n", listed.c_str());
  }
  return 0;
}

// The point of `box` that `code` names. V and H keep one coordinate of `from` and bring the
// other into the box's range; every other code names the point h/2 of the width and v/2 of
// the height from the lower-left corner.
Point anchor(const NamedRect& box, std::uint32_t code, Point from) {
  if (code == kVerticalCode) return Point{from.x, std::clamp(from.y, box.y1, box.y2)};
  if (code == kHorizontalCode) return Point{std::clamp(from.x, box.x1, box.x2), from.y};
  const int h = justify_bits::horizontal(static_cast<int>(code));
  const int v = justify_bits::vertical(static_cast<int>(code));
  return Point{box.x1 + h * (box.x2 - box.x1) / 2.0, box.y1 + v * (box.y2 - box.y1) / 2.0};
}

// Distance from the centre of a box of half-width w (> 0) and half-height h to its edge in the
// direction `angle` (degrees).
double centre_to_edge(double w, double h, double angle) {
  double a = angle;
  while (a < 0) a += 180;  // the distance repeats every half turn
  while (a >= 180) a -= 180;
  const double corner = degrees(std::atan(h / w));
  if (a < 90) return a > corner ? h / std::sin(radians(a)) : w / std::cos(radians(a));
  const double b = a - 90;
  return 90 - corner < b ? w / std::sin(radians(b)) : h / std::cos(radians(b));
}

// Edge adjustment: for BOX and CI codes the anchor P (the centre of `box`) moves along the line
// towards the other end O until it lies on the box's edge or on the circle through the box's
// width. Other codes, and a zero-width box, keep P.
void adjust_to_edge(GraphicsState& graphics, Point& p, Point other, const NamedRect& box,
                    std::uint32_t code) {
  const bool edge = (code & kKindMask) == kBoxEdgeKind;
  const bool circle = code >= kCircleFirst && code <= kCircleLast;
  if (!edge && !circle) return;
  const double w = (box.x2 - box.x1) / 2;
  const double h = (box.y2 - box.y1) / 2;
  if (edge && !(w > 0)) return;
  double r = 0, a = 0;
  if (!xy_to_polar(graphics, p.x - other.x, p.y - other.y, r, a)) return;
  const double d = edge ? centre_to_edge(w, h, a - 180) : w;
  Point offset = polar_to_xy(r - d, a);
  p = Point{other.x + offset.x, other.y + offset.y};
}

}  // namespace

// arrow_line: an arrowhead at the start (pointing back along the line), the line, an
// arrowhead at the end.
void arrow_line(GraphicsState& g, double x, double y, int flags) {
  if ((flags & arrow_flags::kBoth) == 0) {
    g.line_to(x, y);
    return;
  }
  const Point start = g.get_current_point();
  if (flags & arrow_flags::kStart) arrowhead(g, x - start.x, y - start.y);
  g.line_to(x, y);
  if (flags & arrow_flags::kEnd) arrowhead(g, start.x - x, start.y - y);
}

// join_objects: the anchors of both objects, moved to their edges, joined by a line with the
// connector's arrowheads.
void join_objects(GraphicsState& graphics, Names& names, Messages& messages,
                  std::string_view first, std::string_view second, int connector) {
  std::string first_text = ascii_upper(first);
  std::string second_text = ascii_upper(second);
  // A straight vertical or horizontal connector is measured from the first object to the
  // second, so the object that asks for it goes second.
  if (names_straight_connector(first_text)) {
    std::swap(first_text, second_text);
    if (connector == join_connector::kForward)
      connector = join_connector::kBackward;
    else if (connector == join_connector::kBackward)
      connector = join_connector::kForward;
  }
  const JoinEnd end1 = split_join_operand(first_text);
  const JoinEnd end2 = split_join_operand(second_text);
  std::optional<NamedRect> box1 = names.find_name(end1.name);
  std::optional<NamedRect> box2 = names.find_name(end2.name);
  if (!box1 || !box2) return;
  const std::uint32_t code1 = point_code(messages, end1.point);
  const std::uint32_t code2 = point_code(messages, end2.point);

  // When both objects ask for a straight connector, the first one's runs from the centre of
  // the second box.
  const Point second_centre{(box2->x1 + box2->x2) / 2, (box2->y1 + box2->y2) / 2};
  Point p1 = anchor(*box1, code1, second_centre);
  Point p2 = anchor(*box2, code2, p1);
  adjust_to_edge(graphics, p1, p2, *box1, code1);
  adjust_to_edge(graphics, p2, p1, *box2, code2);

  const int flags =
      connector >= 0 && connector < static_cast<int>(kConnectorArrows.size())
          ? kConnectorArrows[static_cast<std::size_t>(connector)]
          : arrow_flags::kNone;
  graphics.move_to(p1.x, p1.y);
  arrow_line(graphics, p2.x, p2.y, flags);
}

// Releases the names of the blocks still open.
BoxBlocks::~BoxBlocks() {
  for (Level& level : m_levels) release(level);
}

// Frees a level's name and empties it.
void BoxBlocks::release(Level& level) {
  m_memory.mem_free(level.name, "box name");
  level = Level{};
}

// open: keeps the bounding box drawn so far with the new level and starts a fresh one for the
// block's contents.
bool BoxBlocks::open(double margin, std::uint32_t fill, BoxStroke stroke,
                     std::optional<std::string_view> name) {
  if (m_depth >= kLevels) {
    m_messages.emit_message("Too many nested begin box's, at most %d \n", kLevels);
    ++m_refused;
    return false;
  }
  GraphicsState& g = m_graphics;
  Level& level = m_levels[static_cast<std::size_t>(m_depth++)];
  release(level);
  level.outer = g.get_bounds();
  g.reset_bounds();
  level.margin = margin;
  level.fill = fill;
  level.stroke = stroke;
  if (name) level.name = m_memory.mem_strdup(*name);
  return true;
}

// close: the innermost block's box around its contents, filled, outlined and named as the
// block asked; the bounding box then takes in the box and what was drawn before the block.
void BoxBlocks::close() {
  if (m_refused > 0) {  // the END of a BEGIN that was refused
    --m_refused;
    return;
  }
  if (m_depth == 0) {
    m_messages.emit_message("Too many end boxes \n");
    return;
  }
  GraphicsState& g = m_graphics;
  Level& level = m_levels[static_cast<std::size_t>(m_depth - 1)];
  Box b = g.get_bounds();
  const bool drawn = !b.empty();
  Point here;
  if (drawn) {
    b.xmin -= level.margin;
    b.ymin -= level.margin;
    b.xmax += level.margin;
    b.ymax += level.margin;
    here = g.get_current_point();
    if (level.fill != 0) {
      g.set_fill(level.fill);
      fill_box(m_graphics, b.xmin, b.ymin, b.xmax, b.ymax);
    }
    if (level.stroke == BoxStroke::Stroke) box(m_graphics, b.xmin, b.ymin, b.xmax, b.ymax);
    if (level.name) m_names.define_name(level.name, b.xmin, b.ymin, b.xmax, b.ymax);
    // The frame belongs to what was drawn, so an enclosing block's frame goes round it.
    g.extend_bounds(b.xmin, b.ymin);
    g.extend_bounds(b.xmax, b.ymax);
  }
  const Box outer = level.outer;
  release(level);
  --m_depth;
  if (!outer.empty()) {
    g.extend_bounds(outer.xmin, outer.ymin);
    g.extend_bounds(outer.xmax, outer.ymax);
  }
  if (drawn) g.move_to(here.x, here.y);
}

}  // namespace kvel
