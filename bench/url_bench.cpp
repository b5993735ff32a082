// URLs: parsing a text into its five escaped parts and composing it again, against one
// pass that copies its bytes through the escaping table; and a 100 MB download from the
// test server through the component's transfer, against curl fetching the same URL to a
// file.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <random>
#include <string>

#include "bench_support.h"
#include "net/transfer.h"
#include "net/url_text.h"
#include "objects/object_context.h"
#include "player/run/test_server.h"
#include "player/run/transfers.h"

extern char** environ;

namespace pelo::bench {
namespace {

// A long URL of the kind movies build: a path of many folders and a query of many pairs.
std::string LongURL(size_t bytes) {
  std::mt19937 random(kSeed);
  std::string url = "http://user@example.com:8080";
  while (url.size() < bytes / 2) url += "/folder" + std::to_string(random() % 1000);
  url += "/file name.html?";
  while (url.size() < bytes) url += "key" + std::to_string(random() % 100) + "=value%20" + std::to_string(random()) + "&";
  return url;
}

void BM_URLParseAndCompose(benchmark::State& state) {
  const std::string text = LongURL(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    url_text::Parts parts = url_text::ParseEscaping(text);
    std::string composed = url_text::Compose(parts);
    benchmark::DoNotOptimize(composed);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_URLParseAndCompose)->Arg(256)->Arg(4096);

// The floor: one pass over the bytes that copies them, each through a table lookup.
void BM_URLParseAndComposeFloorOnePass(benchmark::State& state) {
  const std::string text = LongURL(static_cast<size_t>(state.range(0)));
  std::array<bool, 256> kept{};
  for (int c = 0x21; c < 0x7F; ++c) kept[static_cast<size_t>(c)] = c != '%';
  for (auto _ : state) {
    std::string copy;
    copy.reserve(text.size());
    for (char c : text) {
      if (kept[static_cast<uint8_t>(c)]) {
        copy += c;
      } else {
        copy += '%';
        copy += c;
        copy += c;
      }
    }
    benchmark::DoNotOptimize(copy);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_URLParseAndComposeFloorOnePass)->Arg(256)->Arg(4096);

constexpr uint64_t kDownloadBytes = 100 * 1000 * 1000;

struct DownloadSetup {
  DownloadSetup() : transfers(null) {
    std::string error;
    auto started = player::TestServer::Start(false, error);
    port = started->Port();
    transfers.UseTestServer(std::move(started));
    folder = std::filesystem::temp_directory_path() / ("pelo-download-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
  }
  ~DownloadSetup() { std::filesystem::remove_all(folder); }
  std::string URL() const { return "http://127.0.0.1:" + std::to_string(port) + "/bytes/" + std::to_string(kDownloadBytes); }

  NullStream null;
  player::PlayerTransfers transfers;
  uint16_t port = 0;
  std::filesystem::path folder;
};

DownloadSetup& Setup() {
  static DownloadSetup setup;
  return setup;
}

// The component's transfer on the player's host, waiting for every chunk as a script
// run does, one 64 KB chunk per step, into a file that takes its place at the end.
void BM_Download100MB(benchmark::State& state) {
  DownloadSetup& setup = Setup();
  ObjectContext context;
  Transfer transfer(setup.transfers, context);
  const std::filesystem::path file = setup.folder / "component.bin";
  for (auto _ : state) {
    if (!transfer.StartFile(setup.URL(), file)) state.SkipWithError("no start");
    while (transfer.Running()) transfer.Step();
    if (!transfer.Finished() || std::filesystem::file_size(file) != kDownloadBytes) state.SkipWithError("not whole");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDownloadBytes));
}
BENCHMARK(BM_Download100MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The floor: curl, as a process of its own, fetching the same URL to a file.
void BM_Download100MBFloorCurl(benchmark::State& state) {
  DownloadSetup& setup = Setup();
  const std::string url = setup.URL();
  const std::string file = (setup.folder / "curl.bin").string();
  for (auto _ : state) {
    std::string program = "curl", silent = "-s", output = "-o", target = file, address = url;
    char* arguments[] = {program.data(), silent.data(), output.data(), target.data(), address.data(), nullptr};
    pid_t child = 0;
    int status = 0;
    if (posix_spawnp(&child, "curl", nullptr, nullptr, arguments, environ) != 0 || waitpid(child, &status, 0) < 0 ||
        status != 0 || std::filesystem::file_size(file) != kDownloadBytes)
      state.SkipWithError("curl failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDownloadBytes));
}
BENCHMARK(BM_Download100MBFloorCurl)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
}  // namespace pelo::bench
