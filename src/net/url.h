#pragma once
// PeloURL: a URL held as five escaped parts, with the network and file work a movie asks
// of one: composing and parsing, downloading into a file or into memory through the
// instance's one transfer, choosing files and folders, opening documents, and pointing at
// the folders and volumes of the machine (url_files.cpp).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pelo/host/controller.h"
#include "net/url_text.h"
#include "objects/pelo_object.h"

namespace pelo {

struct PeloGlobals;
class Transfer;

class PeloURL final : public PeloObject {
  PELO_OBJECT_CLASS();

 public:
  static constexpr uint32_t kTypeCode = platform::FourCC("Wurl");

  // What the two download commands answer.
  static constexpr int32_t kStarted = -1;
  static constexpr int32_t kNotStarted = -2;
  static constexpr int32_t kBusy = -3;

  explicit PeloURL(ObjectContext* context) : PeloObject(context) {}

  // The parts, each escaped by its setter; null clears a part.
  void SetFromAString(const char* text);
  void SetPath(const char* path);
  void SetScheme(const char* scheme);
  void SetFileName(const char* file);
  void SetAuthority(const char* authority);
  void SetQuery(const char* query);
  std::string GetURL();
  std::string GetPath();
  std::string GetScheme();
  std::string GetFileName();
  std::string GetAuthority();
  std::string GetQuery();
  bool IsAbsolute();
  bool IsRelative();
  bool IsLocalURL();

  // The URL as one text, untraced; and its parts as they are stored.
  std::string Composed() const { return url_text::Compose(parts_); }
  const url_text::Parts& Parts() const { return parts_; }
  // Replaces the five parts by those of a text whose parts are escaped already.
  void SetPartsFromEscapedText(std::string_view text);

  // Downloads and their status, through the instance's transfer.
  int32_t GetStatus(PeloGlobals& globals);
  // The file URL of the saved file on success, which the command stores at its
  // destination ID.
  int32_t Download(PeloGlobals& globals, const host::TargetRecord& target, std::optional<std::string>& savedFile);
  int32_t DownloadToMemory(PeloGlobals& globals, const host::TargetRecord& target);
  bool CancelDownload(PeloGlobals& globals);
  std::string GetDownloadedText();
  int32_t Status() const { return status_; }

  // What a memory download received, handed over when it finished.
  void TakeDownloadedData(std::string data);
  const std::optional<std::string>& DownloadedData() const { return downloaded_; }

  // File services (url_files.cpp).
  bool ChooseFile(const char* prompt, bool chooseFolder);
  void Open();
  bool SetPathTo(int32_t selector);
  bool FileExists();
  std::optional<std::string> GetFileOfIndex(int32_t index);

 private:
  url_text::Parts parts_;
  int32_t status_ = 0;
  std::optional<std::string> downloaded_;  // a finished memory download

  // A setter or a getter of one part, traced under its method's name.
  void SetNamedPart(const char* method, std::optional<std::string> url_text::Parts::*part, const char* text);
  std::string GetNamedPart(const char* method, std::optional<std::string> url_text::Parts::*part);
  void Recharge();
  static Transfer& TransferOf(PeloGlobals& globals);
  static Transfer* RunningTransferOf(const PeloGlobals& globals);
};

// The command that makes a Target and a URL and does nothing else.
extern const GlobalCommandTable kURLGlobalCommands;

}  // namespace pelo
