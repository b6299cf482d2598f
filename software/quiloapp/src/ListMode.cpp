// List-mode data files: record coding, scanning, the index cache, event information, traces.
#include "ListMode.h"

#include "Crate.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <list>

namespace quilo::lm {

static_assert(std::endian::native == std::endian::little, "the file formats are little-endian");

namespace {

uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Check word of a header: a multiplicative hash of words 0..6.
uint32_t CheckWord(const uint32_t* w) {
  uint32_t h = 0x811C9DC5u;
  for (uint32_t i = 0; i + 1 < kHeaderWords; ++i) {
    h = (h ^ w[i]) * 0x01000193u;
    h ^= h >> 15;
  }
  return h;
}

}  // namespace

double Record::SampleIntervalUs() const {
  return std::ldexp(1.0, fastRange) / (adcMsps ? adcMsps : 100);
}

void EncodeHeader(const Record& r, uint32_t w[kHeaderWords]) {
  w[0] = kRecordMarker;
  w[1] = (r.channel & 0xFu) | (uint32_t(r.module & 0x1Fu) << 4) | (uint32_t(r.fastRange & 0x7u) << 9) |
         (uint32_t((r.adcBits - 8u) & 0xFu) << 12) | (uint32_t(r.traceLength) << 16);
  w[2] = uint32_t(r.timestamp & 0xFFFFFFFFu);
  w[3] = uint32_t((r.timestamp >> 32) & 0xFFFFu) | (uint32_t(r.cfdFraction) << 16);
  w[4] = r.energy | (uint32_t(r.flags) << 16);
  w[5] = r.eventNumber;
  w[6] = r.adcMsps | (uint32_t(r.preTrigger) << 16);
  w[7] = CheckWord(w);
}

bool DecodeHeader(const uint8_t* p, Record* r) {
  uint32_t w[kHeaderWords];
  std::memcpy(w, p, kHeaderBytes);
  if (w[0] != kRecordMarker || w[7] != CheckWord(w)) return false;
  r->channel = uint8_t(w[1] & 0xFu);
  r->module = uint8_t((w[1] >> 4) & 0x1Fu);
  r->fastRange = uint8_t((w[1] >> 9) & 0x7u);
  r->adcBits = uint8_t(((w[1] >> 12) & 0xFu) + 8u);
  r->traceLength = uint16_t(w[1] >> 16);
  r->timestamp = uint64_t(w[2]) | (uint64_t(w[3] & 0xFFFFu) << 32);
  r->cfdFraction = uint16_t(w[3] >> 16);
  r->energy = uint16_t(w[4] & 0xFFFFu);
  r->flags = uint16_t(w[4] >> 16);
  r->eventNumber = w[5];
  r->adcMsps = uint16_t(w[6] & 0xFFFFu);
  r->preTrigger = uint16_t(w[6] >> 16);
  return true;
}

void AppendRecord(std::vector<uint32_t>& words, const Record& r, std::span<const uint16_t> trace) {
  uint32_t h[kHeaderWords];
  EncodeHeader(r, h);
  words.insert(words.end(), h, h + kHeaderWords);
  for (size_t i = 0; i < r.traceLength; i += 2) {
    const uint32_t lo = i < trace.size() ? trace[i] : 0u;
    const uint32_t hi = i + 1 < r.traceLength && i + 1 < trace.size() ? trace[i + 1] : 0u;
    words.push_back(lo | (hi << 16));
  }
}

std::string FileHeader() {
  std::string s(kFileMagic, sizeof kFileMagic);
  for (uint32_t v : {kFileVersion, kFileHeaderBytes})
    for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xFFu);
  return s;
}

bool CheckFileHeader(std::span<const uint8_t> b, std::string* why) {
  if (b.size() < kFileHeaderBytes) {
    *why = "the file is too short for a list-mode data file (" + std::to_string(b.size()) + " bytes)";
    return false;
  }
  if (std::memcmp(b.data(), kFileMagic, sizeof kFileMagic) != 0) {
    *why = "the file is not a Quilo-16 list-mode data file";
    return false;
  }
  const uint32_t version = Load32(b.data() + 8), header = Load32(b.data() + 12);
  if (version != kFileVersion || header != kFileHeaderBytes) {
    *why = "the list-mode data file has an unknown format (version " + std::to_string(version) + ")";
    return false;
  }
  return true;
}

void CopyTrace(const uint8_t* payload, std::span<uint16_t> out) {
  std::memcpy(out.data(), payload, out.size() * 2);
}

std::string Damage::Text() const {
  std::string s;
  if (skippedBytes)
    s = std::to_string(skippedBytes) + " bytes of damaged records skipped (the first at offset " +
        std::to_string(firstSkipAt) + ")";
  if (truncated)
    s += (s.empty() ? "" : "; ") + std::string("the file ends inside a record at offset ") + std::to_string(truncatedAt);
  return s;
}

uint64_t FindMarker(std::span<const uint8_t> data, uint64_t from) {
  const uint8_t first = uint8_t(kRecordMarker & 0xFFu);
  const uint64_t size = data.size();
  while (from < size) {
    const void* hit = std::memchr(data.data() + from, first, size - from);
    if (!hit) return size;
    const uint64_t at = uint64_t(static_cast<const uint8_t*>(hit) - data.data());
    if (size - at < 4 || Load32(data.data() + at) == kRecordMarker) return at;
    from = at + 1;
  }
  return size;
}

// ---- index ------------------------------------------------------------------------------------

void Extend(std::span<const uint8_t> file, Index& idx) {
  idx.damage.truncated = false;  // a tail cut short before may be whole now
  idx.scannedTo = Scan(file, std::max<uint64_t>(idx.scannedTo, kFileHeaderBytes), idx.damage,
                       [&](const Record& r, uint64_t offset, const uint8_t*) {
                         if (idx.records % kCheckpointEvery == 0) idx.checkpoints.push_back(offset);
                         ++idx.records;
                         idx.lastRecordAt = offset;
                         int8_t& fm = idx.fileModule[r.module];
                         if (fm < 0 && idx.modules < kFileModules) fm = int8_t(idx.modules++);
                         if (fm < 0)
                           ++idx.foreignModuleRecords;
                         else
                           ++idx.counts[fm];
                         return true;
                       });
}

bool FindRecord(std::span<const uint8_t> file, const Index& idx, uint64_t ordinal, Record* rec, uint64_t* offset) {
  if (ordinal >= idx.records) return false;
  const uint64_t k = ordinal / kCheckpointEvery;
  uint64_t n = k * kCheckpointEvery;
  bool found = false;
  Damage ignored;
  Scan(file.first(idx.scannedTo), idx.checkpoints[k], ignored, [&](const Record& r, uint64_t at, const uint8_t*) {
    if (n++ < ordinal) return true;
    *rec = r;
    *offset = at;
    found = true;
    return false;
  });
  return found;
}

void FillEventInfo(const Record& r, int fileModule, uint64_t ordinal, uint64_t offset, uint32_t* out) {
  std::fill(out, out + kEventInfoWords, 0u);
  out[0] = uint32_t(fileModule);
  out[1] = r.channel;
  out[2] = r.module;
  out[3] = r.flags;
  out[4] = r.eventNumber;
  out[5] = r.cfdFraction;
  out[6] = kHeaderWords;
  out[7] = uint32_t(r.timestamp & 0xFFFFFFFFu);
  out[8] = uint32_t(r.timestamp >> 32);
  out[9] = r.energy;
  out[10] = r.traceLength;
  out[11] = ordinal < kNoLocation ? uint32_t(ordinal) : kNoLocation;
  out[12] = uint32_t(offset & 0xFFFFFFFFu);
  out[13] = uint32_t(offset >> 32);
  out[14] = r.preTrigger;
  out[15] = uint32_t(std::lround(r.SampleIntervalUs() * 1e6));  // picoseconds
  out[16] = r.adcBits;
  out[17] = r.adcMsps;
  out[18] = r.fastRange;
}

// ---- file view --------------------------------------------------------------------------------

FileView::~FileView() {
  if (data_) ::munmap(const_cast<uint8_t*>(data_), size_);
}

bool FileView::Open(const char* path, std::string* why) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *why = std::string("cannot open \"") + path + "\": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *why = std::string("\"") + path + "\" is not a regular file";
    ::close(fd);
    return false;
  }
  if (st.st_size == 0) {
    *why = std::string("\"") + path + "\" is empty";
    ::close(fd);
    return false;
  }
  void* p = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  ::close(fd);
  if (p == MAP_FAILED) {
    *why = std::string("cannot read \"") + path + "\": " + std::strerror(errno);
    return false;
  }
  ::madvise(p, size_t(st.st_size), MADV_SEQUENTIAL);
  data_ = static_cast<const uint8_t*>(p);
  size_ = uint64_t(st.st_size);
  dev_ = uint64_t(st.st_dev);
  ino_ = uint64_t(st.st_ino);
  mtimeNs_ = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

// ---- caches -----------------------------------------------------------------------------------

namespace {

struct CachedIndex {
  std::string path;
  uint64_t dev = 0, ino = 0, size = 0;
  int64_t mtimeNs = 0;
  Index index;
};

constexpr size_t kIndexCacheSize = 8;
constexpr size_t kReportedCacheSize = 64;

struct Caches {
  std::list<CachedIndex> indexes;  // most recently used first
  std::list<std::pair<std::string, std::array<uint32_t, kFileModules>>> reported;
};

Caches& TheCaches() {
  static Caches c;
  return c;
}

// The last record the index knows is still there, unchanged in its place.
bool StillHolds(std::span<const uint8_t> file, const Index& idx) {
  if (idx.records == 0) return true;
  Record r;
  return idx.lastRecordAt + kHeaderBytes <= file.size() && DecodeHeader(file.data() + idx.lastRecordAt, &r) &&
         idx.lastRecordAt + r.Bytes() <= idx.scannedTo;
}

}  // namespace

const Index& IndexOf(const std::string& path, const FileView& view, const char* function) {
  auto& list = TheCaches().indexes;
  auto it = std::find_if(list.begin(), list.end(), [&](const CachedIndex& c) { return c.path == path; });
  if (it == list.end()) {
    list.emplace_front();
    if (list.size() > kIndexCacheSize) list.pop_back();
  } else {
    list.splice(list.begin(), list, it);
  }
  CachedIndex& c = list.front();
  const bool sameFile = c.path == path && c.dev == view.Device() && c.ino == view.Inode();
  const bool unchanged = sameFile && c.size == view.Size() && c.mtimeNs == view.MtimeNs();
  if (unchanged) return c.index;
  const bool grown = sameFile && view.Size() > c.size && StillHolds(view.Bytes(), c.index);
  if (!grown) c = CachedIndex{path, view.Device(), view.Inode(), 0, 0, Index{}};
  const uint64_t skippedBefore = c.index.damage.skippedBytes;
  const uint64_t foreignBefore = c.index.foreignModuleRecords;
  Extend(view.Bytes(), c.index);
  c.size = view.Size();
  c.mtimeNs = view.MtimeNs();
  if (c.index.damage.skippedBytes != skippedBefore || c.index.damage.truncated)
    Log(function, FormatArg(path.c_str()), c.index.damage.Text());
  if (c.index.foreignModuleRecords != foreignBefore)
    Log(function, FormatArg(path.c_str()),
        std::to_string(c.index.foreignModuleRecords) + " records of more than 24 modules are not counted");
  return c.index;
}

void ForgetIndex(const std::string& path) {
  TheCaches().indexes.remove_if([&](const CachedIndex& c) { return c.path == path; });
}

void RememberReported(const std::string& path, const std::array<uint32_t, kFileModules>& counts) {
  auto& list = TheCaches().reported;
  ForgetReported(path);
  list.emplace_front(path, counts);
  if (list.size() > kReportedCacheSize) list.pop_back();
}

void ForgetReported(const std::string& path) {
  TheCaches().reported.remove_if([&](const auto& e) { return e.first == path; });
}

const std::array<uint32_t, kFileModules>* Reported(const std::string& path) {
  for (const auto& e : TheCaches().reported)
    if (e.first == path) return &e.second;
  return nullptr;
}

void ClearCaches() {
  TheCaches().indexes.clear();
  TheCaches().reported.clear();
}

}  // namespace quilo::lm
