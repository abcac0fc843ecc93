// PKUNZIP.EXE: unpacks the zip archive named by its only argument (a full path) into the
// current directory. On failure it prints one line saying why and ends with one of the
// statuses of install/unpacker.h.
#include <cstdio>
#include <string>

#include "install/unpacker.h"
#include "platform/disk.h"

int main(int argc, char** argv) {
  namespace install = kvel::install;
  install::UnpackResult result;
  if (argc != 2) {
    result = {install::unpack_status::kUsage, "usage: PKUNZIP.EXE ARCHIVE"};
  } else {
    kvel::platform::Disk disk;
    result = install::unpack_archive(disk, argv[1], ".");
  }
  if (!result.ok()) std::printf("PKUNZIP: %s\n", result.reason.c_str());
  return result.status;
}
