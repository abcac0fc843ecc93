// What a long read or a long render asks every few milliseconds: whether to stop (the abort
// key). The abort control answers it; a reader given none never stops early.
#pragma once

namespace kvel::platform {

class StopCheck {
 public:
  virtual bool stop_requested() = 0;

 protected:
  ~StopCheck() = default;
};

}  // namespace kvel::platform
