/*
 * Each port passes its question or command on to one subsystem of the `Context`, changing at most
 * the result's type or the order of the arguments. Nothing is kept here between calls; any state
 * that lasts belongs to the subsystems.
 */
#include "main/language_ports.h"

#include "main/context.h"
#include "main/interactive_wiring.h"

namespace kvel {

Point LanguagePorts::current_point() { return m_context.graphics.get_current_point(); }

Point LanguagePorts::page_size() {
  PageSize page = m_context.graphics.get_page_size();
  return Point{page.width, page.height};
}

std::string LanguagePorts::device_name() { return m_context.graphics.device_name(); }

std::optional<NamedRect> LanguagePorts::find_name(std::string_view name) {
  return m_context.names.find_name(name);
}

Box LanguagePorts::measure_text(std::string_view text) {
  return m_context.typesetter.measure_text(text);
}

// Takes no text: the answer comes from what the typesetter holds, the same one that `measure_text`
// uses.
Point LanguagePorts::text_end_point() { return m_context.typesetter.last_end(); }

std::int32_t LanguagePorts::cvtcolor(std::string_view name) {
  return static_cast<std::int32_t>(m_context.parser.cvtcolor(name));
}

std::int32_t LanguagePorts::cvtmarker(std::string_view name) {
  return m_context.parser.cvtmarker(name);
}

std::int32_t LanguagePorts::cvtfont(std::string_view name) { return m_context.fonts.cvtfont(name); }

void LanguagePorts::draw_marker(int number, double size) {
  m_context.markers.draw_marker(number, size);
}

// The EPS inclusion is owned by the interactive wiring, so `interactive` must be set before a
// script can reach this command.
void LanguagePorts::include_eps(std::string_view file, double width, double height) {
  m_context.interactive->eps().include_eps(file, width, height);
}

void LanguagePorts::use_plotter_fonts() { m_context.fonts.set_plotter_fonts(); }

void LanguagePorts::compile_and_run() { m_context.driver.compile_and_run(); }

void LanguagePorts::graph_forms() { m_context.graph_tools.forms().graph_forms(); }

void LanguagePorts::help(const std::string& topic) {
  m_context.graph_tools.help().graph_help(topic);
}

bool LanguagePorts::has_help(const std::string& topic) {
  return m_context.graph_tools.help().has_topic(topic);
}

// The chooser takes the result first and the pattern second, and returns 0 for success, which
// becomes true here.
bool LanguagePorts::choose_file(const std::string& pattern, std::string& chosen) {
  return m_context.graph_tools.chooser().choose_file(chosen, pattern) == 0;
}

// Without a connected terminal, as in a batch run, there is nothing to hand back and the call does
// nothing; `reclaim_terminal` makes the same test, so the pair stays balanced.
void LanguagePorts::release_terminal() {
  if (m_context.terminal()) m_context.terminal()->release();
}

void LanguagePorts::reclaim_terminal() {
  if (m_context.terminal()) m_context.terminal()->reclaim();
}

}  // namespace kvel
