#include "main/driver.h"

#include "main/context.h"

namespace kvel {

Driver::Driver(Context& context) : m_context(context) {}
Driver::~Driver() = default;

void Driver::compile_and_run() {}
void Driver::open_include(std::string_view) {}
void Driver::run_bigfile(std::string_view) {}

std::string Driver::font_path(std::string_view name) const {
  return m_context.startup.program_dir + "font/" + std::string(name);
}

std::string Driver::exe_path(std::string_view name) const {
  return m_context.startup.program_dir + "exe/" + std::string(name);
}

std::string Driver::bgi_path() const {
  if (auto value = m_context.system.getenv("VEL_BGI")) return *value;
  return exe_path("");
}

}  // namespace kvel
