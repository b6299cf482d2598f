// Simulated firmware files, DSP name files and their checks.
#include "Firmware.h"

#include "Crate.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace quilo::fw {
namespace {

// Pads to eight uppercase hexadecimal digits, so 0x1A2B gives "00001A2B". That is the exact width
// SplitHeader requires of the signature field.
std::string Hex8(uint32_t v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%08X", v);
    return buf;
}

// Fields are joined by single blanks because SplitHeader splits on each blank. Firmware files
// start with this line under marker "QUILO16"; name files end with it under "#QUILO16".
std::string HeaderLine(const char* marker, Kind kind, int variant)
{
    return std::string(marker) + " " + Tag(kind) + " " + VariantAt(variant).name + " " + Hex8(MapSignature());
}

// The tag is five characters with trailing blanks, so the address always starts at character 6 as
// ParseNameFile expects. The ranges are half-open, and an address outside the three areas is
// tagged "mem  ".
const char* AreaTag(uint32_t address)
{
    if (address >= kModArea && address < kChanArea)
        return "mod  ";
    if (address >= kChanArea && address < kResultArea)
        return "chan ";
    if (address >= kResultArea && address < kResultArea + kResultAreaWords)
        return "res  ";
    return "mem  ";
}

std::string NameFileText(std::span<const DspVariable> vars, Kind kind, int variant)
{
    std::string s;
    // "%05x" gives five lowercase digits for addresses up to 0xFFFFF. With the tag and the two
    // blanks, the name begins at character 13, which is where ParseNameFile's substr(12) reads it.
    char addr[8];
    for (const DspVariable& v : vars) {
        std::snprintf(addr, sizeof addr, "%05x", v.address);
        s += AreaTag(v.address);
        s += addr;
        s += "  ";
        s += v.name;
        s += '\n';
    }
    // This empty line ends the list for ParseNameFile; only the trailer follows it.
    s += '\n';
    s += HeaderLine("#QUILO16", kind, variant) + "\n";
    return s;
}

// Both letter cases are accepted, so the lowercase addresses from NameFileText and the uppercase
// signature from Hex8 both parse.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Splits "<marker> <kind> <variant> <signature>"; false when the line has another shape.
bool SplitHeader(std::string_view line, std::string_view marker, std::string* kind, int* variant, uint32_t* signature)
{
    // Each blank starts a new part, so a doubled blank yields an empty part and four words become
    // five parts, which fails the shape check. One trailing blank adds no part.
    std::vector<std::string_view> parts;
    size_t pos = 0;
    while (pos < line.size()) {
        const size_t sp = line.find(' ', pos);
        parts.push_back(line.substr(pos, sp == std::string_view::npos ? std::string_view::npos : sp - pos));
        if (sp == std::string_view::npos)
            break;
        pos = sp + 1;
    }
    // The kind and variant words are only stored here; CheckFirmwareFile and CheckVarFile compare
    // them with what they expect.
    if (parts.size() != 4 || parts[0] != marker || parts[3].size() != 8)
        return false;
    uint32_t sig = 0;
    for (char c : parts[3]) {
        const int d = HexDigit(c);
        if (d < 0)
            return false;
        // Each digit shifts in four bits: "0000ABCD" gives 0xABCD.
        sig = sig << 4 | static_cast<uint32_t>(d);
    }
    *kind = std::string(parts[1]);
    *variant = FindVariantByName(parts[2]);
    *signature = sig;
    return true;
}

// The first line of a firmware file, "QUILO16 <kind> <variant> <signature>", is far shorter.
constexpr size_t kFirmwareHeadBytes = 256;

// A negative variant is described as unknown, for the error messages only.
std::string Describe(int variant) { return variant >= 0 ? VariantAt(variant).name : "an unknown variant"; }

} // namespace

const char* Tag(Kind kind)
{
    switch (kind) {
    case Kind::CommFpga:
        return "comm-fpga";
    case Kind::SpFpga:
        return "sp-fpga";
    case Kind::DspCode:
        return "dsp-code";
    case Kind::DspVar:
        return "dsp-var";
    case Kind::DspList:
        return "dsp-list";
    }
    return "";
}

const char* FileName(Kind kind)
{
    switch (kind) {
    case Kind::CommFpga:
        return "quilo16_comm.bin";
    case Kind::SpFpga:
        return "quilo16_sp.bin";
    case Kind::DspCode:
        return "quilo16_dsp.ldr";
    case Kind::DspVar:
        return "quilo16_dsp.var";
    case Kind::DspList:
        return "quilo16_dsp.lst";
    }
    return "";
}

// Name files list the memory-map variables. Other kinds get the header line and 4096 filler bytes
// from a xorshift generator seeded by the signature, kind and variant, so the same arguments
// always produce the same text.
std::string FileText(Kind kind, int variant)
{
    if (kind == Kind::DspVar)
        return NameFileText(ParameterVariables(), kind, variant);
    if (kind == Kind::DspList)
        return NameFileText(MemoryVariables(), kind, variant);
    std::string s = HeaderLine("QUILO16", kind, variant) + "\n";
    // Filler that stands in for the bit stream or the DSP code: deterministic per file.
    uint32_t x = MapSignature() ^ (static_cast<uint32_t>(kind) * 0x9E3779B9u) ^ (variant * 0x85EBCA6Bu);
    // Each xorshift step contributes its low byte, one character per iteration.
    for (int i = 0; i < 4096; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        s += static_cast<char>(x & 0xFF);
    }
    return s;
}

// There are two states: list lines until the first empty line, then blank lines are skipped and
// one trailer is read, and nothing after it is looked at. Text without an empty line parses with
// hasTrailer false. Characters 1-5 and 11-12 are not checked, and a 12-character line gives an
// empty name. *out is written only on success.
bool ParseNameFile(std::string_view text, NameFile* out, std::string* why)
{
    NameFile f;
    size_t pos = 0, lineNo = 0;
    bool ended = false;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() : nl + 1;
        ++lineNo;
        // CRLF line ends are accepted by dropping the carriage return.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (ended) {
            if (line.empty())
                continue;
            std::string kind;
            if (!SplitHeader(line, "#QUILO16", &kind, &f.variant, &f.signature)) {
                *why = "line " + std::to_string(lineNo) + " after the list is not the file's trailer";
                return false;
            }
            f.kind = kind;
            f.hasTrailer = true;
            break;
        }
        if (line.empty()) {
            ended = true;
            continue;
        }
        if (line.size() < 12) {
            *why = "line " + std::to_string(lineNo) + " is shorter than 12 characters";
            return false;
        }
        uint32_t addr = 0;
        for (size_t i = 5; i < 10; ++i) {
            const int d = HexDigit(line[i]);
            if (d < 0) {
                *why =
                    "line " + std::to_string(lineNo) + " has no five-digit hexadecimal address in characters 6 to 10";
                return false;
            }
            addr = addr << 4 | static_cast<uint32_t>(d);
        }
        // Addresses must rise strictly, so a repeated address such as 0x4A000 twice is refused as
        // well as a falling one.
        if (!f.entries.empty() && addr <= f.entries.back().address) {
            *why = "line " + std::to_string(lineNo) + ": addresses are not in ascending order";
            return false;
        }
        f.entries.push_back(NameEntry {addr, std::string(line.substr(12))});
    }
    if (f.entries.empty()) {
        *why = "the file names no variable";
        return false;
    }
    *out = std::move(f);
    return true;
}

// O_NONBLOCK keeps the open of a named pipe without a writer from hanging. fstat then refuses
// anything but a regular file before a byte is read. The caller owns the returned descriptor.
int OpenRegular(const char* path, struct stat* st, std::string* why)
{
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *why = std::string("cannot open \"") + path +
            "\": " + (errno == ENOENT ? "the file does not exist" : std::strerror(errno));
        return -1;
    }
    if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
        *why = std::string("\"") + path + "\" is not a file";
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

namespace {

// Reads up to n bytes from the start of an open file into *out, whose memory is used again (a
// buffer the caller keeps takes a file of the same size without a new allocation); false with
// *why on a read error.
bool ReadUpTo(int fd, const char* path, size_t n, std::string* out, std::string* why)
{
    // The string is sized to n and then shrunk to the bytes actually read. Short reads loop and
    // EINTR retries. End of file before n bytes is not an error.
    std::string& s = *out;
    s.resize(n);
    size_t done = 0;
    while (done < n) {
        const ssize_t r = ::read(fd, s.data() + done, n - done);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0) {
            *why = std::string("file \"") + path + "\" cannot be read: " + std::strerror(errno);
            return false;
        }
        if (r == 0)
            break;
        done += size_t(r);
    }
    s.resize(done);
    return true;
}

// Closes the descriptor on every return path of ReadWholeFile and ReadFileHead.
struct Fd
{
    int fd;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

bool ReadWholeFile(const char* path, uint64_t maxBytes, std::string* out, std::string* why)
{
    struct stat st
    { };
    const Fd file {OpenRegular(path, &st, why)};
    if (file.fd < 0)
        return false;
    // This is the size at the open; a file that grows later is caught by reading one byte beyond
    // it.
    const uint64_t size = uint64_t(st.st_size);
    if (size > maxBytes) {
        *why = std::string("file \"") + path + "\" is too large (" + std::to_string(size) + " bytes, at most " +
            std::to_string(maxBytes) + " expected)";
        return false;
    }
    // What the file held at the open and a byte more when it has grown since (its parser then
    // refuses it), never more than maxBytes.
    return ReadUpTo(file.fd, path, size_t(std::min(size + 1, maxBytes)), out, why);
}

// There is no size limit here. It reads the smaller of the file's size at the open and maxBytes,
// and fails with *why as set by OpenRegular or ReadUpTo.
bool ReadFileHead(const char* path, size_t maxBytes, std::string* out, std::string* why)
{
    struct stat st
    { };
    const Fd file {OpenRegular(path, &st, why)};
    return file.fd >= 0 &&
        ReadUpTo(file.fd, path, size_t(std::min<uint64_t>(uint64_t(st.st_size), maxBytes)), out, why);
}

// The checks run in this order: shape, kind, variant, signature. Only the first failure is
// reported. The header line must end with a newline within the first 256 bytes.
bool CheckFirmwareFile(const char* path, Kind kind, int variant, std::string* why)
{
    // Only the header line is checked: the bit stream behind it may be of any size.
    std::string text;
    if (!ReadFileHead(path, kFirmwareHeadBytes, &text, why))
        return false;
    const size_t nl = text.find('\n');
    std::string kindTag;
    int fileVariant = -1;
    uint32_t sig = 0;
    if (nl == std::string::npos ||
        !SplitHeader(std::string_view(text).substr(0, nl), "QUILO16", &kindTag, &fileVariant, &sig)) {
        *why = std::string("file \"") + path + "\" is not a Quilo-16 firmware file";
        return false;
    }
    if (kindTag != Tag(kind)) {
        *why = std::string("file \"") + path + "\" is a " + kindTag + " file, not a " + Tag(kind) + " file";
        return false;
    }
    // Variant -1 skips this check, so a file of any variant passes.
    if (variant >= 0 && fileVariant != variant) {
        *why = std::string("file \"") + path + "\" is for " + Describe(fileVariant) + ", the module is " +
            VariantAt(variant).name;
        return false;
    }
    if (sig != MapSignature()) {
        *why = std::string("file \"") + path + "\" was built for another DSP memory map";
        return false;
    }
    return true;
}

// The whole file is read, up to kMaxNameFileBytes, and parsed. It must carry a dsp-var trailer of
// the right variant, and its signature and every entry must match ParameterVariables in order. The
// tag column is not compared.
bool CheckVarFile(const char* path, int variant, std::string* why)
{
    std::string text;
    if (!ReadWholeFile(path, kMaxNameFileBytes, &text, why))
        return false;
    NameFile f;
    std::string reason;
    if (!ParseNameFile(text, &f, &reason)) {
        *why = std::string("DSP variable file \"") + path + "\": " + reason;
        return false;
    }
    if (!f.hasTrailer || f.kind != Tag(Kind::DspVar)) {
        *why = std::string("file \"") + path + "\" is not a Quilo-16 DSP variable file";
        return false;
    }
    if (variant >= 0 && f.variant != variant) {
        *why = std::string("DSP variable file \"") + path + "\" is for " + Describe(f.variant) + ", the module is " +
            VariantAt(variant).name;
        return false;
    }
    const auto vars = ParameterVariables();
    // One extra, missing or renamed line makes the file unequal; a size mismatch stops the loop
    // before it indexes past either list.
    bool same = f.signature == MapSignature() && f.entries.size() == vars.size();
    for (size_t i = 0; same && i < vars.size(); ++i)
        same = f.entries[i].address == vars[i].address && f.entries[i].name == vars[i].name;
    if (!same) {
        *why = std::string("DSP variable file \"") + path + "\" does not describe this library's DSP memory map";
        return false;
    }
    return true;
}

bool WriteFileAtomic(const std::string& path, std::string_view bytes, std::string* why)
{
    return WriteFileAtomic(path, std::span<const std::string_view>(&bytes, 1), why);
}

// The temporary file is path plus a unique suffix in the same folder, so the final rename stays on
// one file system and replaces the old file in one step.
bool WriteFileAtomic(const std::string& path, std::span<const std::string_view> parts, std::string* why)
{
    if (path.empty()) {
        *why = "file name is empty";
        return false;
    }
    std::string tmpl = path + ".XXXXXX";
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0) {
        *why = "cannot create a file beside \"" + path + "\": " + std::strerror(errno);
        return false;
    }
    // All parts in as few calls as the system takes, so that it sees one large write.
    std::vector<iovec> left;
    for (const std::string_view bytes : parts)
        if (!bytes.empty())
            left.push_back({const_cast<char*>(bytes.data()), bytes.size()});
    // first indexes the earliest part not yet fully written. Example: parts of 4 and 8 bytes with
    // a writev of 10 skip part one (6 left over), and part two is advanced by 6, leaving 2 bytes.
    size_t first = 0;
    while (first < left.size()) {
        // Each call passes at most IOV_MAX entries, the most writev accepts.
        const ssize_t n = ::writev(fd, left.data() + first, int(std::min<size_t>(left.size() - first, IOV_MAX)));
        // A write of zero bytes is taken as a full disk rather than retried.
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            *why = "cannot write \"" + path + "\": " + (n < 0 ? std::strerror(errno) : "the disk takes no more bytes");
            ::close(fd);
            ::unlink(tmpl.c_str());
            return false;
        }
        size_t done = static_cast<size_t>(n);
        for (; first < left.size() && done >= left[first].iov_len; ++first)
            done -= left[first].iov_len;
        if (first < left.size()) {
            left[first].iov_base = static_cast<char*>(left[first].iov_base) + done;
            left[first].iov_len -= done;
        }
    }
    ::fchmod(fd, 0644);
    // A full disk or an I/O error may show only when the data reach the disk (at the sync) or at the
    // close: either keeps the old file. The descriptor is closed whatever the sync says.
    const bool synced = ::fsync(fd) == 0;
    // errno is kept here because the close may overwrite it before the message is built.
    const int syncError = errno;
    const bool closed = ::close(fd) == 0;
    if (!synced || !closed) {
        *why = "cannot write \"" + path + "\": " + std::strerror(synced ? errno : syncError);
        ::unlink(tmpl.c_str());
        return false;
    }
    // Only a synced, closed temporary file is renamed over path. On any earlier failure the old
    // file is untouched and the temporary file is unlinked.
    if (::rename(tmpl.c_str(), path.c_str()) != 0) {
        *why = "cannot replace \"" + path + "\": " + std::strerror(errno);
        ::unlink(tmpl.c_str());
        return false;
    }
    return true;
}

} // namespace quilo::fw
