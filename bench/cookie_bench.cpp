// The cookie store: lookups among many applications, the look at an unchanged file, and
// saves of a large store (a megabyte, and 24 MB). Each is measured beside its floor: the same work done by a
// bare hash map, a bare stat, or a bare write of the same bytes.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench_support.h"
#include "cookies/shared_cookie_store.h"
#include "player/run/host.h"

namespace {

namespace fs = std::filesystem;

// The player's clock at tick 1000.
pelo::player::VirtualClock ClockAtTick1000() {
  pelo::player::VirtualClock clock(3'600'000'000u);
  clock.SetNow(1000);
  return clock;
}

// A preferences folder of its own, removed afterwards.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "pelo-cookie-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

std::vector<std::string> ApplicationIDs(size_t count) {
  std::vector<std::string> ids;
  ids.reserve(count);
  for (size_t k = 0; k < count; ++k) ids.push_back("Application" + std::to_string(k * 7919 % 1000003));
  return ids;
}

// A store of `count` applications with one short cookie each, saved once so that the
// file exists and lookups within the reload interval do not look at it again.
struct FilledStore {
  explicit FilledStore(size_t count) : ids(ApplicationIDs(count)), store(clock, folder.Path()) {
    for (const std::string& id : ids) store.StoreCookie(id.c_str(), "score", "12345");
    store.Save();
  }
  TempFolder folder;
  pelo::player::VirtualClock clock = ClockAtTick1000();
  std::vector<std::string> ids;
  pelo::SharedCookieStore store;
};

std::vector<int32_t> LookupOrder(size_t count) {
  return pelo::bench::RandomPositions(count, 4096);
}

void BM_CookieReadCookie(benchmark::State& state) {
  FilledStore filled(static_cast<size_t>(state.range(0)));
  const std::vector<int32_t> order = LookupOrder(filled.ids.size());
  size_t next = 0;
  for (auto _ : state) {
    const std::string& id = filled.ids[order[next++ % order.size()] - 1];
    benchmark::DoNotOptimize(filled.store.ReadCookie(id.c_str(), "score"));
  }
}
BENCHMARK(BM_CookieReadCookie)->Arg(1000)->Arg(10000);

void BM_CookieStoreCookie(benchmark::State& state) {
  FilledStore filled(static_cast<size_t>(state.range(0)));
  const std::vector<int32_t> order = LookupOrder(filled.ids.size());
  size_t next = 0;
  for (auto _ : state) {
    const std::string& id = filled.ids[order[next++ % order.size()] - 1];
    filled.store.StoreCookie(id.c_str(), "score", "67890");
  }
}
BENCHMARK(BM_CookieStoreCookie)->Arg(1000)->Arg(10000);

// Floor of both: a hash map from application ID to the cookie's text, found by the same
// C strings, the value copied out as ReadCookie hands it back.
void BM_CookieLookupFloor(benchmark::State& state) {
  const std::vector<std::string> ids = ApplicationIDs(static_cast<size_t>(state.range(0)));
  std::unordered_map<std::string, std::string> map;
  for (const std::string& id : ids) map.emplace(id, "12345");
  const std::vector<int32_t> order = LookupOrder(ids.size());
  size_t next = 0;
  for (auto _ : state) {
    const char* id = ids[order[next++ % order.size()] - 1].c_str();
    benchmark::DoNotOptimize(std::string(map.find(id)->second));
  }
}
BENCHMARK(BM_CookieLookupFloor)->Arg(1000)->Arg(10000);

// Past the reload interval every time, with a file that has not changed.
void BM_CookieReloadIfStaleUnchanged(benchmark::State& state) {
  FilledStore filled(1000);
  for (auto _ : state) {
    filled.clock.SetNow(filled.clock.Now() + 601);
    filled.store.ReloadIfStale();
  }
}
BENCHMARK(BM_CookieReloadIfStaleUnchanged);

void BM_CookieStatFloor(benchmark::State& state) {
  FilledStore filled(1000);
  struct stat status;
  for (auto _ : state) benchmark::DoNotOptimize(::stat(filled.store.FilePath().c_str(), &status));
}
BENCHMARK(BM_CookieStatFloor);

// About a megabyte of cookies: a thousand applications with a kilobyte of storage text.
struct MegabyteStore : FilledStore {
  MegabyteStore() : FilledStore(0) {
    const std::string text = "<Text><Data>" + pelo::bench::RandomText(1000, "0123456789abcdef") +
                             "</Data><SelStart>0</SelStart><SelEnd>0</SelEnd></Text>";
    for (const std::string& id : ApplicationIDs(1000)) store.StoreCookie(id.c_str(), "text", text);
    store.Save();
    document = store.WriteCookieDocument(nullptr);
  }
  std::string document;
};

// One cookie changed, then the whole file written anew beside the old and renamed over it.
void BM_CookieSaveMegabyte(benchmark::State& state) {
  MegabyteStore filled;
  for (auto _ : state) {
    filled.store.StoreCookie("Application0", "text", "changed");
    filled.store.Save();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * filled.document.size()));
}
BENCHMARK(BM_CookieSaveMegabyte)->Unit(benchmark::kMicrosecond);

void WriteFloor(benchmark::State& state, bool flush) {
  MegabyteStore filled;
  const fs::path path = filled.folder.Path() / "floor.txt";
  for (auto _ : state) {
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    benchmark::DoNotOptimize(::write(file, filled.document.data(), filled.document.size()));
    if (flush) ::fsync(file);
    ::close(file);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * filled.document.size()));
}

// The bytes of the same document with one write.
void BM_CookieSaveFloorOneWrite(benchmark::State& state) { WriteFloor(state, false); }
BENCHMARK(BM_CookieSaveFloorOneWrite)->Unit(benchmark::kMicrosecond);

// The same, flushed to the disk as a save must before its rename.
void BM_CookieSaveFloorWriteAndFlush(benchmark::State& state) { WriteFloor(state, true); }
BENCHMARK(BM_CookieSaveFloorWriteAndFlush)->Unit(benchmark::kMicrosecond);

// About 24 MB of cookies: 24,000 applications with a kilobyte of storage text each.
struct LargeStore : FilledStore {
  LargeStore() : FilledStore(0) {
    const std::string text = "<Text><Data>" + pelo::bench::RandomText(1000, "0123456789abcdef") +
                             "</Data><SelStart>0</SelStart><SelEnd>0</SelEnd></Text>";
    for (const std::string& id : ApplicationIDs(24000)) store.StoreCookie(id.c_str(), "text", text);
    store.Save();
    document = store.WriteCookieDocument(nullptr);
  }
  std::string document;
};

// One cookie changed, then the whole file written anew beside the old and renamed over it.
void BM_CookieSave24Megabytes(benchmark::State& state) {
  LargeStore filled;
  for (auto _ : state) {
    filled.store.StoreCookie("Application0", "text", "changed");
    filled.store.Save();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * filled.document.size()));
}
BENCHMARK(BM_CookieSave24Megabytes)->Unit(benchmark::kMillisecond);

// Its floor: the same document's bytes in one write, flushed, and renamed over the file.
void BM_CookieSave24MegabytesFloorWriteFlushRename(benchmark::State& state) {
  LargeStore filled;
  const fs::path path = filled.folder.Path() / "floor.txt";
  const fs::path renamed = filled.folder.Path() / "floor-renamed.txt";
  for (auto _ : state) {
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    benchmark::DoNotOptimize(::write(file, filled.document.data(), filled.document.size()));
    ::fsync(file);
    ::close(file);
    ::rename(path.c_str(), renamed.c_str());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * filled.document.size()));
}
BENCHMARK(BM_CookieSave24MegabytesFloorWriteFlushRename)->Unit(benchmark::kMillisecond);

}  // namespace
