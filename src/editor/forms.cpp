// run_form and the showing of fields.
#include "editor/forms.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "base/key_reader.h"
#include "editor/form_host.h"
#include "editor/forms_texts.h"
#include "platform/text_screen.h"
#include "platform/utf8.h"

namespace kvel {

namespace texts = forms_texts;
using platform::make_attribute;

namespace {

constexpr std::uint8_t kFormAttribute = make_attribute(platform::kYellow, platform::kBlue);
constexpr std::uint8_t kValueAttribute = make_attribute(platform::kWhite, platform::kBlue);
constexpr std::uint8_t kCurrentAttribute = make_attribute(platform::kBlack, platform::kLightGray);
constexpr std::uint8_t kDrawAttribute = kCurrentAttribute;
constexpr int kDrawRight = 79;           // F10 in a form: the compile's window
constexpr int kLastControlCode = 25;     // codes up to this (except Tab) do nothing
constexpr int kLastTypedCode = 200;      // codes above this are commands
constexpr char kTab = '\t';

const char* toggle_text(int type) { return type == kToggleOn ? "ON " : "OFF"; }

int label_length(const FormField& field) { return static_cast<int>(field.label.size()); }

}  // namespace

void FormRunner::draw_form(FormEntry& entry) {
  m_screen.set_window(1, kFormTop, platform::TextScreen::kColumns, kFormBottom);
  m_screen.set_attribute(kFormAttribute);
  m_screen.clear_window();
  for (FormField& field : entry.fields) {
    if (!field.label.empty()) m_screen.write_at(field.x, field.y, field.label, kFormAttribute);
    show_field(field, false);
  }
  if (entry.current < 0 || entry.current >= static_cast<int>(entry.fields.size()))
    entry.current = 0;
  if (!entry.fields.empty()) show_field(entry.fields[static_cast<std::size_t>(entry.current)], true);
}

// Not current: the value in white on blue within its width, then fill characters for the
// room left. Current: the whole value and the room in black on light grey, the cursor after
// the value.
void FormRunner::show_field(FormField& field, bool current) {
  if (field.is_toggle()) field.value = toggle_text(field.type);
  int x = field.x + label_length(field);
  if (current) {
    m_cursor = field.value.size();
    m_offset = 0;
    place_cursor(field);
    return;
  }
  std::vector<platform::Cell> cells = platform::cells_of_text(field.value, kValueAttribute);
  int length = static_cast<int>(cells.size());
  if (!cells.empty() && field.width > 0) {
    if (length > field.width) cells.resize(static_cast<std::size_t>(field.width));
    m_screen.write_cells(x, field.y, cells);
  }
  if (field.width - length > 0)
    m_screen.write_at(x + length, field.y,
                      std::string(static_cast<std::size_t>(field.width - length), kFillChar),
                      kFormAttribute);
}

// The current field's value in black on light grey with the room left, the cursor in it. A
// value longer than its field shows the part around the cursor, so that it never runs over
// the fields after it (a field of width 0 shows its whole value while current).
void FormRunner::place_cursor(const FormField& field) {
  // The cursor and the first byte shown are byte indexes; the room is counted in characters.
  const std::string& value = field.value;
  auto characters = [&](std::size_t from, std::size_t to) {
    return platform::cells_of_text(std::string_view(value).substr(from, to - from), 0).size();
  };
  std::size_t width = static_cast<std::size_t>(std::max(field.width, 0));
  m_cursor = std::min(m_cursor, value.size());
  if (width == 0 || characters(0, value.size()) <= width) {
    m_offset = 0;
  } else {
    m_offset = std::min(m_offset, m_cursor);
    while (characters(m_offset, m_cursor) > width)
      m_offset += platform::char_length_at(value, m_offset);
  }
  std::vector<platform::Cell> cells =
      platform::cells_of_text(std::string_view(value).substr(m_offset), kCurrentAttribute);
  if (width > 0 && cells.size() > width) cells.resize(width);
  if (cells.size() < width) cells.resize(width, platform::Cell{kFillChar, kCurrentAttribute, 0});
  m_screen.write_cells(field.x + label_length(field), field.y, cells);
  int x = field.x + label_length(field) + static_cast<int>(characters(m_offset, m_cursor));
  m_screen.set_window(1, kFormTop, platform::TextScreen::kColumns, kFormBottom);
  m_screen.goto_xy(std::min(x, platform::TextScreen::kColumns), field.y);
}

int FormRunner::run_form(FormEntry& entry, FormCommands& commands) {
  if (entry.fields.empty()) return 1;
  draw_form(entry);
  m_editing = false;
  for (;;) {
    int code = m_host.read_key();
    if (m_host.status_dirty()) {
      m_host.restore_help_line();
      m_screen.set_window(1, kFormTop, platform::TextScreen::kColumns, kFormBottom);
    }
    int result = 0;
    if (handle_key(entry, commands, code, result)) {
      m_editing = false;
      return result;
    }
  }
}

// One key; true when it ends the form, with the result in `result`.
bool FormRunner::handle_key(FormEntry& entry, FormCommands& commands, int code, int& result) {
  FormField& field = entry.fields[static_cast<std::size_t>(entry.current)];
  switch (code) {
    case kCmdUp: move_vertical(entry, -1); return false;
    case kCmdDown: move_vertical(entry, 1); return false;
    // While editing, Left and Right move in the value and, at its ends, on to the next field.
    case kCmdLeft:
      if (m_editing && m_cursor > 0) {
        m_cursor = platform::char_start_before(field.value, m_cursor);
        place_cursor(field);
      } else {
        move_across(entry, -1);
      }
      return false;
    case kCmdRight:
      if (m_editing && m_cursor < field.value.size()) {
        m_cursor += platform::char_length_at(field.value, m_cursor);
        place_cursor(field);
      } else {
        move_across(entry, 1);
      }
      return false;
    case kTab: move_across(entry, 1); return false;
    case kCmdDeleteLine: clear_value(field); return false;
    case kCmdQuit:
    case kCmdExit:
      result = 1;
      return true;
    case kCmdEnter: {
      bool ended = false;
      enter(entry, commands, ended);
      result = 0;
      return ended;
    }
    case kCmdHelp:
      commands.help(field.keyword);
      draw_form(entry);
      return false;
    case kCmdBackspace: backspace(field); return false;
    case kCmdSave:
      if (commands.saves_and_draws()) commands.save();
      return false;
    case kCmdDraw:
      if (!commands.saves_and_draws()) return false;
      m_screen.set_window(1, kFormTop, kDrawRight, kFormBottom);
      m_screen.set_attribute(kDrawAttribute);
      m_screen.clear_window();
      m_screen.goto_xy(1, 1);
      commands.draw();
      draw_form(entry);
      return false;
    case kCmdErrors:
      m_host.show_error_list();
      draw_form(entry);
      return false;
    default: insert_character(field, code); return false;
  }
}

// Enter: a file-name field being edited just stops editing; otherwise the field acts by its
// type, and (but for a choice) the field to its right becomes current.
void FormRunner::enter(FormEntry& entry, FormCommands& commands, bool& ended) {
  FormField& field = entry.fields[static_cast<std::size_t>(entry.current)];
  if (m_editing && field.type == kFieldFile) {
    m_editing = false;
    return;
  }
  switch (field.type) {
    case kFieldFile: {
      std::string name;
      if (commands.choose_file(name)) field.value = name.substr(0, kValueLimit);
      draw_form(entry);
      break;
    }
    case kToggleOn:
    case kToggleOff:
      field.type = field.type == kToggleOn ? kToggleOff : kToggleOn;
      show_field(field, true);
      break;
    case kFieldButton:
      // Back from the sub-form the cursor stays on its button: moving on would put it on
      // the next button, where a second Enter opens the wrong form.
      commands.open_form(field.kind - kButtonBase);
      draw_form(entry);
      m_editing = false;
      return;
    case kFieldChoice:
      ended = true;
      return;
    default: break;
  }
  m_editing = false;
  move_across(entry, 1);
}

// Up and Down: the nearest row above (below) with a selectable field; there the field whose
// column is nearest the current one's, the first in form order on a tie.
void FormRunner::move_vertical(FormEntry& entry, int direction) {
  m_editing = false;
  const FormField& current = entry.fields[static_cast<std::size_t>(entry.current)];
  int best_row = 0;
  for (const FormField& field : entry.fields) {
    if (!field.selectable()) continue;
    int distance = (field.y - current.y) * direction;
    if (distance <= 0) continue;
    if (best_row == 0 || distance < (best_row - current.y) * direction) best_row = field.y;
  }
  if (best_row == 0) return;
  int best = -1;
  int best_distance = std::numeric_limits<int>::max();
  for (std::size_t i = 0; i < entry.fields.size(); ++i) {
    const FormField& field = entry.fields[i];
    if (!field.selectable() || field.y != best_row) continue;
    int distance = std::abs(field.x - current.x);
    if (distance < best_distance) {
      best_distance = distance;
      best = static_cast<int>(i);
    }
  }
  make_current(entry, best);
}

// Left and Right while not editing: the nearest field of the same row to that side, of any
// type; none, nothing.
void FormRunner::move_across(FormEntry& entry, int direction) {
  const FormField& current = entry.fields[static_cast<std::size_t>(entry.current)];
  int best = -1;
  for (std::size_t i = 0; i < entry.fields.size(); ++i) {
    const FormField& field = entry.fields[i];
    if (field.y != current.y || (field.x - current.x) * direction <= 0) continue;
    if (best < 0 || (field.x - entry.fields[static_cast<std::size_t>(best)].x) * direction < 0)
      best = static_cast<int>(i);
  }
  if (best >= 0) make_current(entry, best);
}

void FormRunner::make_current(FormEntry& entry, int index) {
  if (index < 0 || index == entry.current) return;
  m_editing = false;
  FormField& old = entry.fields[static_cast<std::size_t>(entry.current)];
  bool overflowed = static_cast<int>(old.value.size()) > old.width;
  show_field(old, false);
  entry.current = index;
  // A value shown whole while current may have covered its neighbours: draw them again.
  if (overflowed)
    draw_form(entry);
  else
    show_field(entry.fields[static_cast<std::size_t>(index)], true);
}

// A typed character goes into the value at the cursor. Only fields that hold text take it:
// a toggle's, a button's or a label's text is not the user's to type.
void FormRunner::insert_character(FormField& field, int code) {
  if (code <= kLastControlCode) {
    m_host.show_status(texts::kNoAffect);
    return;
  }
  if (code > kLastTypedCode) {
    m_host.show_status(texts::kUnimplemented);
    return;
  }
  if (field.type != kFieldText && field.type != kFieldFile && field.type != kFieldChoice) {
    m_host.show_status(texts::kNoAffect);
    return;
  }
  if (field.value.size() >= kValueLimit) {
    char text[80];
    std::snprintf(text, sizeof text, texts::kValueTooLongFormat, static_cast<int>(kValueLimit));
    m_host.show_status(text);
    return;
  }
  if (code == '"' && (field.kind == kWriteTitle || field.kind == kWriteQuotedWord) &&
      field.type == kFieldText) {
    m_host.show_status(texts::kNoQuoteInText);
    return;
  }
  // Also while editing: F2 and F10 read the fields again from the block they wrote, which
  // may have shortened the value under the cursor.
  m_cursor = std::min(m_cursor, field.value.size());
  field.value.insert(m_cursor, 1, static_cast<char>(code));
  ++m_cursor;
  m_editing = true;
  std::size_t cursor = m_cursor;
  show_field(field, true);
  m_cursor = cursor;
  place_cursor(field);
}

// ^Y: the value of a field that holds text is emptied.
void FormRunner::clear_value(FormField& field) {
  if (field.type != kFieldText && field.type != kFieldFile && field.type != kFieldChoice) {
    m_host.show_status(texts::kNoAffect);
    return;
  }
  field.value.clear();
  m_editing = true;
  show_field(field, true);
}

// Backspace: the character before the cursor goes; editing is on either way.
void FormRunner::backspace(FormField& field) {
  if (!field.value.empty() && m_cursor > 0 && m_cursor <= field.value.size()) {
    std::size_t cursor = platform::char_start_before(field.value, m_cursor);
    field.value.erase(cursor, m_cursor - cursor);
    show_field(field, true);
    m_cursor = cursor;
    place_cursor(field);
  }
  m_editing = true;
}

}  // namespace kvel
