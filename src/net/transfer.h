#pragma once
// The instance's one transfer: the bytes behind a URL copied into a file or into memory,
// one chunk of at most 64 KB read and then written at a time, on the host's readers and
// writers. A transfer that cannot finish whole (a read or write that fails, an answer
// that ends short or stops coming, a source too large) ends as failed: the file it was
// writing is deleted, what it received in memory is dropped, and its finished flag stays
// clear, so nothing that watches the flag takes a broken copy for a whole one.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "component/instance_globals.h"
#include "pelo/host/transfer.h"
#include "objects/object_ref.h"

namespace pelo {

struct ObjectContext;
class PeloURL;

class Transfer final : public InstanceTransfer {
 public:
  static constexpr size_t kChunkSize = 65536;
  // The largest source: its size must fit a 32-bit signed count, as the movie sees it.
  static constexpr uint64_t kMaxSourceBytes = 0x7FFFFFFF;
  // The most a download into memory holds, whatever the memory budget leaves.
  static constexpr uint64_t kMaxMemoryBytes = uint64_t{256} << 20;

  Transfer(host::TransferService& service, ObjectContext& context) : service_(service), context_(context) {}
  ~Transfer() override;  // a running transfer is cancelled
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // Starts copying the URL into the file at `destination` or into memory for `owner`,
  // who receives the bytes when they are whole. False when the transfer could not
  // start, or failed at once.
  bool StartFile(std::string_view url, const std::filesystem::path& destination);
  bool StartMemory(std::string_view url, PeloURL& owner);

  void Step() override;
  bool Finished() const override { return finished_; }
  bool Running() const { return reader_ != nullptr; }
  // While running: the percentage of a known size done (0 for an unknown size);
  // otherwise 100 after a transfer that finished or was cancelled, else 0.
  int32_t Progress() const;
  // Stops a running transfer and deletes what it wrote; it then reads as 100 done.
  void Cancel();

 private:
  enum class Phase { kOpening, kReading, kWriting };
  class MemoryWriter;

  host::TransferService& service_;
  ObjectContext& context_;
  std::unique_ptr<host::TransferReader> reader_;  // set exactly while a transfer runs
  std::unique_ptr<host::TransferWriter> writer_;
  MemoryWriter* memory_ = nullptr;  // the writer, for a download into memory
  ObjectRef owner_;                 // the URL a memory download is for
  std::vector<uint8_t> chunk_;      // between its read and its write
  Phase phase_ = Phase::kOpening;
  std::optional<uint64_t> size_;
  uint64_t bytesDone_ = 0;
  size_t chunkBytes_ = 0;
  bool sourceEnded_ = false;
  bool finished_ = false;
  bool cancelled_ = false;

  bool Start(std::string_view url, std::unique_ptr<host::TransferWriter> writer);
  std::unique_ptr<host::TransferReader> OpenReader(std::string_view url);
  void AfterOpening();
  void IssueRead();
  void TakeRead();
  void TakeWrite();
  void Finish();
  void Fail(std::string_view reason);
  void End(host::TransferEnd end, std::string_view reason);
};

}  // namespace pelo
