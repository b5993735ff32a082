#pragma once
// A byte string with a selection: editing, word and line movers under delimiter sets of
// the movie's choosing, literal and regular-expression search, and the host services
// (clipboard, URL encoding, scrambling).

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "objects/pelo_object.h"

namespace pelo {

class ByteSet;
struct RegexPattern;
struct RegexPatternDeleter {
  void operator()(RegexPattern* pattern) const;
};

class PeloText final : public PeloObject {
  PELO_OBJECT_CLASS();

 public:
  static constexpr uint32_t kTypeCode = platform::FourCC("Wtxt");
  // The longest text: its block size plus 8 must still fit GetStorage's answer.
  static constexpr int32_t kMaxLength = INT32_MAX - 8;
  // The exclusive-or constant of the default scrambling method. It is part of the format
  // of scrambled texts: changing it makes texts scrambled earlier unreadable.
  static constexpr uint8_t kScrambleConstant = 0x5A;
  static constexpr int kMatchVectorSize = 32;
  static constexpr int kReportedSubstrings = 10;  // pairs a vector of 32 can report

  // Which bytes end a word or a line, indexed by the unsigned byte value.
  using DelimiterSet = std::bitset<256>;
  struct Selection {
    int32_t start;
    int32_t end;
  };

  explicit PeloText(ObjectContext* context);
  ~PeloText() override;

  // The text operations of messages and text commands work on the bytes.
  std::optional<std::string> GetObjectText() override;
  void AppendTextToObject(std::string_view text) override { AppendText(text); }
  void SetObjectTextFromString(std::string_view text) override;
  void AppendObjectTextFrom(PeloObject* source) override { AppendText(source); }
  void SetObjectTextFrom(PeloObject* source) override;

  // The bytes, untraced; lists, dictionaries and text tracks build texts through these.
  // An append that would take the text past kMaxLength, or its block past the instance's
  // memory budget, or that finds no memory, is dropped whole.
  void AppendText(std::string_view bytes);
  void Clear();
  std::string_view Bytes() const { return {block_.get(), static_cast<size_t>(length_)}; }
  int32_t Length() const { return length_; }
  Selection GetSelectionRange() const { return {selectionStart_, selectionEnd_}; }
  const DelimiterSet& WordDelimiters() const { return wordDelimiters_; }
  const DelimiterSet& LineDelimiters() const { return lineDelimiters_; }

  // Editing. Strings are C strings: null stands for none, bytes after a zero are not read.
  // A text set from a string takes its bytes as the command read them, where they are:
  // empty stands for none.
  void SetFromAString(std::string_view string);
  void AppendText(PeloObject* source);
  std::string GetStringCopy();
  void SetInsertionPoint(int32_t position);
  Selection GetInsertionPoint();
  std::optional<std::string> GetSelection();
  void Replace(const char* string);
  void SetWordDelimiters(const char* delimiters);
  void SetLineDelimiters(const char* delimiters);
  int32_t CountWords();
  int32_t CountLines();
  int32_t GetCurrentLine();
  void SelectNextLine();
  void SelectPreviousLine();
  void SelectNextWord();
  void SelectPreviousWord();
  void SelectNextWordDelimiter();
  void SelectPreviousWordDelimiter();
  // Null, with the error reported, when the list and its texts would not fit the
  // instance's memory budget.
  ObjectRef GetWordsAsList();
  ObjectRef GetLinesAsList();
  bool IsEqualTo(const PeloObject* other);

  // Byte access, untraced. Bytes read as signed 8-bit values; -1 also stands for
  // "no byte there".
  int32_t GetByte(int32_t index) const;
  void SetByte(int32_t index, int32_t value);

  // Search (text_search.cpp).
  void Search(const char* string);
  void SearchAgain();
  void RegexSearch(const char* pattern);
  void RegexSearchAgain();
  Selection RegexGetSubstring(int32_t number);

  // Host services (text_services.cpp).
  bool ClipboardHoldsText() const;
  void SetFromClipboard();
  void PasteToClipboard();
  void Print();
  void Encrypt(int32_t method, const char* key);
  void Decrypt(int32_t method, const char* key);
  bool URLEncode();
  bool URLDecode();

 private:
  struct ScanCache;

  std::unique_ptr<char[]> block_;  // its size is reserved in the context's budget
  int32_t allocated_ = 0;
  int32_t length_ = 0;
  DelimiterSet wordDelimiters_;
  DelimiterSet lineDelimiters_;
  int32_t selectionStart_ = 0;
  int32_t selectionEnd_ = 0;
  std::unique_ptr<RegexPattern, RegexPatternDeleter> compiledPattern_;
  std::array<int32_t, kMatchVectorSize> matchVector_;
  std::optional<std::string> lastSearchString_;
  // The delimiter sets prepared for scanning and the line checkpoints, made on first use:
  // texts that are never scanned carry none.
  std::unique_ptr<ScanCache> scanCache_;

  // Every change of the bytes goes through MutableData, which drops what was learnt about
  // them (the line checkpoints); so does every change of the line delimiters.
  char* MutableData();
  void DropLineCheckpoints();
  void SetDelimiters(DelimiterSet& set, const DelimiterSet& members);
  ScanCache& Cache();
  const ByteSet& WordSet();
  const ByteSet& LineSet();
  void SelectRunAfter(const char* method, const ByteSet& (PeloText::*delimiters)());
  void SelectRunBefore(const char* method, const ByteSet& (PeloText::*delimiters)());

  // Makes room for `needed` bytes after the first `keptLength` bytes (the length the text
  // will have before they are added), by the growth rule; false when it cannot, and then
  // nothing has changed.
  bool MakeRoom(int64_t keptLength, int64_t needed);
  void FreeBlock();
  // What the text holds beside its bytes and line checkpoints (which reserve their own):
  // the scan cache, the kept pattern and the last search string, counted after each change.
  void RechargeExtras();
  uint64_t PatternBytes() const;
  int32_t ClampToText(int32_t position) const;
  ObjectRef RunsAsList(const ByteSet& set, MethodFrame& frame);
  void Scramble(int32_t method, const char* key, bool undo);
  // Matches the kept pattern from one byte after the selection end; selects the match, or
  // collapses the selection to its end when there is none.
  bool RunPattern();
  void ForgetPattern();
};

// The two boundaries that every selection mover is made of, over a text and one of its
// delimiter sets. Positions outside 0..L count as the nearer end.
int32_t NextBoundary(std::string_view text, const PeloText::DelimiterSet& set, int32_t position);
int32_t PreviousBoundary(std::string_view text, const PeloText::DelimiterSet& set, int32_t position);
int32_t NextBoundary(std::string_view text, const ByteSet& set, int32_t position);
int32_t PreviousBoundary(std::string_view text, const ByteSet& set, int32_t position);

// The most steps that one start position of a regular-expression search may take, for a
// pattern simple enough to tell from its text (text_search.cpp); none for any other
// pattern, whose searches count their steps as they go.
std::optional<uint64_t> RegexStepsPerStart(std::string_view pattern);

// A new text holding the bytes and carrying a movie, as collections make texts.
ObjectRef MakeText(ObjectContext* context, host::Movie* movie, std::string_view bytes);
// What such a text of `length` bytes takes of the memory budget.
uint64_t TextCost(uint64_t length);

}  // namespace pelo
