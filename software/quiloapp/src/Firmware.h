// Simulated firmware files and DSP name files (variable and list files), generated from the
// memory map, and their checks at boot.
//
// FPGA and DSP code files: a first line "QUILO16 <kind> <variant> <map signature, 8 hex digits>"
// followed by filler bytes that stand in for the bit stream.
// DSP variable (.var) and list (.lst) files, one variable a line:
//   characters 1-5   kind tag ("mod  ", "chan ", "res  ", "mem  ")
//   characters 6-10  DSP word address, five hexadecimal digits
//   characters 11-12 blanks
//   characters 13-   the variable's name
// in ascending address order; an empty line ends the list. After it comes one trailer line
// "#QUILO16 <dsp-var|dsp-list> <variant> <signature>" that the DSP views never read.
// The variable file lists the parameter area (0x4A000..0x4A4FF), the list file memory blocks 0
// and 1 (0x49180..0x5FFFF).
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quilo::fw {

enum class Kind { CommFpga, SpFpga, DspCode, DspVar, DspList };
inline constexpr Kind kAllKinds[] = {Kind::CommFpga, Kind::SpFpga, Kind::DspCode, Kind::DspVar, Kind::DspList};

const char* Tag(Kind kind); // "comm-fpga", ...
const char* FileName(Kind kind); // "quilo16_comm.bin", ... (in the variant's folder)
inline constexpr const char* kDefaultParameterFile = "default.set";

// Contents of a generated file of a variant.
std::string FileText(Kind kind, int variant);

// One line of a DSP name file.
struct NameEntry
{
    uint32_t address;
    std::string name;
};
struct NameFile
{
    std::vector<NameEntry> entries;
    bool hasTrailer = false;
    std::string kind; // tag of the trailer
    int variant = -1; // variant of the trailer
    uint32_t signature = 0;
};
// Parses a DSP variable or list file; false with *why (naming the line) when it breaks the layout.
bool ParseNameFile(std::string_view text, NameFile* out, std::string* why);

// Boot checks. variant -1 accepts a file of any variant.
bool CheckFirmwareFile(const char* path, Kind kind, int variant, std::string* why);
bool CheckVarFile(const char* path, int variant, std::string* why);

// Files the library reads. A reader never waits on a named pipe or a device and never reads more
// than its format allows: OpenRegular opens without blocking and refuses anything but a regular
// file (the descriptor is then blocking again; *st describes the file); ReadWholeFile also
// refuses, before reading a byte, a file larger than maxBytes (the bytes go into *out, whose
// capacity is used again; on failure its contents are undefined); ReadFileHead reads at most the
// first maxBytes bytes of a file of any size.
int OpenRegular(const char* path, struct stat* st, std::string* why);
bool ReadWholeFile(const char* path, uint64_t maxBytes, std::string* out, std::string* why);
bool ReadFileHead(const char* path, size_t maxBytes, std::string* out, std::string* why);
// The largest DSP variable or list file: a name for every word of DSP data memory.
inline constexpr uint64_t kMaxNameFileBytes = 4u << 20;

// Writes a file atomically: a temporary file beside it, every write checked, synced, then renamed
// over it. On failure the temporary file is removed and an old file at path stays as it was.
bool WriteFileAtomic(const std::string& path, std::string_view bytes, std::string* why);
// The same for a file of several parts, written one after the other from where they lie.
bool WriteFileAtomic(const std::string& path, std::span<const std::string_view> parts, std::string* why);

} // namespace quilo::fw
