#include "collections/text.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "collections/list.h"
#include "collections/text_scan.h"
#include "component/command.h"
#include "objects/object_context.h"
#include "objects/storage_text.h"
#include "objects/text_output.h"

namespace pelo {

namespace {

using platform::FourCC;

// The bytes before the first zero byte, as a C string holds them.
std::string_view AsCString(std::string_view bytes) { return bytes.substr(0, bytes.find('\0')); }

void WriteSelection(Command& command, PeloText::Selection selection, int startParameter) {
  command.WriteNumber(startParameter, static_cast<float>(selection.start));
  command.WriteNumber(startParameter + 1, static_cast<float>(selection.end));
}

void AppendText(Command& command, PeloText& text) { text.AppendText(command.LookUpObject(1)); }
void GetInsertionPoint(Command& command, PeloText& text) { WriteSelection(command, text.GetInsertionPoint(), 1); }
// The new list is the result's only holder once it is stored; a list that could not be
// made leaves the result ID as it was.
template <auto Method>
void StoreNewListOf(Command& command, PeloText& text) {
  if (ObjectRef list = (text.*Method)()) command.StoreResult(1, list.get(), false);
}
void RegexGetSubstring(Command& command, PeloText& text) {
  WriteSelection(command, text.RegexGetSubstring(command.Integer(1)), 2);
}

const ClassCommand<PeloText> kTextCommands[] = {
    {FourCC("WE11"), "SetFromAString", "ns", "text string", &Call<&PeloText::SetFromAString>},
    {FourCC("WE12"), "AppendText", "nn", "text source", &AppendText},
    {FourCC("WE13"), "ClipboardHoldsText", "nn", "text result", &WriteNumberOf<&PeloText::ClipboardHoldsText>},
    {FourCC("WE14"), "SetFromClipboard", "n", "text", &Call<&PeloText::SetFromClipboard>},
    {FourCC("WE15"), "GetStringCopy", "nn", "text result", &WriteStringOf<&PeloText::GetStringCopy>},
    {FourCC("WE16"), "Print", "n", "text", &Call<&PeloText::Print>},
    {FourCC("WE18"), "PasteToClipboard", "n", "text", &Call<&PeloText::PasteToClipboard>},
    {FourCC("WE19"), "Encrypt", "nns", "text method-number key", &Call<&PeloText::Encrypt>},
    {FourCC("WE1:"), "Decrypt", "nns", "text method-number key", &Call<&PeloText::Decrypt>},
    {FourCC("WE1;"), "Search", "ns", "text pattern", &Call<&PeloText::Search>},
    {FourCC("WE1<"), "SetInsertionPoint", "nn", "text position", &Call<&PeloText::SetInsertionPoint>},
    {FourCC("WE1="), "Replace", "ns", "text string", &Call<&PeloText::Replace>},
    {FourCC("WE1>"), "GetInsertionPoint", "nnn", "text start-result end-result", &GetInsertionPoint},
    {FourCC("WE1?"), "GetSelection", "nn", "text result", &WriteStringOf<&PeloText::GetSelection>},
    {FourCC("WE1@"), "SetWordDelimiters", "ns", "text delimiters", &Call<&PeloText::SetWordDelimiters>},
    {FourCC("WE1A"), "SetLineDelimiters", "ns", "text delimiters", &Call<&PeloText::SetLineDelimiters>},
    {FourCC("WE1B"), "CountWords", "nn", "text result", &WriteNumberOf<&PeloText::CountWords>},
    {FourCC("WE1C"), "CountLines", "nn", "text result", &WriteNumberOf<&PeloText::CountLines>},
    {FourCC("WE1D"), "GetCurrentLine", "nn", "text result", &WriteNumberOf<&PeloText::GetCurrentLine>},
    {FourCC("WE1E"), "SelectNextLine", "n", "text", &Call<&PeloText::SelectNextLine>},
    {FourCC("WE1F"), "SelectPreviousLine", "n", "text", &Call<&PeloText::SelectPreviousLine>},
    {FourCC("WE1G"), "SelectNextWord", "n", "text", &Call<&PeloText::SelectNextWord>},
    {FourCC("WE1H"), "SelectPreviousWord", "n", "text", &Call<&PeloText::SelectPreviousWord>},
    {FourCC("WE1I"), "SelectNextWordDelimiter", "n", "text", &Call<&PeloText::SelectNextWordDelimiter>},
    {FourCC("WE1J"), "SelectPreviousWordDelimiter", "n", "text", &Call<&PeloText::SelectPreviousWordDelimiter>},
    {FourCC("WE1K"), "GetWordsAsList", "nn", "text result", &StoreNewListOf<&PeloText::GetWordsAsList>},
    {FourCC("WE1L"), "GetLinesAsList", "nn", "text result", &StoreNewListOf<&PeloText::GetLinesAsList>},
    {FourCC("WE1M"), "Clear", "n", "text", &Call<&PeloText::Clear>},
    {FourCC("WE1N"), "SearchAgain", "n", "text", &Call<&PeloText::SearchAgain>},
    {FourCC("WE1O"), "RegexSearch", "ns", "text pattern", &Call<&PeloText::RegexSearch>},
    {FourCC("WE1P"), "RegexSearchAgain", "n", "text", &Call<&PeloText::RegexSearchAgain>},
    {FourCC("WE1Q"), "RegexGetSubstring", "nnnn", "text substring-number start-result end-result", &RegexGetSubstring},
    {FourCC("WE1R"), "IsEqualTo", "nnn", "text object result", &WriteNumberOf<&PeloText::IsEqualTo>},
    {FourCC("WE1S"), "GetByte", "nnn", "text index result", &WriteNumberOf<&PeloText::GetByte>},
    {FourCC("WE1T"), "SetByte", "nnn", "text index byte-value", &Call<&PeloText::SetByte>},
    {FourCC("WE1U"), "URLEncode", "nn", "text result", &WriteNumberOf<&PeloText::URLEncode>},
    {FourCC("WE1V"), "URLDecode", "nn", "text result", &WriteNumberOf<&PeloText::URLDecode>},
    {FourCC("WE1W"), "GetLength", "nn", "text result", &WriteNumberOf<&PeloText::Length>},
};

PeloText::DelimiterSet SetOfBytes(std::string_view bytes) {
  PeloText::DelimiterSet set;
  for (char byte : AsCString(bytes)) set.set(static_cast<uint8_t>(byte));
  return set;
}

PeloText::DelimiterSet SetOfBytes(const char* string) {
  return string ? SetOfBytes(std::string_view(string)) : PeloText::DelimiterSet();
}

// The members in ascending order; byte 0 is never a member of a set built from a C string.
std::string MembersOf(const PeloText::DelimiterSet& set) {
  std::string members;
  for (int byte = 1; byte < 256; ++byte)
    if (set.test(byte)) members.push_back(static_cast<char>(byte));
  return members;
}

}  // namespace

// From inside a run: the start of the following run, or the position just after the run
// when none follows. From a delimiter: the start of the next run, or L.
int32_t NextBoundary(std::string_view text, const ByteSet& set, int32_t position) {
  const auto length = static_cast<int32_t>(text.size());
  position = std::clamp(position, 0, length);
  if (position >= length) return length;
  return static_cast<int32_t>(NextRunBoundary(text, set, static_cast<size_t>(position)));
}

// From inside a run (or its first byte): the last byte of the preceding run, or, when
// none precedes, the delimiter just before the run (0 when the run starts the text).
// From a delimiter or the end: the last byte of the preceding run, or 0.
int32_t PreviousBoundary(std::string_view text, const ByteSet& set, int32_t position) {
  position = std::clamp(position, 0, static_cast<int32_t>(text.size()));
  if (position == 0) return 0;
  return static_cast<int32_t>(PreviousRunBoundary(text, set, static_cast<size_t>(position)));
}

int32_t NextBoundary(std::string_view text, const PeloText::DelimiterSet& set, int32_t position) {
  return NextBoundary(text, ByteSet(set), position);
}

int32_t PreviousBoundary(std::string_view text, const PeloText::DelimiterSet& set, int32_t position) {
  return PreviousBoundary(text, ByteSet(set), position);
}

struct PeloText::ScanCache {
  std::optional<ByteSet> words;
  std::optional<ByteSet> lines;
  std::optional<RunCheckpoints> lineCheckpoints;
  uint64_t checkpointMemory = 0;  // reserved in the context's budget
};

constexpr ClassDescription PeloText::kDescription =
    DescribeClass<PeloText>({'E', PeloText::kTypeCode, 0x1D, "Text", "Text", "TEXT::", 1}, kTextCommands);

PeloText::PeloText(ObjectContext* context)
    : PeloObject(context), wordDelimiters_(SetOfBytes(" \t\r\n")), lineDelimiters_(SetOfBytes("\r\n")) {
  matchVector_.fill(-1);
}

PeloText::~PeloText() {
  DropLineCheckpoints();
  FreeBlock();
}

// Class operations.

// A copy of the bytes spends from the work budget, so that a collection holding one text
// many times is not copied past it (BoundedClone); a copy with no room fails its walk.
ObjectRef PeloText::Clone() const {
  ObjectRef held;
  auto* copy = NewCopy<PeloText>(held);
  if (!WorkBudget::Spend(static_cast<uint64_t>(length_))) return held;
  copy->AppendText(Bytes());
  if (copy->length_ != length_) WorkBudget::Exhaust();  // the memory budget refused the bytes
  copy->wordDelimiters_ = wordDelimiters_;
  copy->lineDelimiters_ = lineDelimiters_;
  copy->selectionStart_ = selectionStart_;
  copy->selectionEnd_ = selectionEnd_;
  return held;
}

// Bytes compare as signed values, and only over the shorter length, so a text equals
// every longer text that begins with it. Movies sort with this order.
int32_t PeloText::Compare(const PeloObject* other) const {
  const PeloText* text = As<PeloText>(other);
  if (!text) return 1;
  if (length_ == 0) return text->length_ == 0 ? 0 : -1;
  if (text->length_ == 0) return 1;
  const int32_t common = std::min(length_, text->length_);
  for (int32_t i = 0; i < common; ++i) {
    const int difference = static_cast<int8_t>(block_[i]) - static_cast<int8_t>(text->block_[i]);
    if (difference != 0) return difference;
  }
  return 0;
}

int32_t PeloText::GetStorage() {
  MethodFrame frame(*this, "GetStorage", MethodFrame::kReads);
  return allocated_ + 8;
}

std::string PeloText::GetStorageText() const {
  // The bytes as hexadecimal take most of it; a walk without room for them writes nothing.
  if (!WorkBudget::Spend(2 * static_cast<uint64_t>(length_))) return {};
  return StorageTextWriter(GetTypeName(), 2 * static_cast<size_t>(length_) + 160)
      .Field("Data", EncodeHex(Bytes()))
      .Field("SelStart", selectionStart_)
      .Field("SelEnd", selectionEnd_)
      .Field("WordDelims", EncodeHex(MembersOf(wordDelimiters_)))
      .Field("LineDelims", EncodeHex(MembersOf(lineDelimiters_)))
      .Finish();
}

void PeloText::SetFromObject(PeloObject* other) {
  MethodFrame frame(*this, "SetFromObject", MethodFrame::kChanges);
  // Read before clearing, so that a text set from itself keeps its bytes.
  std::optional<std::string> source = pelo::GetObjectText(other);
  Clear();
  if (source) AppendText(*source);
}

void PeloText::SetFromString(std::string_view text) {
  SetFromStringFrame frame(*this, text);
  Clear();
  ParseStorageText(text);
}

void PeloText::ReadChildTag(const LXMLTag& tag) {
  const LXMLString& name = tag.Name();
  if (name == "Data") {
    AppendText(DecodeHex(tag.Content()));
  } else if (name == "SelStart") {
    selectionStart_ = ReadInt32(tag.Content()).value_or(selectionStart_);
  } else if (name == "SelEnd") {
    selectionEnd_ = ReadInt32(tag.Content()).value_or(selectionEnd_);
  } else if (name == "WordDelims") {
    SetDelimiters(wordDelimiters_, SetOfBytes(DecodeHex(tag.Content())));
  } else if (name == "LineDelims") {
    SetDelimiters(lineDelimiters_, SetOfBytes(DecodeHex(tag.Content())));
  }
}

std::optional<std::string> PeloText::GetObjectText() {
  if (length_ == 0) return std::nullopt;
  return std::string(Bytes());
}

void PeloText::SetObjectTextFromString(std::string_view text) {
  Clear();
  AppendText(text);
}

void PeloText::SetObjectTextFrom(PeloObject* source) {
  Clear();
  AppendText(source);
}

// The bytes.

char* PeloText::MutableData() {
  DropLineCheckpoints();
  return block_.get();
}

// The block is the budget's: reserved before it is allocated, released when it is freed.
bool PeloText::MakeRoom(int64_t keptLength, int64_t needed) {
  if (keptLength + needed <= allocated_) return true;
  if (keptLength + needed > kMaxLength) return false;
  // Larger than the block it replaces, so it takes every byte the text has now.
  const int64_t size = std::min<int64_t>(2 * keptLength + needed, kMaxLength);
  ObjectContext* context = Context();
  const uint64_t blockBytes = platform::HeapBlockBytes(static_cast<uint64_t>(size));
  if (context && !context->Reserve(blockBytes)) return false;
  std::unique_ptr<char[]> block(new (std::nothrow) char[static_cast<size_t>(size)]);
  if (!block) {
    if (context) context->Release(blockBytes);
    return false;
  }
  if (length_ > 0) std::memcpy(block.get(), block_.get(), static_cast<size_t>(length_));
  FreeBlock();
  block_ = std::move(block);
  allocated_ = static_cast<int32_t>(size);
  return true;
}

void PeloText::FreeBlock() {
  if (block_ && Context()) Context()->Release(platform::HeapBlockBytes(static_cast<uint64_t>(allocated_)));
  block_.reset();
  allocated_ = 0;
}

void PeloText::AppendText(std::string_view bytes) {
  if (bytes.empty() || !MakeRoom(length_, static_cast<int64_t>(bytes.size()))) return;
  std::memcpy(MutableData() + length_, bytes.data(), bytes.size());
  length_ += static_cast<int32_t>(bytes.size());
}

void PeloText::Clear() {
  DropLineCheckpoints();
  FreeBlock();
  length_ = 0;
  selectionStart_ = 0;
  selectionEnd_ = 0;
}

// What the scans keep.

PeloText::ScanCache& PeloText::Cache() {
  if (!scanCache_) {
    scanCache_ = std::make_unique<ScanCache>();
    RechargeExtras();
  }
  return *scanCache_;
}

void PeloText::RechargeExtras() {
  ChargeHeldMemory((scanCache_ ? platform::HeapBlockBytes(sizeof(ScanCache)) : 0) + PatternBytes() +
                   (lastSearchString_ ? platform::HeapBytesOf(*lastSearchString_) : 0));
}

const ByteSet& PeloText::WordSet() {
  ScanCache& cache = Cache();
  if (!cache.words) cache.words.emplace(wordDelimiters_);
  return *cache.words;
}

const ByteSet& PeloText::LineSet() {
  ScanCache& cache = Cache();
  if (!cache.lines) cache.lines.emplace(lineDelimiters_);
  return *cache.lines;
}

void PeloText::SetDelimiters(DelimiterSet& set, const DelimiterSet& members) {
  set = members;
  if (!scanCache_) return;
  if (&set == &lineDelimiters_) {
    scanCache_->lines.reset();
    DropLineCheckpoints();
  } else {
    scanCache_->words.reset();
  }
}

void PeloText::DropLineCheckpoints() {
  if (!scanCache_ || !scanCache_->lineCheckpoints) return;
  scanCache_->lineCheckpoints.reset();
  if (ObjectContext* context = Context()) context->Release(scanCache_->checkpointMemory);
  scanCache_->checkpointMemory = 0;
}

// The selection ends are stored as the movie set them and may lie anywhere; every
// operation that reads bytes at them first brings them into 0..L.
int32_t PeloText::ClampToText(int32_t position) const { return std::clamp(position, 0, length_); }

// Editing.

void PeloText::SetFromAString(std::string_view string) {
  MethodFrame frame(*this, "SetFromAString", MethodFrame::kChanges);
  if (string.empty()) return;
  Clear();
  AppendText(string);
}

// A source without text (or none) changes nothing and reports no change.
void PeloText::AppendText(PeloObject* source) {
  MethodFrame frame(*this, "AppendText", MethodFrame::kChanges);
  std::optional<std::string> bytes = pelo::GetObjectText(source);
  if (bytes) AppendText(*bytes);
  frame.SetChanged(bytes.has_value());
}

std::string PeloText::GetStringCopy() {
  MethodFrame frame(*this, "GetStringCopy", MethodFrame::kReads);
  return std::string(Bytes());
}

void PeloText::SetInsertionPoint(int32_t position) {
  MethodFrame frame(*this, "SetInsertionPoint", MethodFrame::kChanges);
  selectionStart_ = position;
  selectionEnd_ = position;
}

PeloText::Selection PeloText::GetInsertionPoint() {
  MethodFrame frame(*this, "GetInsertionPoint", MethodFrame::kChanges);
  return {selectionStart_, selectionEnd_};
}

// Ends outside the text are brought into it first; a range that is empty then selects
// nothing.
std::optional<std::string> PeloText::GetSelection() {
  MethodFrame frame(*this, "GetSelection", MethodFrame::kChanges);
  const int32_t start = ClampToText(selectionStart_);
  const int32_t end = ClampToText(selectionEnd_);
  if (end <= start) return std::nullopt;
  return std::string(Bytes().substr(start, end - start));
}

// Negative ends count as 0 and ends past the text as L, so a selection beyond the end
// appends. The selection keeps its values. An edit that cannot be made whole changes
// nothing.
void PeloText::Replace(const char* string) {
  MethodFrame frame(*this, "Replace", MethodFrame::kChanges);
  const int32_t start = ClampToText(selectionStart_);
  const int32_t end = std::max(start, ClampToText(selectionEnd_));
  const std::string_view insert = string ? std::string_view(string) : std::string_view();
  const int64_t kept = length_ - (end - start);
  if (kept + static_cast<int64_t>(insert.size()) > kMaxLength) return;
  if (!MakeRoom(kept, static_cast<int64_t>(insert.size()))) return;
  if (end == start && insert.empty()) return;
  char* data = MutableData();
  if (end > start) {
    std::memmove(data + start, data + end, static_cast<size_t>(length_ - end));
    length_ -= end - start;
  }
  if (insert.empty()) return;
  std::memmove(data + start + insert.size(), data + start, static_cast<size_t>(length_ - start));
  std::memcpy(data + start, insert.data(), insert.size());
  length_ += static_cast<int32_t>(insert.size());
}

void PeloText::SetWordDelimiters(const char* delimiters) {
  MethodFrame frame(*this, "SetWordDelimiters", MethodFrame::kChanges);
  SetDelimiters(wordDelimiters_, SetOfBytes(delimiters));
}

void PeloText::SetLineDelimiters(const char* delimiters) {
  MethodFrame frame(*this, "SetLineDelimiters", MethodFrame::kChanges);
  SetDelimiters(lineDelimiters_, SetOfBytes(delimiters));
}

int32_t PeloText::CountWords() {
  MethodFrame frame(*this, "CountWords", MethodFrame::kReads);
  return static_cast<int32_t>(CountRuns(Bytes(), WordSet()).runs);
}

int32_t PeloText::CountLines() {
  MethodFrame frame(*this, "CountLines", MethodFrame::kReads);
  return static_cast<int32_t>(CountRuns(Bytes(), LineSet()).runs);
}

// Lines begun before the selection start: a selection at the very start of the second
// line still reports 1. Movies ask this at every step of a walk through the lines, so
// past the first question on a long text the answer comes from the checkpoints, which
// reserve their memory in the budget (without room the lines are counted afresh).
int32_t PeloText::GetCurrentLine() {
  MethodFrame frame(*this, "GetCurrentLine", MethodFrame::kReads);
  const int32_t position = ClampToText(selectionStart_);
  const ByteSet& lines = LineSet();
  if (length_ <= static_cast<int32_t>(RunCheckpoints::kSpacing))
    return static_cast<int32_t>(CountRuns(Bytes().substr(0, static_cast<size_t>(position)), lines).runs);
  ScanCache& cache = Cache();
  if (!cache.lineCheckpoints) {
    ObjectContext* context = Context();
    const uint64_t memory = RunCheckpoints::MemoryFor(static_cast<size_t>(length_));
    if (!context || context->Reserve(memory)) {
      RunCheckpoints checkpoints;
      if (checkpoints.Prepare(static_cast<size_t>(length_))) {
        cache.lineCheckpoints.emplace(std::move(checkpoints));
        cache.checkpointMemory = context ? memory : 0;
      } else if (context) {
        context->Release(memory);
      }
    }
  }
  if (!cache.lineCheckpoints)
    return static_cast<int32_t>(CountRuns(Bytes().substr(0, static_cast<size_t>(position)), lines).runs);
  return static_cast<int32_t>(cache.lineCheckpoints->RunsBefore(Bytes(), lines, static_cast<size_t>(position)));
}

void PeloText::SelectNextLine() { SelectRunAfter("SelectNextLine", &PeloText::LineSet); }
void PeloText::SelectPreviousLine() { SelectRunBefore("SelectPreviousLine", &PeloText::LineSet); }
void PeloText::SelectNextWord() { SelectRunAfter("SelectNextWord", &PeloText::WordSet); }
void PeloText::SelectPreviousWord() { SelectRunBefore("SelectPreviousWord", &PeloText::WordSet); }

// The run of non-delimiters after the selection, or before it.
void PeloText::SelectRunAfter(const char* method, const ByteSet& (PeloText::*delimiters)()) {
  MethodFrame frame(*this, method, MethodFrame::kReads);
  const ByteSet& set = (this->*delimiters)();
  selectionStart_ = NextBoundary(Bytes(), set, selectionEnd_);
  selectionEnd_ = NextBoundary(Bytes(), set, selectionStart_);
}

void PeloText::SelectRunBefore(const char* method, const ByteSet& (PeloText::*delimiters)()) {
  MethodFrame frame(*this, method, MethodFrame::kReads);
  const ByteSet& set = (this->*delimiters)();
  selectionEnd_ = PreviousBoundary(Bytes(), set, selectionStart_);
  selectionStart_ = PreviousBoundary(Bytes(), set, selectionEnd_);
}

void PeloText::SelectNextWordDelimiter() {
  MethodFrame frame(*this, "SelectNextWordDelimiter", MethodFrame::kReads);
  const ByteSet& words = WordSet();
  selectionEnd_ = NextBoundary(Bytes(), words, selectionEnd_);
  selectionStart_ = PreviousBoundary(Bytes(), words, selectionEnd_);
}

void PeloText::SelectPreviousWordDelimiter() {
  MethodFrame frame(*this, "SelectPreviousWordDelimiter", MethodFrame::kReads);
  const ByteSet& words = WordSet();
  selectionStart_ = PreviousBoundary(Bytes(), words, selectionStart_);
  selectionEnd_ = NextBoundary(Bytes(), words, selectionStart_);
}

// One new text per run, with the default delimiters. The runs are counted first, so that
// a list that would not fit the budget is never begun.
ObjectRef PeloText::RunsAsList(const ByteSet& set, MethodFrame& frame) {
  const std::string_view bytes = Bytes();
  if (ObjectContext* context = Context()) {
    const RunTally tally = CountRuns(bytes, set);
    // Each run's block is rounded up by at most the smallest block.
    const auto runs = static_cast<uint64_t>(tally.runs);
    const uint64_t needed = ObjectCost<PeloList>() + runs * (TextCost(0) + sizeof(PeloObject*)) +
                            static_cast<uint64_t>(tally.bytesInRuns) + runs * platform::HeapBlockBytes(1);
    if (!frame.Require(context->Fits(needed), kNotEnoughMemory)) return nullptr;
  }
  auto* list = new PeloList(Context());
  ObjectRef held(list);
  list->SetMovie(Movie());
  for (size_t start = FindNextNonMember(bytes, set, 0); start < bytes.size();) {
    const size_t end = FindNextMember(bytes, set, start + 1);
    list->Append(MakeText(Context(), Movie(), bytes.substr(start, end - start)));
    start = end < bytes.size() ? FindNextNonMember(bytes, set, end + 1) : end;
  }
  return held;
}

ObjectRef PeloText::GetWordsAsList() {
  MethodFrame frame(*this, "GetWordsAsList", MethodFrame::kReads);
  return RunsAsList(WordSet(), frame);
}

ObjectRef PeloText::GetLinesAsList() {
  MethodFrame frame(*this, "GetLinesAsList", MethodFrame::kReads);
  return RunsAsList(LineSet(), frame);
}

bool PeloText::IsEqualTo(const PeloObject* other) {
  MethodFrame frame(*this, "IsEqualTo", MethodFrame::kReads);
  return Compare(other) == 0;
}

// Byte access.

int32_t PeloText::GetByte(int32_t index) const {
  if (index < 0 || index >= length_) return -1;
  return static_cast<int8_t>(block_[index]);
}

void PeloText::SetByte(int32_t index, int32_t value) {
  if (index < 0 || index >= length_) return;
  MutableData()[index] = static_cast<char>(static_cast<uint8_t>(value & 0xFF));
}

uint64_t TextCost(uint64_t length) { return ObjectCost<PeloText>() + platform::HeapBlockBytes(length); }

ObjectRef MakeText(ObjectContext* context, host::Movie* movie, std::string_view bytes) {
  auto* text = new PeloText(context);
  ObjectRef held(text);
  text->SetMovie(movie);
  text->AppendText(bytes);
  return held;
}

}  // namespace pelo
