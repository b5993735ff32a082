#include "net/transfer.h"

#include <algorithm>

#include "net/file_paths.h"
#include "net/url.h"
#include "objects/object_context.h"

namespace pelo {

namespace {

// Why the component ends a transfer as failed, beside what the reader reports.
constexpr std::string_view kSourceTooLarge = "source too large";
constexpr std::string_view kTooLargeForMemory = "not enough memory";
constexpr std::string_view kWriteFailed = "write failed";
constexpr std::string_view kEndedEarly = "source ended early";

}  // namespace

// A download into memory: the bytes grow in a block of the transfer's own, counted in
// the instance's memory budget, and go to the URL only once they are whole.
class Transfer::MemoryWriter final : public host::TransferWriter {
 public:
  explicit MemoryWriter(ObjectContext& context) : context_(context) {}
  ~MemoryWriter() override { context_.Release(reserved_); }

  // Reserves room for `bytes` in all; false when they would pass a bound.
  bool Expect(uint64_t bytes) {
    if (bytes > kMaxMemoryBytes) return false;
    if (bytes <= reserved_) return true;
    if (!context_.Reserve(bytes - reserved_)) return false;
    reserved_ = bytes;
    data_.reserve(static_cast<size_t>(bytes));
    return true;
  }

  void Task() override {}
  void StartWrite(uint64_t offset, std::span<const uint8_t> bytes) override {
    const uint64_t end = offset + bytes.size();
    bool written = offset == data_.size();
    if (written && end > reserved_) written = Expect(std::max<uint64_t>(end, std::min(reserved_ * 2, kMaxMemoryBytes)));
    if (written) data_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    completed_ = written;
  }
  std::optional<bool> TakeWrite() override { return std::exchange(completed_, std::nullopt); }
  bool Commit() override { return true; }

  // The bytes, handed over with their share of the budget, which the receiver charges.
  std::string TakeData() {
    context_.Release(reserved_);
    reserved_ = 0;
    return std::move(data_);
  }

 private:
  ObjectContext& context_;
  std::string data_;
  uint64_t reserved_ = 0;
  std::optional<bool> completed_;
};

Transfer::~Transfer() {
  if (Running()) End(host::TransferEnd::kCancelled, {});
}

bool Transfer::StartFile(std::string_view url, const std::filesystem::path& destination) {
  if (Running()) return false;
  return Start(url, service_.OpenFileWriter(destination));
}

bool Transfer::StartMemory(std::string_view url, PeloURL& owner) {
  if (Running()) return false;
  owner_ = ObjectRef(&owner);
  if (Start(url, std::make_unique<MemoryWriter>(context_))) return true;
  owner_ = {};
  return false;
}

// The writer comes first: a destination that cannot be written costs no connection.
bool Transfer::Start(std::string_view url, std::unique_ptr<host::TransferWriter> writer) {
  finished_ = cancelled_ = false;
  bytesDone_ = chunkBytes_ = 0;
  size_.reset();
  sourceEnded_ = false;
  if (!writer) return false;
  std::unique_ptr<host::TransferReader> reader = OpenReader(url);
  if (!reader) return false;
  if (chunk_.empty()) chunk_.resize(kChunkSize);
  writer_ = std::move(writer);
  memory_ = dynamic_cast<MemoryWriter*>(writer_.get());
  reader_ = std::move(reader);
  phase_ = Phase::kOpening;
  reader_->Task();
  AfterOpening();
  return Running() || finished_;
}

// A file URL names a file of the machine, by the same rules as every file URL of the
// class; any other URL goes to the host as it is.
std::unique_ptr<host::TransferReader> Transfer::OpenReader(std::string_view url) {
  if (!url.starts_with("file://")) return service_.OpenReader(url);
  if (!context_.host) return nullptr;
  host::FileServices& files = context_.host->GetFileServices();
  std::optional<std::filesystem::path> folder = files.FilesFolder();
  if (!folder) return nullptr;
  std::optional<std::filesystem::path> path = FileURLToPath(url, {*folder, files.HomeFolder()});
  return path ? service_.OpenFileReader(url, *path) : nullptr;
}

// Once the head has arrived: the size is checked, and the first read asked for.
void Transfer::AfterOpening() {
  if (!Running() || phase_ != Phase::kOpening) return;
  switch (reader_->GetState()) {
    case host::TransferReader::State::kOpening:
      return;
    case host::TransferReader::State::kFailed:
      Fail(reader_->FailureReason());
      return;
    case host::TransferReader::State::kOpen:
      break;
  }
  size_ = reader_->Size();
  if (size_ && *size_ > kMaxSourceBytes) {
    Fail(kSourceTooLarge);
    return;
  }
  if (memory_ && size_ && !memory_->Expect(*size_)) {
    Fail(kTooLargeForMemory);
    return;
  }
  if (size_ && *size_ == 0) {
    Finish();
    return;
  }
  IssueRead();
}

void Transfer::IssueRead() {
  uint64_t wanted = kChunkSize;
  if (size_) wanted = std::min<uint64_t>(wanted, *size_ - bytesDone_);
  phase_ = Phase::kReading;
  reader_->StartRead(bytesDone_, std::span<uint8_t>(chunk_.data(), static_cast<size_t>(wanted)));
}

// One read and one write: in a host that waits for each, exactly one chunk per step.
void Transfer::Step() {
  if (!Running()) return;
  if (phase_ == Phase::kOpening) {
    reader_->Task();
    AfterOpening();
  }
  if (Running() && phase_ == Phase::kReading) {
    reader_->Task();
    TakeRead();
  }
  if (Running() && phase_ == Phase::kWriting) {
    writer_->Task();
    TakeWrite();
  }
}

void Transfer::TakeRead() {
  std::optional<host::TransferReader::Read> read = reader_->TakeRead();
  if (!read) return;
  if (read->failed) {
    Fail(reader_->FailureReason());
    return;
  }
  chunkBytes_ = std::min(read->bytes, chunk_.size());
  sourceEnded_ = read->atEnd;
  const uint64_t reached = bytesDone_ + chunkBytes_;
  // A source of known size that ends before it is truncated; one of unknown size may not
  // grow past the largest source.
  if (size_ && sourceEnded_ && reached < *size_) {
    Fail(kEndedEarly);
    return;
  }
  if (!size_ && reached > kMaxSourceBytes) {
    Fail(kSourceTooLarge);
    return;
  }
  if (chunkBytes_ == 0) {
    if (sourceEnded_) {
      Finish();
    } else {
      IssueRead();
    }
    return;
  }
  phase_ = Phase::kWriting;
  writer_->StartWrite(bytesDone_, std::span<const uint8_t>(chunk_.data(), chunkBytes_));
}

void Transfer::TakeWrite() {
  std::optional<bool> written = writer_->TakeWrite();
  if (!written) return;
  if (!*written) {
    // Memory refuses a write only for the bounds of what a download may hold.
    Fail(memory_ ? kTooLargeForMemory : kWriteFailed);
    return;
  }
  bytesDone_ += chunkBytes_;
  chunkBytes_ = 0;
  if (sourceEnded_ || (size_ && bytesDone_ >= *size_)) {
    Finish();
  } else {
    IssueRead();
  }
}

void Transfer::Finish() {
  if (!writer_->Commit()) {
    Fail(kWriteFailed);
    return;
  }
  if (memory_ && owner_) {
    auto* owner = static_cast<PeloURL*>(owner_.get());
    owner->TakeDownloadedData(memory_->TakeData());
  }
  End(host::TransferEnd::kFinished, {});
  finished_ = true;
}

void Transfer::Fail(std::string_view reason) { End(host::TransferEnd::kFailed, reason); }

void Transfer::Cancel() {
  if (!Running()) return;
  End(host::TransferEnd::kCancelled, {});
  cancelled_ = true;
}

// Closes the reader and the writer; a writer that was not committed takes what it wrote
// with it.
void Transfer::End(host::TransferEnd end, std::string_view reason) {
  std::unique_ptr<host::TransferReader> reader = std::move(reader_);
  reader->End(end, reason, bytesDone_);
  reader.reset();
  memory_ = nullptr;
  writer_.reset();
  owner_ = {};
}

int32_t Transfer::Progress() const {
  if (Running()) {
    if (!size_ || *size_ == 0) return 0;
    // In 64 bits: bytes done times 100 passes 32 bits above 21 MB.
    return static_cast<int32_t>(std::min<uint64_t>(bytesDone_ * 100 / *size_, 99));
  }
  return finished_ || cancelled_ ? 100 : 0;
}

}  // namespace pelo
