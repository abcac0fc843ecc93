// The installation options: what each one costs on the disk and which archives it unpacks,
// in which order and where, as one table.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kvel::install {

inline constexpr int kOptionCount = 8;
inline constexpr int kMaxArchivesPerOption = 4;

// Where an archive is unpacked: the destination itself or one of its two subdirectories.
enum class Place { Destination, Font, Exe };

// When an archive of a selected option is unpacked, depending on another option.
enum class When { Always, OtherSelected, OtherNotSelected };

struct ArchiveStep {
  std::string_view name;  // as it is named on the disk (found whatever its case)
  Place place = Place::Destination;
  When when = When::Always;
  int other = 0;             // the option `when` looks at
  bool clear_first = false;  // delete the regular files of `place` before unpacking
};

// What an option takes on the disk is what its archives unpack to (install/archive_contents.h).
struct OptionRecord {
  int number;
  std::string_view description;
  std::array<ArchiveStep, kMaxArchivesPerOption> archives;
  int archive_count;
};

// Option 1 unpacks its archives in order without looking for them first; every other option
// is unpacked in a pass only when its first archive that applies is on the current disk.
inline constexpr std::array<OptionRecord, kOptionCount> kOptions{{
    {1, "Basic KVEL Installation",
     {{{"vel4.zip"},
       {"vel1.zip", Place::Destination, When::OtherNotSelected, 2},
       {"vel3.zip", Place::Font, When::OtherNotSelected, 3, true},
       {"vel2.zip", Place::Exe, When::Always, 0, true}}},
     4},
    {2, "Use/Emulate Expanded Memory", {{{"VEL_XPC.ZIP"}}}, 1},
    {3, "Install Extra Fonts",
     {{{"VEL_FMT.ZIP", Place::Font, When::Always, 0, true}, {"VEL_FVE.ZIP", Place::Font}}},
     2},
    {4, "Install Postscript Drivers",
     {{{"VEL_XPS.ZIP", Place::Destination, When::OtherSelected, 2},
       {"VEL_PS.ZIP", Place::Destination, When::OtherNotSelected, 2}}},
     2},
    {5, "Install Dot-Matrix, Laser-Jet Drivers", {{{"VEL_BIT.ZIP"}}}, 1},
    {6, "Install HPGL Plotter Drivers", {{{"VEL_HP.ZIP"}}}, 1},
    {7, "Install CRUNCH, for Data Manipulation", {{{"VEL_CRU.ZIP"}}}, 1},
    {8, "Install Surface and Contouring Utilities", {{{"VEL_SUR.ZIP"}}}, 1},
}};

constexpr bool options_numbered_in_order() {
  for (int i = 0; i < kOptionCount; ++i) {
    const OptionRecord& o = kOptions[static_cast<std::size_t>(i)];
    if (o.number != i + 1 || o.archive_count < 1 || o.archive_count > kMaxArchivesPerOption ||
        o.description.size() > 40)
      return false;
  }
  return true;
}
static_assert(options_numbered_in_order(), "options 1 to 8, each with 1 to 4 archives");

// An archive that depends on another option depends on one whose own archives depend on
// nothing, so which options the disks hold is found in two rounds.
constexpr bool unconditional(int number) {
  const OptionRecord& o = kOptions[static_cast<std::size_t>(number - 1)];
  for (int i = 0; i < o.archive_count; ++i)
    if (o.archives[static_cast<std::size_t>(i)].when != When::Always) return false;
  return true;
}
constexpr bool conditions_look_at_unconditional_options() {
  for (const OptionRecord& o : kOptions)
    for (int i = 0; i < o.archive_count; ++i) {
      const ArchiveStep& step = o.archives[static_cast<std::size_t>(i)];
      if (step.when != When::Always && (step.other < 2 || step.other > kOptionCount || !unconditional(step.other)))
        return false;
    }
  return true;
}
static_assert(conditions_look_at_unconditional_options(), "archives depend on options of one level");

}  // namespace kvel::install
