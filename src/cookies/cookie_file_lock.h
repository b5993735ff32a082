#pragma once
// What every process that replaces the shared cookie file does the same way: it holds an
// advisory lock on a file beside it while it reloads and replaces the file, and counts
// the save in that lock file, so that a version of the cookie file is told apart even
// when its stamp repeats an older one's (an inode number reused within one tick of the
// file clock).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace pelo {

// A file descriptor closed when it goes.
class FileDescriptor {
 public:
  explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
  ~FileDescriptor();
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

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

// The count as the lock file holds it, read without the lock: only a hint.
uint64_t PeekSaveCount(const std::filesystem::path& lockPath);

}  // namespace pelo
