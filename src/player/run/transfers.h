#pragma once
// The player's transfers: readers on libcurl's multi interface for http and https, files
// of the machine as sources when allowed, and file writers that write beside their file
// and take its place only when the transfer is whole. Every transfer is numbered from 1
// in the order it is opened, and its start and end are printed:
//   transfer N started "URL" size=S|unknown
//   transfer N chunk offset=O size=Z          (when tracing)
//   transfer N finished bytes=B
//   transfer N failed "REASON" bytes=B
//   transfer N cancelled bytes=B
// Nothing beyond 127.0.0.1 is reached unless the network is allowed: http and https only,
// at most 10 redirects, and each redirect checked as the first address was.

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "pelo/host/transfer.h"

namespace pelo::player {

class TestServer;

struct TransferSettings {
  // Wait: each task call waits until its request completes, fails or times out, so that
  // a run sees the same chunks at the same steps every time. Live: it never waits.
  bool wait = true;
  double timeoutSeconds = 30;  // for the first byte, and between bytes
  bool allowNetwork = false;   // hosts other than the test server and 127.0.0.1
  std::optional<std::string> caFile;
  bool allowFileURLs = false;
  bool trace = false;
};

class PlayerTransfers final : public host::TransferService {
 public:
  static constexpr int kMaxRedirects = 10;
  // What a reader holds ahead of the reads asked of it; the connection waits beyond it.
  static constexpr size_t kMaxBufferedBytes = size_t{1} << 20;

  explicit PlayerTransfers(std::ostream& out);
  ~PlayerTransfers() override;

  void Configure(const TransferSettings& settings) { settings_ = settings; }
  const TransferSettings& Settings() const { return settings_; }
  // From now on http://pelo.test/ (and https://pelo.test/) reach this server.
  void UseTestServer(std::unique_ptr<TestServer> server);
  const TestServer* Server() const { return server_.get(); }

  std::unique_ptr<host::TransferReader> OpenReader(std::string_view url) override;
  std::unique_ptr<host::TransferReader> OpenFileReader(std::string_view url,
                                                       const std::filesystem::path& path) override;
  std::unique_ptr<host::TransferWriter> OpenFileWriter(const std::filesystem::path& path) override;

 private:
  std::ostream& out_;
  TransferSettings settings_;
  std::unique_ptr<TestServer> server_;
  int64_t opened_ = 0;
};

}  // namespace pelo::player
