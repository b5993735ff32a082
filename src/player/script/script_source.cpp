#include "player/script/script.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace pelo::player {

// ---- where the lines come from ----

bool ScriptText::ReadLines(const LineVisitor& visit) {
  ForEachLine(text_, visit);
  return true;
}

namespace {

// Bytes that grow without copying what they hold where the allocator can help (a large
// block is moved by remapping its pages), and without touching what is not yet used.
class LineBuffer {
 public:
  explicit LineBuffer(size_t size) : bytes_(static_cast<char*>(std::malloc(size))), size_(bytes_ ? size : 0) {}
  ~LineBuffer() { std::free(bytes_); }
  LineBuffer(const LineBuffer&) = delete;
  LineBuffer& operator=(const LineBuffer&) = delete;

  char* Data() { return bytes_; }
  size_t Size() const { return size_; }
  bool Grow(size_t size) {
    void* grown = std::realloc(bytes_, size);
    if (!grown) return false;
    bytes_ = static_cast<char*>(grown);
    size_ = size;
    return true;
  }

 private:
  char* bytes_;
  size_t size_;
};

// A line fills the buffer: half as much room again, but no more than the rest of the file
// and a piece, so that a line as long as the file is held about once. False, with errno
// set, when there is no more room.
bool GrowForLine(LineBuffer& buffer, uint64_t unread, size_t pieceSize) {
  const size_t held = buffer.Size();
  size_t most = std::numeric_limits<size_t>::max();
  if (buffer.Size() > most / 2) {
    errno = ENOMEM;
    return false;
  }
  size_t grown = buffer.Size() + buffer.Size() / 2 + 1;
  if (unread < most - held - pieceSize) grown = std::min<size_t>(grown, held + unread + pieceSize);
  if (!buffer.Grow(grown)) {
    errno = ENOMEM;
    return false;
  }
  return true;
}

}  // namespace

bool ScriptFile::ReadLines(const LineVisitor& visit) {
  if (std::fseek(file_, 0, SEEK_SET) != 0) return false;
  LineBuffer buffer(pieceSize_);
  if (buffer.Size() == 0) {
    errno = ENOMEM;
    return false;
  }
  // The bytes of the file not read yet, as far as its size tells.
  uint64_t unread = 0;
  struct stat status {};
  if (fstat(fileno(file_), &status) == 0 && status.st_size > 0) unread = static_cast<uint64_t>(status.st_size);
  int64_t number = 0;
  size_t held = 0;  // bytes of lines not yet visited, at the start of the buffer
  for (;;) {
    if (held == buffer.Size() && !GrowForLine(buffer, unread, pieceSize_)) return false;
    size_t read = std::fread(buffer.Data() + held, 1, buffer.Size() - held, file_);
    if (read == 0 && std::ferror(file_)) return false;
    unread -= std::min<uint64_t>(unread, read);
    bool atEnd = read == 0;
    size_t filled = held + read;
    size_t start = 0;
    // Only the bytes just read can hold the line end of the line held so far.
    size_t searchFrom = held;
    while (const void* found = std::memchr(buffer.Data() + searchFrom, '\n', filled - searchFrom)) {
      size_t end = static_cast<size_t>(static_cast<const char*>(found) - buffer.Data());
      std::string_view line(buffer.Data() + start, end - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      visiting_ = line;
      const bool goOn = visit(++number, line);
      visiting_ = {};
      if (!goOn) return true;
      start = searchFrom = end + 1;
    }
    held = filled - start;
    if (atEnd) {
      if (held == 0) return true;
      std::string_view line(buffer.Data() + start, held);
      if (line.back() == '\r') line.remove_suffix(1);
      visiting_ = line;
      visit(++number, line);
      visiting_ = {};
      return true;
    }
    if (start > 0) std::memmove(buffer.Data(), buffer.Data() + start, held);
  }
}

namespace {

// Pages handed back read as zeros if they are read again.
void ReleasePagesOf(std::string_view bytes) {
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<uintptr_t>(bytes.data());
  const uintptr_t first = (start + page - 1) / page * page;
  const uintptr_t last = (start + bytes.size()) / page * page;
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

}  // namespace

// The reading never looks at a visited line's bytes again: it searches for the next line
// end after it and moves only what follows it to the front. Short lines are not worth
// the call.
void ScriptFile::ReleaseLine() {
  constexpr size_t kReleasedLineBytes = size_t{1} << 20;
  if (visiting_.size() < kReleasedLineBytes) return;
  ReleasePagesOf(visiting_);
  visiting_ = {};
}

// Only bytes of the line being visited: a page that holds any other byte stays.
void ScriptFile::ReleaseLineBytes(std::string_view bytes) {
  const char* begin = visiting_.data();
  if (bytes.empty() || !begin || bytes.data() < begin || bytes.size() > visiting_.size() ||
      bytes.data() - begin > static_cast<std::ptrdiff_t>(visiting_.size() - bytes.size()))
    return;
  ReleasePagesOf(bytes);
}

}  // namespace pelo::player
