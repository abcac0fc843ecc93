#include "main/context.h"

namespace kvel {

Context::Context(const PlatformServices& services)
    : system(services.system),
      files(services.files),
      screen(services.screen),
      keyboard(services.keyboard),
      presenter(services.presenter),
      memory(*this),
      messages(*this),
      abort(*this),
      console(*this),
      tokenizer(*this),
      variables(*this),
      expressions(*this),
      fonts(*this),
      subroutines(*this),
      markers(*this),
      names(*this),
      parser(*this),
      buffer(*this),
      editor(*this),
      driver(*this),
      interpreter(*this),
      boxes(*this),
      graphics(*this),
      screen_device(*this) {}

Context::~Context() = default;

}  // namespace kvel
