/*
 * Gives the URL class its command table and the methods that edit, compare, store and download a
 * URL. A command reaches PeloURL through its table row, directly or by way of a small handler that
 * reads parameters and writes results by index. The five parts are held escaped, and a change to
 * them or to the downloaded bytes is followed by Recharge, so that the memory charge matches what
 * is held. Downloads share the one Transfer kept in PeloGlobals; GetStatus turns its progress into
 * the status, and a finished memory download comes back through TakeDownloadedData.
 */
#include "net/url.h"

#include "component/command.h"
#include "component/instance_globals.h"
#include "net/file_paths.h"
#include "net/transfer.h"
#include "objects/errors.h"
#include "objects/object_context.h"
#include "objects/storage_text.h"
#include "platform/fourcc.h"
#include "targets/target.h"

namespace pelo {

namespace {

using platform::FourCC;
using Part = std::optional<std::string> url_text::Parts::*;

// The errors URLs report.
constexpr std::string_view kNotDownloading = "Not currently downloading";
constexpr std::string_view kSchemeNotSet = "Scheme not set";
constexpr std::string_view kBadDownload = "Bad download";


void GetStatus(Command& command, PeloURL& url) {
  command.WriteNumber(1, static_cast<float>(url.GetStatus(command.globals)));
}
// The saved file's URL takes the destination ID; when nothing is downloaded the ID is
// emptied.
void Download(Command& command, PeloURL& url) {
  std::optional<std::string> savedFile;
  const int32_t result = url.Download(command.globals, command.target, savedFile);
  // A busy answer leaves the destination ID as it was; with any other result the ID is stored, and
  // a null reference there empties it.
  if (result != PeloURL::kBusy) {
    ObjectRef saved;
    if (savedFile) {
      saved = ObjectRef(new PeloURL(&command.Context()));
      saved->SetMovie(command.Movie());
      // The text comes from PathToFileURL with its escapes in place, so it is parsed without
      // escaping; a second pass would turn %20 into %2520.
      static_cast<PeloURL*>(saved.get())->SetPartsFromEscapedText(*savedFile);
    }
    command.StoreResult(1, saved.get(), false);
  }
  command.WriteNumber(2, static_cast<float>(result));
}
void ChooseFile(Command& command, PeloURL& url) {
  command.WriteTruth(3, url.ChooseFile(command.String(1), command.Integer(2) != 0));
}
void CancelDownload(Command& command, PeloURL& url) {
  command.WriteTruth(1, url.CancelDownload(command.globals));
}
void SetPathTo(Command& command, PeloURL& url) {
  command.WriteTruth(2, url.SetPathTo(command.Integer(1)));
}
void GetFileOfIndex(Command& command, PeloURL& url) {
  std::optional<std::string> name = url.GetFileOfIndex(command.Integer(1));
  if (name) command.WriteString(2, *name);
  command.WriteTruth(3, name.has_value());
}
void DownloadToMemory(Command& command, PeloURL& url) {
  command.WriteNumber(1, static_cast<float>(url.DownloadToMemory(command.globals, command.target)));
}
void GetDownloadedText(Command& command, PeloURL& url) {
  command.WriteString(1, url.GetDownloadedText());
}

// Call, WriteStringOf and WriteNumberOf bind a method straight to its row; the handlers above
// serve methods that need the globals, the target or integer parameters.
const ClassCommand<PeloURL> kURLCommands[] = {
    {FourCC("WD11"), "SetFromAString", "ns", &Call<&PeloURL::SetFromAString>},
    {FourCC("WD12"), "GetStatus", "nn", &GetStatus},
    {FourCC("WD13"), "Download", "nnn", &Download},
    {FourCC("WD15"), "Open", "n", &Call<&PeloURL::Open>},
    {FourCC("WD16"), "ChooseFile", "nsnn", &ChooseFile},
    {FourCC("WD17"), "GetURL", "nn", &WriteStringOf<&PeloURL::GetURL>},
    {FourCC("WD18"), "SetPath", "ns", &Call<&PeloURL::SetPath>},
    {FourCC("WD19"), "SetScheme", "ns", &Call<&PeloURL::SetScheme>},
    {FourCC("WD1:"), "SetFileName", "ns", &Call<&PeloURL::SetFileName>},
    {FourCC("WD1;"), "SetAuthority", "ns", &Call<&PeloURL::SetAuthority>},
    {FourCC("WD1<"), "SetQuery", "ns", &Call<&PeloURL::SetQuery>},
    {FourCC("WD1="), "GetFileName", "nn", &WriteStringOf<&PeloURL::GetFileName>},
    {FourCC("WD1>"), "GetScheme", "nn", &WriteStringOf<&PeloURL::GetScheme>},
    {FourCC("WD1?"), "GetPath", "nn", &WriteStringOf<&PeloURL::GetPath>},
    {FourCC("WD1@"), "GetAuthority", "nn", &WriteStringOf<&PeloURL::GetAuthority>},
    {FourCC("WD1A"), "GetQuery", "nn", &WriteStringOf<&PeloURL::GetQuery>},
    {FourCC("WD1B"), "IsAbsolute", "nn", &WriteNumberOf<&PeloURL::IsAbsolute>},
    {FourCC("WD1C"), "IsRelative", "nn", &WriteNumberOf<&PeloURL::IsRelative>},
    {FourCC("WD1D"), "CancelDownload", "nn", &CancelDownload},
    {FourCC("WD1E"), "SetPathTo", "nnn", &SetPathTo},
    {FourCC("WD1F"), "IsLocalURL", "nn", &WriteNumberOf<&PeloURL::IsLocalURL>},
    {FourCC("WD1G"), "GetFileOfIndex", "nnnn", &GetFileOfIndex},
    {FourCC("WD1H"), "FileExists", "nn", &WriteNumberOf<&PeloURL::FileExists>},
    {FourCC("WD1I"), "DownloadToMemory", "nn", &DownloadToMemory},
    {FourCC("WD1J"), "GetDownloadedText", "nn", &GetDownloadedText},
};

// Fetches or makes the two objects, and does nothing else.
void NoOperation(Command& command) {
  command.GetObject<PeloTarget>(0);
  command.GetObject<PeloURL>(1);
}

const GlobalCommand kGlobalRows[] = {
    {FourCC("W00X"), "NoOperation", "nnn", &NoOperation},
};

// The storage text's fields, in the order they are written.
struct StoredPart {
  const char* name;
  Part part;
};
// One row per part, shared by the size count, the writer and the reader of the storage text. Names
// are matched exactly on reading, so after a rename, text stored earlier would lose that part.
constexpr StoredPart kStoredParts[] = {
    {"Path", &url_text::Parts::path},         {"Scheme", &url_text::Parts::scheme},
    {"File", &url_text::Parts::file},         {"Authority", &url_text::Parts::authority},
    {"Query", &url_text::Parts::query},
};

uint64_t PartBytes(const url_text::Parts& parts) {
  uint64_t bytes = 0;
  for (const StoredPart& stored : kStoredParts) {
    if (const std::optional<std::string>& part = parts.*stored.part) bytes += part->size();
  }
  return bytes;
}

std::string PartOrEmpty(const std::optional<std::string>& part) { return part.value_or(std::string()); }

}  // namespace

constexpr ClassDescription PeloURL::kDescription =
    DescribeClass<PeloURL>({'D', PeloURL::kTypeCode, 0x1C, "URL", "URL", "URL::", 1}, kURLCommands);

constexpr GlobalCommandTable kURLGlobalCommands = kGlobalRows;

// Class operations.

ObjectRef PeloURL::Clone() const {
  ObjectRef held;
  auto* copy = NewCopy<PeloURL>(held);
  copy->parts_ = parts_;
  if (downloaded_ && copy->MemoryFits(downloaded_->size())) copy->downloaded_ = downloaded_;
  copy->Recharge();
  return held;
}

int32_t PeloURL::Compare(const PeloObject* other) const {
  const PeloURL* url = As<PeloURL>(other);
  if (!url) return 1;
  const int order = Composed().compare(url->Composed());
  return order < 0 ? -1 : order > 0 ? 1 : 0;
}

int32_t PeloURL::GetStorage() {
  MethodFrame frame(*this, "GetStorage", MethodFrame::kReads);
  uint64_t bytes = PartBytes(parts_) + (downloaded_ ? downloaded_->size() : 0);
  return static_cast<int32_t>(std::min<uint64_t>(bytes, INT32_MAX));
}

std::string PeloURL::GetStorageText() const {
  StorageTextWriter writer(GetTypeName(), PartBytes(parts_) + 64);
  for (const StoredPart& stored : kStoredParts) {
    const std::optional<std::string>& part = parts_.*stored.part;
    // Empty parts are left out along with absent ones, so the text does not keep the difference
    // between the two.
    if (part && !part->empty()) writer.Field(stored.name, EscapeMarkup(*part));
  }
  return writer.Finish();
}

void PeloURL::SetFromObject(PeloObject* other) {
  MethodFrame frame(*this, "SetFromObject", MethodFrame::kChanges);
  const PeloURL* url = As<PeloURL>(other);
  if (!frame.Require(url)) return;
  if (url == this) return;
  // Checked before anything is assigned, so a copy refused for memory leaves this URL's parts and
  // bytes as they were.
  if (url->downloaded_ && !MemoryFits(url->downloaded_->size())) {
    frame.Error(kNotEnoughMemory);
    return;
  }
  parts_ = url->parts_;
  downloaded_ = url->downloaded_;
  Recharge();
}

void PeloURL::SetFromString(std::string_view text) {
  MethodFrame frame(*this, "SetFromString", MethodFrame::kChanges);
  AppendMessage(message_level::kState, text);
  AppendMessageNewline(message_level::kState);
  ParseStorageText(text);
  Recharge();
}

// Each part read goes through its setter, which escapes it again: a stored %20 reads
// back as %2520.
void PeloURL::ReadChildTag(const LXMLTag& tag) {
  for (const StoredPart& stored : kStoredParts) {
    if (tag.Name() != stored.name) continue;
    const std::string content(tag.Content());
    parts_.*stored.part = url_text::Escape(content);
  }
}

// Parts.

std::string PeloURL::GetNamedPart(const char* method, Part part) {
  MethodFrame frame(*this, method, MethodFrame::kReads);
  return PartOrEmpty(parts_.*part);
}

void PeloURL::SetNamedPart(const char* method, Part part, const char* text) {
  MethodFrame frame(*this, method, MethodFrame::kChanges);
  // Null and empty text differ: null makes the part absent, while empty text leaves it present,
  // which is what IsLocalURL tests for the scheme.
  if (text) {
    parts_.*part = url_text::Escape(text);
  } else {
    (parts_.*part).reset();
  }
  Recharge();
}

void PeloURL::SetFromAString(const char* text) {
  MethodFrame frame(*this, "SetFromAString", MethodFrame::kChanges);
  parts_ = url_text::ParseEscaping(text ? text : "");
  Recharge();
}

void PeloURL::SetPath(const char* path) { SetNamedPart("SetPath", &url_text::Parts::path, path); }
void PeloURL::SetScheme(const char* scheme) { SetNamedPart("SetScheme", &url_text::Parts::scheme, scheme); }
void PeloURL::SetFileName(const char* file) { SetNamedPart("SetFileName", &url_text::Parts::file, file); }
void PeloURL::SetAuthority(const char* authority) {
  SetNamedPart("SetAuthority", &url_text::Parts::authority, authority);
}
void PeloURL::SetQuery(const char* query) { SetNamedPart("SetQuery", &url_text::Parts::query, query); }

std::string PeloURL::GetURL() {
  MethodFrame frame(*this, "GetURL", MethodFrame::kReads);
  return Composed();
}
std::string PeloURL::GetPath() { return GetNamedPart("GetPath", &url_text::Parts::path); }
std::string PeloURL::GetScheme() { return GetNamedPart("GetScheme", &url_text::Parts::scheme); }
std::string PeloURL::GetFileName() { return GetNamedPart("GetFileName", &url_text::Parts::file); }
std::string PeloURL::GetAuthority() { return GetNamedPart("GetAuthority", &url_text::Parts::authority); }
std::string PeloURL::GetQuery() { return GetNamedPart("GetQuery", &url_text::Parts::query); }

bool PeloURL::IsAbsolute() {
  MethodFrame frame(*this, "IsAbsolute", MethodFrame::kReads);
  return url_text::IsAbsoluteForm(Composed());
}
bool PeloURL::IsRelative() {
  MethodFrame frame(*this, "IsRelative", MethodFrame::kReads);
  return !url_text::IsAbsoluteForm(Composed());
}

bool PeloURL::IsLocalURL() {
  MethodFrame frame(*this, "IsLocalURL", MethodFrame::kReads);
  // An absent scheme is reported as an error besides giving false; FileExists tests the scheme
  // itself and reports nothing.
  if (!frame.Require(parts_.scheme, kSchemeNotSet)) return false;
  return url_text::IsFileScheme(*parts_.scheme);
}

void PeloURL::SetPartsFromEscapedText(std::string_view text) {
  parts_ = url_text::Parse(text);
  Recharge();
}

// Downloads.

Transfer& PeloURL::TransferOf(PeloGlobals& globals) {
  // Made on first use and kept for the instance's later downloads, so globals.host and
  // globals.context must be set by then. The cast below, and those in the two functions that
  // follow, rely on this slot holding a Transfer and no other InstanceTransfer.
  if (!globals.transfer) globals.transfer = std::make_unique<Transfer>(globals.host->GetTransfers(), *globals.context);
  return static_cast<Transfer&>(*globals.transfer);
}

Transfer* PeloURL::RunningTransferOf(const PeloGlobals& globals) {
  auto* transfer = static_cast<Transfer*>(globals.transfer.get());
  return transfer && transfer->Running() ? transfer : nullptr;
}

int32_t PeloURL::GetStatus(PeloGlobals& globals) {
  MethodFrame frame(*this, "GetStatus", MethodFrame::kReads);
  // Asking for the status also moves the copy on, and the step comes first so that the answer
  // includes what it did.
  StepTransfer(globals);
  const auto* transfer = static_cast<const Transfer*>(globals.transfer.get());
  const int32_t progress = transfer ? transfer->Progress() : 0;
  if (progress != 0) {
    status_ = progress;
  } else if (status_ != kNotStarted) {
    // Zero progress needs a closer look. With 65,536 of 10,000,000 bytes done, Progress gives 0
    // and the status becomes 1 because the transfer runs; a source of unknown size stays at 1
    // until it ends. A failed transfer gives 0. A URL at kNotStarted keeps that value while
    // progress is 0.
    status_ = RunningTransferOf(globals) ? 1 : 0;
  }
  return status_;
}

int32_t PeloURL::DownloadToMemory(PeloGlobals& globals, const host::TargetRecord& target) {
  if (RunningTransferOf(globals)) return kBusy;
  MethodFrame frame(*this, "DownloadToMemory", MethodFrame::kReads);
  status_ = kNotStarted;
  const std::string url = Composed();
  if (url.empty()) return status_;
  InstallEventTimer(globals, target);
  // A new download starts empty, and its bytes become the URL's only once they are whole.
  downloaded_.reset();
  // The old bytes leave the memory charge before the transfer starts, so the new download can use
  // the room they held.
  Recharge();
  if (TransferOf(globals).StartMemory(url, *this)) status_ = kStarted;
  return status_;
}

bool PeloURL::CancelDownload(PeloGlobals& globals) {
  // GetStatus may step the transfer to its end, so the running transfer is looked up only
  // afterwards; one that has just finished is reported as not downloading, and its bytes are kept.
  const int32_t status = GetStatus(globals);
  Transfer* transfer = RunningTransferOf(globals);
  if (!transfer || !(status == kStarted || (status >= 1 && status <= 99))) {
    ReportError("CancelDownload", kNotDownloading);
    return false;
  }
  transfer->Cancel();
  downloaded_.reset();
  Recharge();
  return true;
}

// A download into memory becomes the URL's only once it is whole.
std::string PeloURL::GetDownloadedText() {
  // An empty download is held as empty text and does not end here; only a URL with no whole
  // download answers kBadDownload.
  if (!downloaded_) return std::string(kBadDownload);
  return downloaded_->substr(0, downloaded_->find('\0'));
}

// Called by Transfer::Finish, where the memory writer has just released its share of the budget,
// so Recharge has to charge the bytes to this URL.
void PeloURL::TakeDownloadedData(std::string data) {
  downloaded_ = std::move(data);
  Recharge();
}

// The download is charged by capacity, since its block can be larger than its contents: a source
// of unknown size read in three full chunks holds 196,608 bytes in a block reserved for 262,144.
// GetStorage counts the contents instead.
void PeloURL::Recharge() { ChargeHeldMemory(PartBytes(parts_) + (downloaded_ ? downloaded_->capacity() : 0)); }

}  // namespace pelo
