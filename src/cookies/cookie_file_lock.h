#pragma once
// What every process that replaces the shared cookie file does the same way: it holds an
// advisory lock on a file beside it while it reloads and replaces the file, and counts
// the save in that lock file, so that a version of the cookie file is told apart even
// when its stamp repeats an older one's (an inode number reused within one tick of the
// file clock).
//
// Anyone who can write the folder can put something else where the lock file goes. Only
// a regular file with no other name is taken for it: it is opened without following a
// link and without blocking (a pipe would wait for a writer for ever), and a link, a
// pipe, a device or a file also named elsewhere is replaced by a new file, so that the
// count is never written into another file. A folder there is refused.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace pelo {

// A file descriptor closed when it goes.
class FileDescriptor {
 public:
  explicit FileDescriptor(int descriptor = -1) : descriptor_(descriptor) {}
  ~FileDescriptor();
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  FileDescriptor(FileDescriptor&& other) noexcept : descriptor_(other.descriptor_) { other.descriptor_ = -1; }
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;

  int Get() const { return descriptor_; }
  bool IsOpen() const { return descriptor_ >= 0; }
  // For a writer, which must know whether the last of its data reached the file.
  bool Close();

 private:
  int descriptor_;
};

// Writes all the bytes, however many calls that takes; false on an error.
bool WriteAll(int descriptor, std::string_view bytes);

// The lock, held for as long as the object lives. Another holder is waited for, at most
// `patience`, in pauses that grow from 1 ms to 16 ms.
class CookieFileLock {
 public:
  CookieFileLock(const std::filesystem::path& lockPath, std::chrono::milliseconds patience);

  // Whether the lock file could be opened (errno says why not, straight after).
  bool Opened() const { return file_.IsOpen(); }
  bool Held() const { return held_; }

  // The count of saves made under the lock: 20 decimal digits and a line feed.
  uint64_t SaveCount() const;
  void SetSaveCount(uint64_t count) const;

 private:
  FileDescriptor file_;
  bool held_ = false;
};

// The count as the lock file holds it, read without the lock: only a hint. 0 when there
// is no lock file, or something other than one stands there.
uint64_t PeekSaveCount(const std::filesystem::path& lockPath);

}  // namespace pelo
