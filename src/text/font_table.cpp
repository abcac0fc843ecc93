#include "text/font_table.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/abort.h"
#include "base/ascii.h"
#include "base/console.h"
#include "base/file_report.h"
#include "base/install_paths.h"
#include "base/memory.h"
#include "base/messages.h"
#include "text/myfont.h"

namespace kvel {

namespace {

constexpr char kColumnSeparators[] = " \t,\r\n";

// A printable form of an optional text.
const char* shown(const char* text) { return text ? text : ""; }

// The columns of one font.dat line, at most four are looked at.
struct Columns {
  std::array<std::string_view, 4> text{};
  int count = 0;
};

// Splits `line` (already cut at its comment) on blanks, tabs and commas.
Columns split_columns(std::string_view line) {
  Columns columns;
  std::size_t at = 0;
  while (columns.count < static_cast<int>(columns.text.size())) {
    at = line.find_first_not_of(kColumnSeparators, at);
    if (at == std::string_view::npos) break;
    std::size_t end = line.find_first_of(kColumnSeparators, at);
    if (end == std::string_view::npos) end = line.size();
    columns.text[static_cast<std::size_t>(columns.count++)] = line.substr(at, end - at);
    at = end;
  }
  return columns;
}

// The decimal number `text`, or nothing when it is not one.
bool parse_number(std::string_view text, int& number) {
  if (text.empty() || text.size() > 9) return false;
  int value = 0;
  std::size_t i = 0;
  bool negative = false;
  if (text[0] == '-' || text[0] == '+') {
    negative = text[0] == '-';
    i = 1;
  }
  if (i == text.size()) return false;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  number = negative ? -value : value;
  return true;
}

// The position of `next` in the zero-terminated list `list`, -1 when it is not there.
int list_position(const std::uint8_t* list, int next) {
  if (!list || next <= 0 || next > 255) return -1;
  for (int i = 0; list[i] != 0; ++i)
    if (list[i] == next) return i;
  return -1;
}

}  // namespace

// Gives every block of the table back.
FontTable::~FontTable() {
  Memory& memory = m_services.memory;
  for (int n = 1; n < kSlots; ++n) {
    free_font_metrics(n);
    FontEntry& entry = m_fonts[static_cast<std::size_t>(n)];
    memory.mem_free(entry.name, "font name");
    memory.mem_free(entry.metric_file, "font metric file");
    memory.mem_free(entry.vector_file, "font vector file");
  }
}

// set_text: the slot owns a fresh copy.
void FontTable::set_text(char*& slot, std::string_view text) {
  // Copied before the old text goes: `text` may be that text.
  char* copy = m_services.memory.mem_strdup(text);
  m_services.memory.mem_free(slot, "font text");
  slot = copy;
}

// set_text: a null text leaves the slot without one.
void FontTable::set_text(char*& slot, const char* text) {
  if (text) {
    set_text(slot, std::string_view(text));
  } else {
    m_services.memory.mem_free(slot, "font text");
    slot = nullptr;
  }
}

// load_font_table: font.dat, one font a line: name, number, metric file, vector file.
void FontTable::load_font_table() {
  std::string path = m_services.paths.font_path(kFontList);
  platform::File file = open_or_report(m_services.files, {m_services.messages, m_services.console},
                                       path, "Unable to open font.dat file {%s} \n");
  if (!file.is_open()) return;
  char line[kLineBuffer];
  while (std::fgets(line, sizeof line, file.stream())) {
    // The rest of a line longer than the buffer is dropped, so that it is not read as a line
    // of its own (a long description could otherwise define a font).
    if (!std::strchr(line, '\n')) {
      int c = 0;
      while ((c = std::fgetc(file.stream())) != EOF && c != '\n') {
      }
    }
    std::string_view text(line);
    std::size_t comment = text.find('!');
    if (comment != std::string_view::npos) text = text.substr(0, comment);
    Columns columns = split_columns(text);
    // A line whose first column is empty, or that ends there, defines nothing.
    if (columns.count == 0 || std::string_view(kColumnSeparators).find(text[0]) != std::string_view::npos)
      continue;
    int number = 0;
    if (columns.count < 2 || !parse_number(columns.text[1], number) || number < 1 || number > kMaxFont) {
      std::string name(columns.text[0]);
      m_services.messages.emit_message("Font {%s} in font.dat needs a number from 1 to %d \n",
                                      name.c_str(), kMaxFont);
      continue;
    }
    FontEntry& entry = m_fonts[static_cast<std::size_t>(number)];
    const std::string name = ascii_upper(columns.text[0].substr(0, kNameLength));
    set_text(entry.name, std::string_view(name));
    if (simple_fonts) set_text(entry.metric_file, kSimpleMetricFile);
    if (columns.count > 2) set_text(entry.metric_file, columns.text[2]);
    if (simple_fonts)
      set_text(entry.vector_file, kSimpleVectorFile);
    else if (columns.count > 3)
      set_text(entry.vector_file, columns.text[3]);
    if (number > m_count) m_count = number;
  }
  m_services.files.close(file);
}

// usable_font: the table is read first; numbers outside the table are reported.
bool FontTable::usable_font(int font) {
  if (font < 1 || font > kMaxFont) {
    if (font == 0)
      m_services.messages.emit_message("There is no zero font, errorloading font \n");
    else
      m_services.messages.emit_message("There is no font %d, fonts are numbered 1 to %d \n", font,
                                      kMaxFont);
    return false;
  }
  if (m_count == 0) load_font_table();
  return true;
}

// ensure_font_metrics: the metric file is read into fresh arrays, which become the font's
// only when the whole file has been read, so that a release of font memory while the file is
// read never finds half a font.
void FontTable::ensure_font_metrics(int font) {
  if (!usable_font(font)) return;
  FontEntry& entry = m_fonts[static_cast<std::size_t>(font)];
  if (entry.metrics) return;
  if (m_services.system.free_memory() < kLoadReserve) release_font_memory();
  Memory& memory = m_services.memory;
  auto* metrics = static_cast<CharMetric*>(
      memory.mem_zalloc(static_cast<std::int32_t>(metric_file::kCharCount * sizeof(CharMetric))));
  for (int c = 0; c < metric_file::kCharCount; ++c) new (&metrics[c]) CharMetric{};
  auto* ligkern = static_cast<LigKernEntry*>(
      memory.mem_zalloc(static_cast<std::int32_t>(metric_file::kCharCount * sizeof(LigKernEntry))));
  for (int c = 0; c < metric_file::kCharCount; ++c) new (&ligkern[c]) LigKernEntry{};

  int error = 0;
  std::string path = m_services.paths.font_path(shown(entry.metric_file));
  platform::File file = m_services.files.open_read(path, error);
  if (!file.is_open()) {
    m_services.messages.emit_message("(Warning) Font Metric not found [%d] (%s), Spacing wrong \n",
                                    font, shown(entry.metric_file));
    set_text(entry.metric_file, m_fonts[1].metric_file);
    path = m_services.paths.font_path(shown(entry.metric_file));
    file = m_services.files.open_read(path, error);
    if (!file.is_open()) {
      memory.mem_free(metrics, "font metrics");
      memory.mem_free(ligkern, "font ligkern");
      m_services.abort.fatal_abort("No memory for font\n");
    }
  }
  std::array<std::uint8_t, metric_file::kHeaderBytes> header_bytes{};
  std::array<std::uint8_t, metric_file::kCharSectionBytes> records{};
  std::size_t header_read = std::fread(header_bytes.data(), 1, header_bytes.size(), file.stream());
  std::size_t records_read =
      header_read == header_bytes.size() ? std::fread(records.data(), 1, records.size(), file.stream()) : 0;
  entry.header = FontMetricHeader::decode(header_bytes);
  for (int c = 0; c < metric_file::kCharCount; ++c) {
    std::span<const std::uint8_t, metric_file::kCharRecordBytes> record(
        records.data() + static_cast<std::size_t>(c) * metric_file::kCharRecordBytes,
        metric_file::kCharRecordBytes);
    metrics[c] = CharMetric::decode(record);
  }
  if (records_read == records.size()) {
    read_ligkern(file.stream(), ligkern);
  } else {
    m_services.messages.emit_message("Font metric file {%s} ends early, the rest of it is taken as zero \n",
                                    shown(entry.metric_file));
  }
  m_services.files.close(file);
  entry.metrics = metrics;
  entry.ligkern = ligkern;
}

// read_ligkern: blocks of code, ligatures and kerns until the code 0. Every list goes through
// the string reader of the format (a count, then that many bytes, zero-terminated); a count
// or a list that the file does not hold ends the section with "error -1 in get_str".
void FontTable::read_ligkern(std::FILE* file, LigKernEntry* ligkern) {
  Memory& memory = m_services.memory;
  // Reads `count` bytes (times `unit`) into a fresh zero-terminated block; false at the end
  // of the file, with `list` left absent.
  auto get_str = [&](int count, std::size_t unit, std::uint8_t*& list) {
    memory.mem_free(list, "font ligkern list");
    list = nullptr;
    if (count < 0) {
      m_services.messages.emit_message("error %d in get_str \n", count);
      return false;
    }
    if (count == 0) return true;
    std::size_t bytes = static_cast<std::size_t>(count) * unit;
    auto* block = static_cast<std::uint8_t*>(memory.mem_zalloc(static_cast<std::int32_t>(bytes + 1)));
    if (std::fread(block, 1, bytes, file) != bytes) {
      memory.mem_free(block, "font ligkern list");
      m_services.messages.emit_message("error %d in get_str \n", EOF);
      return false;
    }
    list = block;
    return true;
  };
  // A block for each character at most: the section's bound, whatever the file holds.
  for (int block = 0; block < metric_file::kCharCount; ++block) {
    int code = std::fgetc(file);
    // The end of the file inside the section ends it; what was read stays.
    if (code == EOF || code == metric_file::kEndOfLigKern) return;
    LigKernEntry& entry = ligkern[code];
    int ligatures = std::fgetc(file);
    if (!get_str(ligatures, 1, entry.lig_next) || !get_str(ligatures, 1, entry.lig_result)) return;
    int kerns = std::fgetc(file);
    if (!get_str(kerns, 1, entry.kern_next) ||
        !get_str(kerns, metric_file::kKernRecordBytes, entry.kern_value))
      return;
  }
}

// free_font_metrics: only a font with both parts loaded has anything to give back.
void FontTable::free_font_metrics(int font) {
  if (font < 1 || font > kMaxFont) return;
  FontEntry& entry = m_fonts[static_cast<std::size_t>(font)];
  if (!entry.metrics || !entry.ligkern) return;
  Memory& memory = m_services.memory;
  memory.mem_free(entry.metrics, "font metrics");
  for (int c = 1; c < metric_file::kCharCount; ++c) {
    LigKernEntry& lists = entry.ligkern[c];
    memory.mem_free(lists.kern_next, "font kern list");
    memory.mem_free(lists.lig_next, "font ligature list");
    memory.mem_free(lists.lig_result, "font ligature list");
    memory.mem_free(lists.kern_value, "font kern list");
  }
  memory.mem_free(entry.ligkern, "font ligkern");
  entry.metrics = nullptr;
  entry.ligkern = nullptr;
}

// release_font_memory: stops as soon as enough memory is free.
void FontTable::release_font_memory() {
  platform::System& system = m_services.system;
  if (system.free_memory() > kNoReleaseNeeded) return;
  m_myfont.free_vector_data();
  if (system.free_memory() > kLoadReserve) return;
  for (int n = kMaxFont; n >= 1; --n) {
    if (!m_fonts[static_cast<std::size_t>(n)].metrics) continue;
    free_font_metrics(n);
    if (system.free_memory() > kLoadReserve) return;
  }
}

// char_bbox: the character record's box.
Box FontTable::char_bbox(int font, int code) {
  ensure_font_metrics(font);
  const FontEntry* entry = font_entry(font);
  if (!entry || !entry->metrics || code < 0 || code >= metric_file::kCharCount) return {};
  const CharMetric& m = entry->metrics[code];
  return {m.x1, m.y1, m.x2, m.y2};
}

// find_ligature: the ligature list of c, searched for `next`.
int FontTable::find_ligature(int font, int& c, int next) {
  ensure_font_metrics(font);
  const FontEntry* entry = font_entry(font);
  if (!entry || !entry->ligkern || c < 0 || c >= metric_file::kCharCount) return 0;
  const LigKernEntry& lists = entry->ligkern[c];
  int at = list_position(lists.lig_next, next);
  // A ligature character 0 would end the text: such an entry counts as none.
  if (at < 0 || !lists.lig_result || lists.lig_result[at] == 0) return 0;
  c = lists.lig_result[at];
  return c;
}

// find_kern: the kern list of c, searched for `next`.
float FontTable::find_kern(int font, int c, int next) {
  ensure_font_metrics(font);
  const FontEntry* entry = font_entry(font);
  if (!entry || !entry->ligkern || c < 0 || c >= metric_file::kCharCount) return 0;
  const LigKernEntry& lists = entry->ligkern[c];
  int at = list_position(lists.kern_next, next);
  if (at < 0 || !lists.kern_value) return 0;
  return kern_record_value(lists.kern_value, static_cast<std::size_t>(at));
}

// font_vector_file: a copy of the name.
std::string FontTable::font_vector_file(int font) {
  if (!usable_font(font)) return "";
  return shown(m_fonts[static_cast<std::size_t>(font)].vector_file);
}

// replace_vector_file: font 1's name (or none).
void FontTable::replace_vector_file(int font) {
  if (!usable_font(font)) return;
  set_text(m_fonts[static_cast<std::size_t>(font)].vector_file, m_fonts[1].vector_file);
}

// set_plotter_fonts: metrics of 82-85 loaded before stay as they are.
void FontTable::set_plotter_fonts() {
  if (m_count == 0) load_font_table();
  auto use_plotter_files = [this](int n) {
    FontEntry& entry = m_fonts[static_cast<std::size_t>(n)];
    set_text(entry.vector_file, kPlotterVectorFile);
    set_text(entry.metric_file, kPlotterMetricFile);
  };
  for (int n = 1; n <= kPlotterTextFonts; ++n) {
    free_font_metrics(n);
    use_plotter_files(n);
  }
  for (int n = kFirstPlotterFont; n <= kLastPlotterFont; ++n) use_plotter_files(n);
}

// cvtfont: the first 90 characters, in upper case.
int FontTable::cvtfont(std::string_view name) {
  std::string copy = ascii_upper(name.substr(0, kConvertLength));
  bool expression = (!copy.empty() && copy[0] == '"') || copy.find('$') != std::string::npos;
  // An expression whose value is itself an expression is looked up as a name, so a string
  // that names itself cannot recurse without end.
  if (expression && m_conversion_depth == 0) {
    ++m_conversion_depth;
    std::int32_t packed = m_expressions ? m_expressions->evaluate_font("cvtfont(" + copy + ")") : 1;
    --m_conversion_depth;
    return packed;
  }
  if (m_count == 0) load_font_table();
  for (int n = 1; n <= m_count; ++n) {
    const char* entry_name = m_fonts[static_cast<std::size_t>(n)].name;
    if (entry_name && copy == entry_name) return n;
  }
  m_services.messages.emit_message("Invalid font name {%s}, NFNT %d expecting one of: \n\t",
                                  copy.c_str(), m_count);
  list_font_names();
  return 1;
}

// font_number: the name compared as given.
int FontTable::font_number(std::string_view name) {
  if (m_count == 0) load_font_table();
  for (int n = 1; n <= m_count; ++n) {
    const char* entry_name = m_fonts[static_cast<std::size_t>(n)].name;
    if (entry_name && name == entry_name) return n;
  }
  return 0;
}

// font_name: "" for an empty slot or a number outside the table.
std::string_view FontTable::font_name(int number) const {
  if (number < 1 || number > kMaxFont) return {};
  const char* name = m_fonts[static_cast<std::size_t>(number)].name;
  return name ? std::string_view(name) : std::string_view();
}

// list_font_names: "  {NAME} " each, the fourth of a line ending it.
void FontTable::list_font_names() {
  Messages& messages = m_services.messages;
  int listed = 0;
  for (int n = 1; n <= m_count; ++n) {
    const char* name = m_fonts[static_cast<std::size_t>(n)].name;
    if (!name) continue;
    ++listed;
    messages.emit_message(listed % kNamesPerLine == 0 ? "  {%s} \n" : "  {%s} ", name);
  }
  if (listed % kNamesPerLine != 0 || listed == 0) messages.emit_message("\n");
}

// font_entry: the slot, whatever it holds.
const FontEntry* FontTable::font_entry(int font) const {
  if (font < 1 || font > kMaxFont) return nullptr;
  return &m_fonts[static_cast<std::size_t>(font)];
}

}  // namespace kvel
