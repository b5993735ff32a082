/*
 * Checks downloads at several levels, from a bare Transfer up to messages sent through the
 * component. The first tests give Transfer a PlannedService, whose reader and writer follow a
 * SourcePlan and note what happens in a Recorded, so that each failure comes at a chosen chunk.
 * Each Step of the transfer moves one chunk from reader to writer, and the test compares the
 * Recorded with the transfer's own flags afterwards. The later tests run the player's transfers
 * against its local test server, in waiting and live mode, then its file writer on a real folder
 * and a download through a URL object. The last test covers the dialogs that choose files,
 * answered by script or by terminal.
 */
#include "net/transfer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "component_fixture.h"
#include "net/url.h"
#include "objects/object_context.h"
#include "player/run/files.h"
#include "player/run/test_server.h"
#include "player/run/transfers.h"

namespace pelo {
namespace {

using host::TransferEnd;
using host::TransferReader;

// ---- the transfer's states, on a source and a destination that do as they are told ----

struct SourcePlan {
  std::optional<uint64_t> size;          // announced in the head
  bool headFails = false;
  std::vector<size_t> deliveries;        // bytes each read gives; a read beyond them fails
  bool endsAfterDeliveries = true;       // the last delivery says the source ended
  std::optional<size_t> failingWrite;    // the write of this chunk (from 0) fails
  bool commitFails = false;
};

// Where a plan goes wrong.
enum class Fault { kNone, kHead, kSourceBreaks, kSecondWrite, kCommit };

// Turns one fault into the plan fields that cause it. A plan without a fault ends with its last
// delivery; with kSourceBreaks the last delivery doesn't claim the end, so the transfer asks again
// and that read fails. kSecondWrite sets failingWrite to 1 because writes count from 0.
SourcePlan Plan(std::optional<uint64_t> size, std::vector<size_t> deliveries, Fault fault = Fault::kNone) {
  SourcePlan plan;
  plan.size = size;
  plan.deliveries = std::move(deliveries);
  plan.headFails = fault == Fault::kHead;
  plan.endsAfterDeliveries = fault != Fault::kSourceBreaks;
  if (fault == Fault::kSecondWrite) plan.failingWrite = 1;
  plan.commitFails = fault == Fault::kCommit;
  return plan;
}

// What the reader and writer leave behind for the test. It is kept outside both, since the
// transfer may destroy them before the test looks, and it must therefore outlive the transfer.
struct Recorded {
  std::optional<TransferEnd> end;
  std::string reason;
  uint64_t bytes = 0;
  std::vector<uint64_t> readOffsets;
  std::string written;  // what the destination holds
  bool committed = false;
  bool writerGone = false;
};

// A source that moves only in Task: the first Task settles the opening state, and a read started
// by StartRead completes at the next Task. It holds the plan by reference, so the plan must live
// as long as the reader.
class PlannedReader final : public TransferReader {
 public:
  PlannedReader(const SourcePlan& plan, Recorded& record) : plan_(plan), record_(record) {}
  void Task() override {
    if (state_ == State::kOpening) state_ = plan_.headFails ? State::kFailed : State::kOpen;
    if (!pending_) return;
    if (next_ >= plan_.deliveries.size()) {
      completed_ = Read{true, 0, false};
      reason_ = "source broke";
    } else {
      const size_t bytes = std::min(plan_.deliveries[next_], pending_->size());
      // Each byte depends on its offset in the whole source, modulo 251. As 65536 is no multiple
      // of 251 (the remainder is 25), a chunk repeated, skipped or put in the wrong place breaks
      // the sequence that the test checks.
      for (size_t k = 0; k < bytes; ++k) (*pending_)[k] = static_cast<uint8_t>((offset_ + k) % 251);
      offset_ += bytes;
      ++next_;
      // next_ has already moved on, so the comparison holds for the last delivery itself: the end
      // arrives together with the last bytes and needs no further read. With deliveries {65536, 0}
      // the end comes with an empty read.
      completed_ = Read{false, bytes, plan_.endsAfterDeliveries && next_ == plan_.deliveries.size()};
    }
    pending_.reset();
  }
  State GetState() const override { return state_; }
  std::optional<uint64_t> Size() const override { return plan_.size; }
  std::string FailureReason() const override { return plan_.headFails ? "HTTP 404" : reason_; }
  void StartRead(uint64_t offset, std::span<uint8_t> buffer) override {
    record_.readOffsets.push_back(offset);
    // Only the span is kept, not a copy, so the caller's buffer has to stay in place until Task
    // has filled it.
    pending_ = buffer;
  }
  // The exchange hands a completed read over once; until another read completes, the answer is
  // empty, which means still pending.
  std::optional<Read> TakeRead() override { return std::exchange(completed_, std::nullopt); }
  void End(TransferEnd end, std::string_view reason, uint64_t bytes) override {
    record_.end = end;
    record_.reason = reason;
    record_.bytes = bytes;
  }

 private:
  const SourcePlan& plan_;
  Recorded& record_;
  State state_ = State::kOpening;
  std::optional<std::span<uint8_t>> pending_;
  std::optional<Read> completed_;
  size_t next_ = 0;
  uint64_t offset_ = 0;
  std::string reason_;
};

// A destination in memory that completes each write at once, with TakeWrite giving the result
// once. What it wrote stays in the Recorded only if Commit succeeded before the writer is
// destroyed.
class PlannedWriter final : public host::TransferWriter {
 public:
  PlannedWriter(const SourcePlan& plan, Recorded& record) : plan_(plan), record_(record) {}
  ~PlannedWriter() override {
    // A writer that was not committed leaves nothing behind.
    if (!record_.committed) record_.written.clear();
    record_.writerGone = true;
  }
  void Task() override {}
  void StartWrite(uint64_t offset, std::span<const uint8_t> bytes) override {
    // writes_ advances only when the plan names a failing write, because the && stops before the
    // increment otherwise. With failingWrite 1, the first write compares 1 with 0 and passes, and
    // the second compares 1 with 1 and fails.
    const bool fails = plan_.failingWrite && *plan_.failingWrite == writes_++;
    // A write at an unexpected offset is dropped yet still reported as done, so a transfer that
    // gets its offsets wrong shows up as a wrong size in the test's final checks.
    if (!fails && offset == record_.written.size())
      record_.written.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    completed_ = !fails;
  }
  std::optional<bool> TakeWrite() override { return std::exchange(completed_, std::nullopt); }
  bool Commit() override {
    record_.committed = !plan_.commitFails;
    return record_.committed;
  }

 private:
  const SourcePlan& plan_;
  Recorded& record_;
  size_t writes_ = 0;
  std::optional<bool> completed_;
};

// Ignores the URL and path it is given and hands out a planned reader and writer that share one
// plan and one record. Because it refers to the plan, a test may change the plan between two
// starts of the same transfer.
class PlannedService final : public host::TransferService {
 public:
  PlannedService(const SourcePlan& plan, Recorded& record) : plan_(plan), record_(record) {}
  std::unique_ptr<TransferReader> OpenReader(std::string_view) override {
    return std::make_unique<PlannedReader>(plan_, record_);
  }
  std::unique_ptr<host::TransferWriter> OpenFileWriter(const std::filesystem::path&) override {
    return std::make_unique<PlannedWriter>(plan_, record_);
  }

 private:
  const SourcePlan& plan_;
  Recorded& record_;
};

// One plan and all that must hold after it has run. started is what StartFile returns: false when
// the transfer fails before its first step, as with a failing head or a size that is too large.
struct StateCase {
  const char* name;
  SourcePlan plan;
  bool started;
  std::optional<TransferEnd> end;
  const char* reason;
  uint64_t bytes;
  bool finished;  // the flag the download event watches
  int32_t progress;
};

class TransferStateTest : public ::testing::TestWithParam<StateCase> {};

TEST_P(TransferStateTest, EndsWholeOrAsFailed) {
  const StateCase& c = GetParam();
  Recorded record;
  PlannedService service(c.plan, record);
  ObjectContext context;
  Transfer transfer(service, context);
  EXPECT_EQ(transfer.StartFile("http://pelo.test/x", "/nowhere/x"), c.started);
  // The limit of 20 steps makes a transfer that never ends fail the next check instead of hanging
  // the test; the longest plan has three deliveries.
  for (int step = 0; step < 20 && transfer.Running(); ++step) transfer.Step();
  EXPECT_FALSE(transfer.Running());
  EXPECT_EQ(record.end, c.end);
  EXPECT_EQ(record.reason, c.reason);
  EXPECT_EQ(record.bytes, c.bytes);
  EXPECT_EQ(transfer.Finished(), c.finished);
  EXPECT_EQ(transfer.Progress(), c.progress);
  // Checked while the transfer still exists, so the writer must be let go when the transfer ends,
  // also after a failed start, and not only in the transfer's destructor.
  EXPECT_TRUE(record.writerGone);
  // A whole transfer's bytes are the source's, in order; a failed one leaves none.
  EXPECT_EQ(record.committed, c.finished);
  EXPECT_EQ(record.written.size(), c.finished ? c.bytes : 0);
  for (size_t k = 0; k < record.written.size(); ++k) ASSERT_EQ(static_cast<uint8_t>(record.written[k]), k % 251);
}

// The sizes in the plans rest on a chunk of 65536 bytes: 2 * 65536 + 18928 = 150000, and 3 * 65536
// + 3392 = 200000. Another chunk size means working them out again.
constexpr size_t kChunk = Transfer::kChunkSize;

// The bytes reported count only chunks that were written. EndsEarly delivers 65536 and then 1000
// of an announced 200000, and reports 65536, since the short end is noticed before the last piece
// counts; CommitFails reports all 1000, as only the commit went wrong. EmptySource has no
// deliveries, so any read would fail: it must finish without one. TooLargeAtTheStart announces
// 2^31, one more than a signed 32-bit integer holds.
INSTANTIATE_TEST_SUITE_P(
    Plans, TransferStateTest,
    ::testing::Values(
        StateCase{"ThreeChunks", Plan(150000, {kChunk, kChunk, 18928}), true, TransferEnd::kFinished, "", 150000,
                  true, 100},
        StateCase{"UnknownSize", Plan(std::nullopt, {kChunk, 100}), true, TransferEnd::kFinished, "", kChunk + 100,
                  true, 100},
        StateCase{"UnknownSizeEndingWithAnEmptyRead", Plan(std::nullopt, {kChunk, 0}), true,
                  TransferEnd::kFinished, "", kChunk, true, 100},
        StateCase{"EmptySource", Plan(0, {}), true, TransferEnd::kFinished, "", 0, true, 100},
        StateCase{"HeadFails", Plan(std::nullopt, {}, Fault::kHead), false, TransferEnd::kFailed, "HTTP 404", 0, false, 0},
        StateCase{"ReadFails", Plan(200000, {kChunk}, Fault::kSourceBreaks), true, TransferEnd::kFailed, "source broke", kChunk,
                  false, 0},
        StateCase{"EndsEarly", Plan(200000, {kChunk, 1000}), true, TransferEnd::kFailed, "source ended early",
                  kChunk, false, 0},
        StateCase{"WriteFails", Plan(150000, {kChunk, kChunk, 18928}, Fault::kSecondWrite), true, TransferEnd::kFailed,
                  "write failed", kChunk, false, 0},
        StateCase{"CommitFails", Plan(1000, {1000}, Fault::kCommit), true, TransferEnd::kFailed,
                  "write failed", 1000, false, 0},
        StateCase{"TooLargeAtTheStart", Plan(uint64_t{1} << 31, {}), false, TransferEnd::kFailed,
                  "source too large", 0, false, 0}),
    [](const ::testing::TestParamInfo<StateCase>& info) { return std::string(info.param.name); });

// Progress is worked out in 64 bits: past 21 MB of a large source the product of the
// bytes and 100 no longer fits 32 bits.
TEST(TransferProgressTest, StaysRightForLargeSources) {
  // The 1000 deliveries make up 65536000 bytes, far below the announced size, so the transfer is
  // still running after the 700 steps and there is something left to cancel.
  SourcePlan plan = Plan(2000000000, std::vector<size_t>(1000, kChunk), Fault::kSourceBreaks);
  Recorded record;
  PlannedService service(plan, record);
  ObjectContext context;
  Transfer transfer(service, context);
  ASSERT_TRUE(transfer.StartFile("http://pelo.test/x", "/nowhere/x"));
  for (int step = 0; step < 700; ++step) transfer.Step();
  // 700 * 65536 * 100 is 4587520000, which divided by 2000000000 gives 2. Cut to 32 bits the
  // product would be 292552704 and the result 0, so the two ways can be told apart.
  EXPECT_EQ(transfer.Progress(), static_cast<int32_t>(uint64_t{700} * kChunk * 100 / 2000000000));
  // Each step also starts the read of the chunk after it, so after 700 steps the last offset asked
  // for is that of the chunk with index 700.
  EXPECT_EQ(record.readOffsets.back(), uint64_t{700} * kChunk);
  transfer.Cancel();
  EXPECT_EQ(record.end, TransferEnd::kCancelled);
  EXPECT_FALSE(transfer.Finished());  // a cancel is no finished download
  EXPECT_EQ(transfer.Progress(), 100);
  transfer.Cancel();  // twice is harmless
}

TEST(TransferCloseTest, CancelsWhatRuns) {
  SourcePlan plan = Plan(200000, {kChunk, kChunk, kChunk, 3392});
  Recorded record;
  PlannedService service(plan, record);
  ObjectContext context;
  {
    // The inner scope destroys the transfer in the middle of its work, after one of four chunks.
    // Its destructor has to end the reader as cancelled and drop the uncommitted writer.
    Transfer transfer(service, context);
    ASSERT_TRUE(transfer.StartFile("http://pelo.test/x", "/nowhere/x"));
    transfer.Step();
  }
  EXPECT_EQ(record.end, TransferEnd::kCancelled);
  EXPECT_EQ(record.bytes, kChunk);
  EXPECT_TRUE(record.written.empty());
}

// A download into memory belongs to the transfer until it is whole, counted in the
// instance's budget all along; then the URL holds it, and gives it back when it dies.
TEST(TransferMemoryTest, CountsInTheBudgetAndGoesToTheURLWhole) {
  SourcePlan plan = Plan(150000, {kChunk, kChunk, 18928});
  Recorded record;
  PlannedService service(plan, record);
  ObjectContext context;
  const uint64_t before = context.MemoryInUse();
  {
    ObjectRef url(new PeloURL(&context));
    auto& owner = static_cast<PeloURL&>(*url);
    // Measured after the URL object was made, so that what is added from here on is the download
    // alone.
    const uint64_t empty = context.MemoryInUse();
    Transfer transfer(service, context);
    ASSERT_TRUE(transfer.StartMemory("http://pelo.test/x", owner));
    // The announced size is counted as soon as the transfer starts, before any byte has arrived.
    EXPECT_GE(context.MemoryInUse(), empty + 150000);
    transfer.Step();
    EXPECT_FALSE(owner.DownloadedData());
    transfer.Step();
    transfer.Step();
    ASSERT_TRUE(transfer.Finished());
    ASSERT_TRUE(owner.DownloadedData());
    EXPECT_EQ(owner.DownloadedData()->size(), 150000u);
    EXPECT_GE(context.MemoryInUse(), empty + 150000);
  }
  EXPECT_EQ(context.MemoryInUse(), before);
}

TEST(TransferMemoryTest, ASourceLargerThanTheBudgetLeavesFails) {
  SourcePlan plan = Plan(150000, {kChunk, kChunk, 18928});
  Recorded record;
  PlannedService service(plan, record);
  ObjectContext context;
  context.memoryBudget = 100000;
  ObjectRef url(new PeloURL(&context));
  Transfer transfer(service, context);
  // The head announces 150000 bytes against a budget of 100000, so the start itself is refused and
  // no step is needed.
  EXPECT_FALSE(transfer.StartMemory("http://pelo.test/x", static_cast<PeloURL&>(*url)));
  EXPECT_EQ(record.reason, "not enough memory");
  EXPECT_LT(context.MemoryInUse(), 100000u);

  // Of unknown size, it fails once it would pass the budget.
  plan.size.reset();
  // The service refers to this same plan, so the next start sees the change. Two chunks already
  // need 131072 bytes, more than the budget of 100000, so the four planned here cannot all be
  // taken in.
  plan.deliveries = std::vector<size_t>(4, kChunk);
  ASSERT_TRUE(transfer.StartMemory("http://pelo.test/x", static_cast<PeloURL&>(*url)));
  for (int step = 0; step < 10 && transfer.Running(); ++step) transfer.Step();
  EXPECT_EQ(record.end, TransferEnd::kFailed);
  EXPECT_EQ(record.reason, "not enough memory");
  EXPECT_FALSE(static_cast<PeloURL&>(*url).DownloadedData());
}

// ---- the player's transfers against its own test server ----

class PlayerTransfersTest : public ::testing::TestWithParam<bool> {
 protected:
  // The parameter chooses between waiting and live transfers. The timeout of 5 seconds is tied to
  // the 10 seconds in TaskUntil: if one grows, the other has to grow with it, or the test gives up
  // before the transfer does.
  void SetUp() override {
    std::string error;
    auto server = player::TestServer::Start(true, error);
    ASSERT_TRUE(server) << error;
    transfers.UseTestServer(std::move(server));
    player::TransferSettings settings;
    settings.wait = GetParam();
    settings.timeoutSeconds = 5;
    transfers.Configure(settings);
  }

  // Tasks the reader until `done`, or for at most twice the transfers' timeout: a live
  // reader never waits in its task, so on a loaded machine a count of tasks may pass
  // long before the test server has answered.
  template <class Done> static void TaskUntil(TransferReader& reader, Done done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      reader.Task();
      // Asks again after the task so that a read that has just completed isn't followed by a
      // needless sleep.
      if (!done()) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  }

  // Reads the whole source in chunks, tasking the reader until each read completes.
  std::string ReadAll(std::string_view url, std::string* failure = nullptr) {
    std::unique_ptr<TransferReader> reader = transfers.OpenReader(url);
    std::string bytes;
    std::vector<uint8_t> chunk(kChunk);
    TaskUntil(*reader, [&] { return reader->GetState() != TransferReader::State::kOpening; });
    if (reader->GetState() != TransferReader::State::kOpen) {
      if (failure) *failure = reader->FailureReason();
      reader->End(TransferEnd::kFailed, reader->FailureReason(), 0);
      return {};
    }
    while (true) {
      reader->StartRead(bytes.size(), chunk);
      std::optional<TransferReader::Read> read;
      TaskUntil(*reader, [&] {
        // TaskUntil calls this up to twice a round, so a read already taken is kept rather than
        // asked for again and lost.
        if (!read) read = reader->TakeRead();
        return read.has_value();
      });
      if (!read || read->failed) {
        if (failure) *failure = reader->FailureReason();
        break;
      }
      // Appended before the end is looked at, because the last read can carry bytes as well as the
      // end mark.
      bytes.append(reinterpret_cast<const char*>(chunk.data()), read->bytes);
      if (read->atEnd) break;
    }
    reader->End(TransferEnd::kFinished, {}, bytes.size());
    return bytes;
  }

  std::ostringstream out;
  // Declared after out, which it is built with: members are made in order and destroyed in
  // reverse, so the stream is there for the whole life of the transfers.
  player::PlayerTransfers transfers{out};
};

// Compares from the first byte on and accepts an empty string, so a caller has to check the size
// as well.
bool FollowsThePattern(std::string_view bytes) {
  for (size_t k = 0; k < bytes.size(); ++k) {
    if (static_cast<uint8_t>(bytes[k]) != player::TestServerByte(k)) return false;
  }
  return true;
}

TEST_P(PlayerTransfersTest, ReadsTheSameBytesWaitingOrNot) {
  for (const char* url : {"http://pelo.test/bytes/300000", "https://pelo.test/bytes/300000",
                          "http://pelo.test/chunked/300000", "http://pelo.test/slow/3000/1000/20",
                          "http://pelo.test/redirect/3/bytes/300000"}) {
    std::string bytes = ReadAll(url);
    EXPECT_EQ(bytes.size(), std::string_view(url).ends_with("3000/1000/20") ? 3000u : 300000u) << url;
    EXPECT_TRUE(FollowsThePattern(bytes)) << url;
  }
}

TEST_P(PlayerTransfersTest, ReportsHowASourceFails) {
  struct Failing {
    const char* url;
    const char* reason;
  };
  for (const Failing& failing : {Failing{"http://pelo.test/status/503", "HTTP 503"},
                                 Failing{"http://pelo.test/truncate/100000/70000", "source ended early"},
                                 Failing{"http://pelo.test/loop", "too many redirects"},
                                 Failing{"http://pelo.test/to-file", "redirect refused"},
                                 Failing{"http://elsewhere.example/", "transfer refused"}}) {
    // Stays empty if the source is read without a failure, so an unexpected success fails the
    // comparison below too.
    std::string reason;
    ReadAll(failing.url, &reason);
    EXPECT_EQ(reason, failing.reason) << failing.url;
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, PlayerTransfersTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Wait" : "Live"; });

// A file writer puts its bytes in the file's place only when committed.
TEST(PlayerFileWriterTest, ReplacesTheFileOnlyWhenCommitted) {
  std::ostringstream out;
  player::PlayerTransfers transfers(out);
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "pelo-file-writer-test";
  // The folder has a fixed name, so whatever an interrupted run left in it is removed first;
  // otherwise the count of entries below would be wrong.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / "f.txt";
  std::ofstream(file) << "old";
  auto read = [](const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const uint8_t bytes[] = {'n', 'e', 'w'};
  // The uncommitted round must come first: it leaves "old" in place, which the second round
  // expects to find before its own commit.
  for (bool commit : {false, true}) {
    std::unique_ptr<host::TransferWriter> writer = transfers.OpenFileWriter(file);
    ASSERT_TRUE(writer);
    writer->StartWrite(0, bytes);
    EXPECT_EQ(writer->TakeWrite(), true);
    EXPECT_EQ(read(file), "old");
    if (commit) {
      EXPECT_TRUE(writer->Commit());
    }
    writer.reset();
    EXPECT_EQ(read(file), commit ? "new" : "old");
    // The file itself is the single entry allowed, so a writer may leave no temporary file in the
    // folder, whether it was committed or not.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
  }
  EXPECT_FALSE(transfers.OpenFileWriter(folder / "missing" / "f.txt"));
  std::filesystem::remove_all(folder);
}

// ---- a download through the component ----

class URLDownloadTest : public component_testing::ComponentFixture {
 protected:
  void SetUp() override {
    ComponentFixture::SetUp();
    std::string error;
    auto server = player::TestServer::Start(false, error);
    ASSERT_TRUE(server) << error;
    host.Transfers().UseTestServer(std::move(server));
    target = {&movie, &controller, &movie.Track(kCallingTrack)};
  }
  // The track is added here, before SetUp runs, because SetUp takes its address for the target of
  // the messages.
  URLDownloadTest() { movie.AddSpriteTrack(kCallingTrack); }
};

TEST_F(URLDownloadTest, ReleasesTheDownloadAndItsMemoryWithTheURL) {
  const uint64_t before = Context().MemoryInUse();
  Send(platform::FourCC("WD11"), {int32_t(0x1C000001), std::string("http://pelo.test/bytes/150000")});
  Send(platform::FourCC("WD1I"), {int32_t(0x1C000001), 1});
  EXPECT_EQ(Variable(1), player::VariableValue(-1.0f));
  // 150000 bytes make two full chunks and one of 18928, so three sends bring the download to its
  // end and variable 2 to 100.
  for (int step = 0; step < 3; ++step) Send(platform::FourCC("WD12"), {int32_t(0x1C000001), 2});
  EXPECT_EQ(Variable(2), player::VariableValue(100.0f));
  EXPECT_TRUE(TransferFinished(Globals()));
  EXPECT_GE(Context().MemoryInUse(), before + 150000);
  // The object stored over the URL's ID takes the bytes with it.
  Globals().objects.Take(0x1C000001);
  // Leaves a margin of 1000 bytes for small things that the messages may have left counted, while
  // 150000 bytes still held would fail by far.
  EXPECT_LT(Context().MemoryInUse(), before + 1000);
  EXPECT_EQ(Context().LivingObjectCount(), 0u);
}

}  // namespace
}  // namespace pelo

namespace pelo {
namespace {

// Dialogs take the script's answers of their own kind in order; without one they are
// asked on the terminal when the run is interactive, and cancelled otherwise.
TEST(PlayerDialogsTest, AnswersByScriptThenByTerminal) {
  std::ostringstream out, prompts;
  // Three lines for the three dialogs that reach the terminal with input left: a file name, an
  // empty line that cancels, and "ok" for the alert. The fourth finds the stream at its end.
  std::istringstream terminal("picked.txt\n\nok\n");
  player::DialogAnswers dialogs(out);
  player::PlayerFiles files(out, dialogs);
  files.SetCurrentFolder("/work");
  // The save answer is queued first though the choose dialog is asked first, which shows that an
  // answer waits for a dialog of its own kind and doesn't go to whichever comes next.
  dialogs.Queue({player::DialogKind::kSave, true, "saved.bin"});
  dialogs.Queue({player::DialogKind::kChoose, true, "/abs/chosen"});
  EXPECT_EQ(files.ChooseFile("Which?", false), std::filesystem::path("/abs/chosen"));
  EXPECT_EQ(files.ChooseSaveFile("name"), std::filesystem::path("/work/saved.bin"));
  EXPECT_EQ(files.ChooseFile("Which?", true), std::nullopt);  // not interactive: unanswered
  dialogs.SetTerminal(&terminal, &prompts);
  EXPECT_EQ(files.ChooseFile("Which?", false), std::filesystem::path("/work/picked.txt"));
  EXPECT_EQ(files.ChooseSaveFile("name"), std::nullopt);  // an empty line cancels
  EXPECT_TRUE(files.CautionAlert("H", "M", true));
  EXPECT_FALSE(files.CautionAlert("H", "M", true));  // the terminal has no more lines
  // The log keeps each answer as it was given, "saved.bin" and not the path under /work that the
  // caller receives, and has a line for unanswered dialogs too.
  EXPECT_EQ(out.str(),
            "dialog choose-file prompt=\"Which?\" -> \"/abs/chosen\"\n"
            "dialog save name=\"name\" -> \"saved.bin\"\n"
            "dialog choose-folder prompt=\"Which?\" unanswered\n"
            "dialog choose-file prompt=\"Which?\" -> \"picked.txt\"\n"
            "dialog save name=\"name\" -> cancel\n"
            "alert \"H\" \"M\" cancel -> ok\n"
            "alert \"H\" \"M\" cancel unanswered\n");
  // Prompts for the terminal go to their own stream, so the log compared above holds only the
  // results.
  EXPECT_NE(prompts.str().find("dialog choose-file prompt=\"Which?\""), std::string::npos);
}

}  // namespace
}  // namespace pelo
