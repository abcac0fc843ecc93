// Zip archives for the unpacker's tests: made by Debian's zip from files, or written byte by
// byte for what zip would not make (names that reach outside such as `../evil`, wrong check
// sums, odd file types and sizes that lie).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/system.h"
#include "test_system.h"

namespace kvel::testing {

inline void write_all(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Makes `directory/name` a zip archive holding `files` (name, contents), with Debian's zip.
inline void make_archive(const std::string& directory, const std::string& name,
                         const std::map<std::string, std::string>& files) {
  ScratchDirectory stage;
  std::vector<std::string> arguments = {"zip", "-q", "-X", directory + "/" + name};
  for (const auto& [file, bytes] : files) {
    write_all(stage.file(file), bytes);
    arguments.push_back(file);
  }
  platform::System system;
  std::string output;
  ASSERT_TRUE(system.run_program(arguments, stage.path(), &output).succeeded()) << output;
}

struct RawZipEntry {
  RawZipEntry(std::string entry_name, std::string entry_bytes, unsigned mode = 0, std::uint32_t flip = 0,
              std::optional<std::uint32_t> size = std::nullopt)
      : name(std::move(entry_name)), bytes(std::move(entry_bytes)), unix_mode(mode), crc_flip(flip),
        declared_size(size) {}
  std::string name;
  std::string bytes;
  unsigned unix_mode;                          // 0: made on DOS, no file type recorded
  std::uint32_t crc_flip;                      // bits flipped in the stored check sum
  std::optional<std::uint32_t> declared_size;  // the unpacked size the headers claim
};

// An archive of stored (uncompressed) entries.
inline std::string raw_zip(const std::vector<RawZipEntry>& entries) {
  auto crc32 = [](const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
      crc ^= b;
      for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
  };
  auto u16 = [](std::string& out, unsigned v) { out += char(v & 0xFF); out += char(v >> 8 & 0xFF); };
  auto u32 = [&](std::string& out, std::uint32_t v) { u16(out, v & 0xFFFF); u16(out, v >> 16); };
  std::string body, central;
  for (const RawZipEntry& e : entries) {
    std::uint32_t offset = static_cast<std::uint32_t>(body.size()), crc = crc32(e.bytes) ^ e.crc_flip;
    auto stored = static_cast<std::uint32_t>(e.bytes.size());
    std::uint32_t size = e.declared_size.value_or(stored);
    auto name_size = static_cast<unsigned>(e.name.size());
    body += "PK\x03\x04";
    u16(body, 10); u16(body, 0); u16(body, 0); u16(body, 0); u16(body, 0);
    u32(body, crc); u32(body, stored); u32(body, size);
    u16(body, name_size); u16(body, 0);
    body += e.name + e.bytes;
    central += "PK\x01\x02";
    u16(central, e.unix_mode != 0 ? 3u << 8 | 10 : 10);  // made by: Unix or DOS
    u16(central, 10); u16(central, 0); u16(central, 0); u16(central, 0); u16(central, 0);
    u32(central, crc); u32(central, stored); u32(central, size);
    u16(central, name_size); u16(central, 0); u16(central, 0); u16(central, 0);
    u16(central, 0); u32(central, e.unix_mode << 16); u32(central, offset);
    central += e.name;
  }
  std::string eocd = "PK\x05\x06";
  u16(eocd, 0); u16(eocd, 0);
  u16(eocd, static_cast<unsigned>(entries.size())); u16(eocd, static_cast<unsigned>(entries.size()));
  u32(eocd, static_cast<std::uint32_t>(central.size())); u32(eocd, static_cast<std::uint32_t>(body.size()));
  u16(eocd, 0);
  return body + central + eocd;
}

}  // namespace kvel::testing
