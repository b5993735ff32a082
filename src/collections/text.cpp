#include "collections/text.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <new>

#include "collections/list.h"
#include "component/command.h"
#include "component/text_output.h"
#include "objects/storage_text.h"

namespace pelo {

namespace {

using platform::FourCC;

// The bytes before the first zero byte, as a C string holds them.
std::string_view AsCString(std::string_view bytes) { return bytes.substr(0, bytes.find('\0')); }

float TruthValue(bool value) { return value ? 1.0f : 0.0f; }

void WriteSelection(Command& command, PeloText::Selection selection, int startParameter) {
  command.WriteNumber(startParameter, static_cast<float>(selection.start));
  command.WriteNumber(startParameter + 1, static_cast<float>(selection.end));
}

void WriteCount(Command& command, int k, int32_t count) { command.WriteNumber(k, static_cast<float>(count)); }

// The new list is the result's only holder once it is stored.
void StoreNewList(Command& command, ObjectRef list) { command.StoreResult(1, list.get(), false); }

void AppendText(Command& command, PeloText& text) { text.AppendText(command.LookUpObject(1)); }
void GetStringCopy(Command& command, PeloText& text) { command.WriteString(1, text.GetStringCopy()); }
void Encrypt(Command& command, PeloText& text) { text.Encrypt(command.Integer(1), command.String(2)); }
void Decrypt(Command& command, PeloText& text) { text.Decrypt(command.Integer(1), command.String(2)); }
void GetInsertionPoint(Command& command, PeloText& text) { WriteSelection(command, text.GetInsertionPoint(), 1); }
void GetSelection(Command& command, PeloText& text) {
  if (std::optional<std::string> selected = text.GetSelection()) command.WriteString(1, *selected);
}
void GetWordsAsList(Command& command, PeloText& text) { StoreNewList(command, text.GetWordsAsList()); }
void GetLinesAsList(Command& command, PeloText& text) { StoreNewList(command, text.GetLinesAsList()); }
void RegexGetSubstring(Command& command, PeloText& text) {
  WriteSelection(command, text.RegexGetSubstring(command.Integer(1)), 2);
}
void IsEqualTo(Command& command, PeloText& text) {
  command.WriteNumber(2, TruthValue(text.IsEqualTo(command.LookUpObject(1))));
}
void GetByte(Command& command, PeloText& text) { WriteCount(command, 2, text.GetByte(command.Integer(1))); }
void SetByte(Command& command, PeloText& text) { text.SetByte(command.Integer(1), command.Integer(2)); }

const ClassCommand<PeloText> kTextCommands[] = {
    {FourCC("WE11"), "SetFromAString", "ns", &CallWithString<&PeloText::SetFromAString>},
    {FourCC("WE12"), "AppendText", "nn", &AppendText},
    {FourCC("WE13"), "ClipboardHoldsText", "nn", &WriteNumberOf<&PeloText::ClipboardHoldsText>},
    {FourCC("WE14"), "SetFromClipboard", "n", &Call<&PeloText::SetFromClipboard>},
    {FourCC("WE15"), "GetStringCopy", "nn", &GetStringCopy},
    {FourCC("WE16"), "Print", "n", &Call<&PeloText::Print>},
    {FourCC("WE18"), "PasteToClipboard", "n", &Call<&PeloText::PasteToClipboard>},
    {FourCC("WE19"), "Encrypt", "nns", &Encrypt},
    {FourCC("WE1:"), "Decrypt", "nns", &Decrypt},
    {FourCC("WE1;"), "Search", "ns", &CallWithString<&PeloText::Search>},
    {FourCC("WE1<"), "SetInsertionPoint", "nn", &CallWithInteger<&PeloText::SetInsertionPoint>},
    {FourCC("WE1="), "Replace", "ns", &CallWithString<&PeloText::Replace>},
    {FourCC("WE1>"), "GetInsertionPoint", "nnn", &GetInsertionPoint},
    {FourCC("WE1?"), "GetSelection", "nn", &GetSelection},
    {FourCC("WE1@"), "SetWordDelimiters", "ns", &CallWithString<&PeloText::SetWordDelimiters>},
    {FourCC("WE1A"), "SetLineDelimiters", "ns", &CallWithString<&PeloText::SetLineDelimiters>},
    {FourCC("WE1B"), "CountWords", "nn", &WriteNumberOf<&PeloText::CountWords>},
    {FourCC("WE1C"), "CountLines", "nn", &WriteNumberOf<&PeloText::CountLines>},
    {FourCC("WE1D"), "GetCurrentLine", "nn", &WriteNumberOf<&PeloText::GetCurrentLine>},
    {FourCC("WE1E"), "SelectNextLine", "n", &Call<&PeloText::SelectNextLine>},
    {FourCC("WE1F"), "SelectPreviousLine", "n", &Call<&PeloText::SelectPreviousLine>},
    {FourCC("WE1G"), "SelectNextWord", "n", &Call<&PeloText::SelectNextWord>},
    {FourCC("WE1H"), "SelectPreviousWord", "n", &Call<&PeloText::SelectPreviousWord>},
    {FourCC("WE1I"), "SelectNextWordDelimiter", "n", &Call<&PeloText::SelectNextWordDelimiter>},
    {FourCC("WE1J"), "SelectPreviousWordDelimiter", "n", &Call<&PeloText::SelectPreviousWordDelimiter>},
    {FourCC("WE1K"), "GetWordsAsList", "nn", &GetWordsAsList},
    {FourCC("WE1L"), "GetLinesAsList", "nn", &GetLinesAsList},
    {FourCC("WE1M"), "Clear", "n", &Call<&PeloText::Clear>},
    {FourCC("WE1N"), "SearchAgain", "n", &Call<&PeloText::SearchAgain>},
    {FourCC("WE1O"), "RegexSearch", "ns", &CallWithString<&PeloText::RegexSearch>},
    {FourCC("WE1P"), "RegexSearchAgain", "n", &Call<&PeloText::RegexSearchAgain>},
    {FourCC("WE1Q"), "RegexGetSubstring", "nnnn", &RegexGetSubstring},
    {FourCC("WE1R"), "IsEqualTo", "nnn", &IsEqualTo},
    {FourCC("WE1S"), "GetByte", "nnn", &GetByte},
    {FourCC("WE1T"), "SetByte", "nnn", &SetByte},
    {FourCC("WE1U"), "URLEncode", "nn", &WriteNumberOf<&PeloText::URLEncode>},
    {FourCC("WE1V"), "URLDecode", "nn", &WriteNumberOf<&PeloText::URLDecode>},
    {FourCC("WE1W"), "GetLength", "nn", &WriteNumberOf<&PeloText::Length>},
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
int32_t NextBoundary(std::string_view text, const PeloText::DelimiterSet& set, int32_t position) {
  const auto length = static_cast<int32_t>(text.size());
  const auto isDelimiter = [&](int32_t i) { return set.test(static_cast<uint8_t>(text[i])); };
  position = std::clamp(position, 0, length);
  if (position >= length) return length;
  int32_t result = length;
  bool inRun = !isDelimiter(position);
  for (int32_t i = position + 1; i < length; ++i) {
    if (isDelimiter(i)) {
      if (inRun) {
        result = i;
        inRun = false;
      }
    } else if (!inRun) {
      return i;
    }
  }
  return result;
}

// From inside a run (or its first byte): the last byte of the preceding run, or, when
// none precedes, the delimiter just before the run (0 when the run starts the text).
// From a delimiter or the end: the last byte of the preceding run, or 0.
int32_t PreviousBoundary(std::string_view text, const PeloText::DelimiterSet& set, int32_t position) {
  const auto length = static_cast<int32_t>(text.size());
  const auto isDelimiter = [&](int32_t i) { return set.test(static_cast<uint8_t>(text[i])); };
  position = std::clamp(position, 0, length);
  if (position == 0) return 0;
  bool inWord = position < length && !isDelimiter(position);
  int32_t result = 0;
  for (int32_t i = position - 1; i >= 0; --i) {
    if (!isDelimiter(i)) {
      if (!inWord) return i;
    } else if (inWord) {
      result = i;
      inWord = false;
    }
  }
  return result;
}

constexpr ClassDescription PeloText::kDescription =
    DescribeClass<PeloText>({'E', PeloText::kTypeCode, 0x1D, "Text", "Text", "TEXT::", 1}, kTextCommands);

PeloText::PeloText(ObjectContext* context)
    : PeloObject(context), wordDelimiters_(SetOfBytes(" \t\r\n")), lineDelimiters_(SetOfBytes("\r\n")) {
  matchVector_.fill(-1);
}

PeloText::~PeloText() = default;

// Class operations.

ObjectRef PeloText::Clone() const {
  auto* copy = new PeloText(Context());
  CopyObjectBase(*copy);
  copy->AppendText(Bytes());
  copy->wordDelimiters_ = wordDelimiters_;
  copy->lineDelimiters_ = lineDelimiters_;
  copy->selectionStart_ = selectionStart_;
  copy->selectionEnd_ = selectionEnd_;
  return ObjectRef(copy);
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
  // The bytes as hexadecimal take most of it.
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
  MethodFrame frame(*this, "SetFromString", MethodFrame::kChanges);
  AppendMessage(message_level::kState, text);
  AppendMessageNewline(message_level::kState);
  Clear();
  ParseStorageText(text);
}

void PeloText::ReadChildTag(const LXMLTag& tag) {
  const LXMLString& name = tag.Name();
  if (name == "Data") {
    AppendText(DecodeHex(tag.Content()));
  } else if (name == "SelStart") {
    if (std::optional<int32_t> start = ReadInt32(tag.Content())) selectionStart_ = *start;
  } else if (name == "SelEnd") {
    if (std::optional<int32_t> end = ReadInt32(tag.Content())) selectionEnd_ = *end;
  } else if (name == "WordDelims") {
    wordDelimiters_ = SetOfBytes(DecodeHex(tag.Content()));
  } else if (name == "LineDelims") {
    lineDelimiters_ = SetOfBytes(DecodeHex(tag.Content()));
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

bool PeloText::Reserve(int64_t needed) {
  if (needed <= static_cast<int64_t>(allocated_) - length_) return true;
  if (length_ + needed > kMaxLength) return false;
  const int64_t size = std::min<int64_t>(2 * static_cast<int64_t>(length_) + needed, kMaxLength);
  std::unique_ptr<char[]> block(new (std::nothrow) char[static_cast<size_t>(size)]);
  if (!block) return false;
  if (length_ > 0) std::memcpy(block.get(), block_.get(), static_cast<size_t>(length_));
  block_ = std::move(block);
  allocated_ = static_cast<int32_t>(size);
  return true;
}

void PeloText::AppendText(std::string_view bytes) {
  if (bytes.empty() || !Reserve(static_cast<int64_t>(bytes.size()))) return;
  std::memcpy(Data() + length_, bytes.data(), bytes.size());
  length_ += static_cast<int32_t>(bytes.size());
}

bool PeloText::RewriteBytes(std::string_view bytes) {
  if (!Reserve(static_cast<int64_t>(bytes.size()) - length_)) return false;
  if (!bytes.empty()) std::memcpy(Data(), bytes.data(), bytes.size());
  length_ = static_cast<int32_t>(bytes.size());
  return true;
}

void PeloText::Clear() {
  block_.reset();
  allocated_ = 0;
  length_ = 0;
  selectionStart_ = 0;
  selectionEnd_ = 0;
}

// The selection ends are stored as the movie set them and may lie anywhere; every
// operation that reads bytes at them first brings them into 0..L.
int32_t PeloText::ClampToText(int32_t position) const { return std::clamp(position, 0, length_); }

// Editing.

void PeloText::SetFromAString(const char* string) {
  MethodFrame frame(*this, "SetFromAString", MethodFrame::kChanges);
  if (!string) return;
  Clear();
  AppendText(std::string_view(string));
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
// appends. The selection keeps its values.
void PeloText::Replace(const char* string) {
  MethodFrame frame(*this, "Replace", MethodFrame::kChanges);
  const int32_t start = ClampToText(selectionStart_);
  const int32_t end = std::max(start, ClampToText(selectionEnd_));
  const std::string_view insert = string ? std::string_view(string) : std::string_view();
  if (length_ - (end - start) + static_cast<int64_t>(insert.size()) > kMaxLength) return;
  if (end > start) {
    std::memmove(Data() + start, Data() + end, static_cast<size_t>(length_ - end));
    length_ -= end - start;
  }
  if (insert.empty() || !Reserve(static_cast<int64_t>(insert.size()))) return;
  std::memmove(Data() + start + insert.size(), Data() + start, static_cast<size_t>(length_ - start));
  std::memcpy(Data() + start, insert.data(), insert.size());
  length_ += static_cast<int32_t>(insert.size());
}

void PeloText::SetWordDelimiters(const char* delimiters) {
  MethodFrame frame(*this, "SetWordDelimiters", MethodFrame::kChanges);
  wordDelimiters_ = SetOfBytes(delimiters);
}

void PeloText::SetLineDelimiters(const char* delimiters) {
  MethodFrame frame(*this, "SetLineDelimiters", MethodFrame::kChanges);
  lineDelimiters_ = SetOfBytes(delimiters);
}

bool PeloText::IsDelimiter(const DelimiterSet& set, int32_t position) const {
  return set.test(static_cast<uint8_t>(block_[position]));
}

// Runs of non-delimiters that begin before `end`.
int32_t PeloText::CountRuns(const DelimiterSet& set, int32_t end) const {
  // A byte table reads faster than the bit set over long texts.
  std::array<bool, 256> isDelimiter;
  for (size_t byte = 0; byte < isDelimiter.size(); ++byte) isDelimiter[byte] = set.test(byte);
  const std::string_view bytes = Bytes();
  int32_t count = 0;
  bool inRun = false;
  for (int32_t i = 0; i < end; ++i) {
    const bool delimiter = isDelimiter[static_cast<unsigned char>(bytes[i])];
    if (!delimiter && !inRun) ++count;
    inRun = !delimiter;
  }
  return count;
}

int32_t PeloText::CountWords() {
  MethodFrame frame(*this, "CountWords", MethodFrame::kReads);
  return CountRuns(wordDelimiters_, length_);
}

int32_t PeloText::CountLines() {
  MethodFrame frame(*this, "CountLines", MethodFrame::kReads);
  return CountRuns(lineDelimiters_, length_);
}

// Lines begun before the selection start: a selection at the very start of the second
// line still reports 1.
int32_t PeloText::GetCurrentLine() {
  MethodFrame frame(*this, "GetCurrentLine", MethodFrame::kReads);
  return CountRuns(lineDelimiters_, ClampToText(selectionStart_));
}

void PeloText::SelectNextLine() {
  MethodFrame frame(*this, "SelectNextLine", MethodFrame::kReads);
  selectionStart_ = NextBoundary(Bytes(), lineDelimiters_, selectionEnd_);
  selectionEnd_ = NextBoundary(Bytes(), lineDelimiters_, selectionStart_);
}

void PeloText::SelectPreviousLine() {
  MethodFrame frame(*this, "SelectPreviousLine", MethodFrame::kReads);
  selectionEnd_ = PreviousBoundary(Bytes(), lineDelimiters_, selectionStart_);
  selectionStart_ = PreviousBoundary(Bytes(), lineDelimiters_, selectionEnd_);
}

void PeloText::SelectNextWord() {
  MethodFrame frame(*this, "SelectNextWord", MethodFrame::kReads);
  selectionStart_ = NextBoundary(Bytes(), wordDelimiters_, selectionEnd_);
  selectionEnd_ = NextBoundary(Bytes(), wordDelimiters_, selectionStart_);
}

void PeloText::SelectPreviousWord() {
  MethodFrame frame(*this, "SelectPreviousWord", MethodFrame::kReads);
  selectionEnd_ = PreviousBoundary(Bytes(), wordDelimiters_, selectionStart_);
  selectionStart_ = PreviousBoundary(Bytes(), wordDelimiters_, selectionEnd_);
}

void PeloText::SelectNextWordDelimiter() {
  MethodFrame frame(*this, "SelectNextWordDelimiter", MethodFrame::kReads);
  selectionEnd_ = NextBoundary(Bytes(), wordDelimiters_, selectionEnd_);
  selectionStart_ = PreviousBoundary(Bytes(), wordDelimiters_, selectionEnd_);
}

void PeloText::SelectPreviousWordDelimiter() {
  MethodFrame frame(*this, "SelectPreviousWordDelimiter", MethodFrame::kReads);
  selectionStart_ = PreviousBoundary(Bytes(), wordDelimiters_, selectionStart_);
  selectionEnd_ = NextBoundary(Bytes(), wordDelimiters_, selectionStart_);
}

// One new text per run, with the default delimiters.
ObjectRef PeloText::RunsAsList(const DelimiterSet& set) const {
  auto* list = new PeloList(Context());
  ObjectRef held(list);
  list->SetMovie(Movie());
  int32_t i = 0;
  while (i < length_) {
    while (i < length_ && IsDelimiter(set, i)) ++i;
    const int32_t start = i;
    while (i < length_ && !IsDelimiter(set, i)) ++i;
    if (i == start) break;
    list->Append(MakeText(Context(), Movie(), Bytes().substr(start, i - start)));
  }
  return held;
}

ObjectRef PeloText::GetWordsAsList() {
  MethodFrame frame(*this, "GetWordsAsList", MethodFrame::kReads);
  return RunsAsList(wordDelimiters_);
}

ObjectRef PeloText::GetLinesAsList() {
  MethodFrame frame(*this, "GetLinesAsList", MethodFrame::kReads);
  return RunsAsList(lineDelimiters_);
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
  block_[index] = static_cast<char>(static_cast<uint8_t>(value & 0xFF));
}

ObjectRef MakeText(ObjectContext* context, host::Movie* movie, std::string_view bytes) {
  auto* text = new PeloText(context);
  ObjectRef held(text);
  text->SetMovie(movie);
  text->AppendText(bytes);
  return held;
}

}  // namespace pelo
