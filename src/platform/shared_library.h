// A shared library loaded while the program runs (dlopen), for libraries only a few runs need:
// a program that never asks for one does not pay for loading it and its dependencies at
// start-up. A library once loaded stays loaded until the process ends.
#pragma once

#include <string>

namespace kvel::platform {

class SharedLibrary {
 public:
  // Loads the library `name` (a soname such as "libz.so.1", looked up as the dynamic loader
  // looks up a program's libraries); on failure loaded() is false and error() says why.
  explicit SharedLibrary(const std::string& name);

  bool loaded() const { return m_handle != nullptr; }
  const std::string& error() const { return m_error; }

  // The address of the function `name` in the library or the libraries it depends on; null
  // (with error() set) when there is none.
  void* symbol(const char* name);

  // symbol() as a pointer of the function's own type; false when it is missing.
  template <typename Function>
  bool resolve(Function*& out, const char* name) {
    out = reinterpret_cast<Function*>(symbol(name));
    return out != nullptr;
  }

 private:
  void* m_handle = nullptr;
  std::string m_error;
};

}  // namespace kvel::platform
