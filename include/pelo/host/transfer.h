#pragma once
// Data transfers: the bytes behind a URL read in order, in requests that complete at task
// calls, and written into a file that takes its place only once it is whole. The
// component keeps the state of its one transfer on top of these and asks nothing else.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "pelo/export.h"

namespace pelo::host {

// How the component ended a transfer, which the host may show.
enum class TransferEnd { kFinished, kFailed, kCancelled };

// The source of a transfer.
class PELO_API TransferReader {
 public:
  enum class State {
    kOpening,  // the answer's head has not arrived yet
    kOpen,     // reads may be asked for
    kFailed,   // the source is gone; FailureReason says why
  };
  struct Read {
    bool failed = false;
    size_t bytes = 0;    // delivered into the buffer
    bool atEnd = false;  // the source holds nothing after them
  };

  virtual ~TransferReader() = default;
  // Lets the transfer go on: what has arrived is taken in, and a pending request (the
  // head, a read) completes when it can. A host may wait here until it does.
  virtual void Task() = 0;
  virtual State GetState() const = 0;
  // Once open: the source's size, or nothing when the answer does not say.
  virtual std::optional<uint64_t> Size() const = 0;
  virtual std::string FailureReason() const = 0;
  // Asks for the bytes at `offset`, the next ones not read yet, into `buffer`: the whole
  // buffer unless the source ends first. One request at a time; the buffer stays the
  // caller's and must not be touched once the request has been taken or the reader is
  // gone.
  virtual void StartRead(uint64_t offset, std::span<uint8_t> buffer) = 0;
  // The request that completed at a task call, once; nothing while it is pending.
  virtual std::optional<Read> TakeRead() = 0;
  // How the component ended the transfer and the bytes it kept, told once before the
  // reader goes.
  virtual void End(TransferEnd end, std::string_view reason, uint64_t bytes) = 0;
};

// The destination of a transfer: a file, or the component's own memory.
class PELO_API TransferWriter {
 public:
  // A writer that was not committed leaves nothing behind.
  virtual ~TransferWriter() = default;
  virtual void Task() = 0;
  // Writes `bytes` at `offset`; one request at a time, the bytes staying the caller's
  // until it is taken.
  virtual void StartWrite(uint64_t offset, std::span<const uint8_t> bytes) = 0;
  // The write that completed: true when it was written; nothing while it is pending.
  virtual std::optional<bool> TakeWrite() = 0;
  // Puts what was written in place; false when that fails, which leaves the destination
  // as it was.
  virtual bool Commit() = 0;
};

class PELO_API TransferService {
 public:
  virtual ~TransferService() = default;
  // A reader of the URL, whose state says whether it could open; null when the host does
  // no transfers.
  virtual std::unique_ptr<TransferReader> OpenReader(std::string_view /*url*/) { return nullptr; }
  // A reader of a file of the machine that a file URL names, at `path`, an absolute path.
  virtual std::unique_ptr<TransferReader> OpenFileReader(std::string_view /*url*/,
                                                         const std::filesystem::path& /*path*/) {
    return nullptr;
  }
  // A writer of the file at `path`, an absolute path. It writes beside the file and puts
  // its bytes in the file's place only at Commit, so the file stays as it was until the
  // transfer is whole; null when it cannot be made.
  virtual std::unique_ptr<TransferWriter> OpenFileWriter(const std::filesystem::path& /*path*/) { return nullptr; }
};

}  // namespace pelo::host
