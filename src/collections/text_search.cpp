// Literal and regular-expression search of a text, forward from one byte after its
// selection end.

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "collections/text.h"

namespace pelo {

namespace {

// The vector of 16 pairs that the pattern's matches are read from; only the first
// kReportedSubstrings pairs reach the movie.
constexpr uint32_t kMatchPairs = PeloText::kMatchVectorSize / 2;

// Patterns that backtrack without end give up as "no match" instead of hanging the
// movie. The limits leave ordinary patterns on long texts their room.
constexpr uint32_t kMatchLimit = 10'000'000;
constexpr uint32_t kDepthLimit = 1'000'000;
constexpr uint32_t kHeapLimitKiB = 128 * 1024;

constexpr const char* kRegexError = "Regular Expression error";

// Shared by every pattern: it only carries the limits.
pcre2_match_context* LimitedMatchContext() {
  struct Holder {
    pcre2_match_context* context = pcre2_match_context_create(nullptr);
    Holder() {
      if (!context) return;
      pcre2_set_match_limit(context, kMatchLimit);
      pcre2_set_depth_limit(context, kDepthLimit);
      pcre2_set_heap_limit(context, kHeapLimitKiB);
    }
    ~Holder() { pcre2_match_context_free(context); }
  };
  static const Holder holder;
  return holder.context;
}

// Where a search starts: one byte after the selection end. A selection end that
// SetInsertionPoint put before the text starts the search at the first byte.
int64_t SearchStart(int32_t selectionEnd) { return std::max<int64_t>(int64_t{selectionEnd} + 1, 0); }

}  // namespace

struct RegexPattern {
  pcre2_code* code = nullptr;
  pcre2_match_data* matchData = nullptr;

  ~RegexPattern() {
    pcre2_match_data_free(matchData);
    pcre2_code_free(code);
  }
};

void RegexPatternDeleter::operator()(RegexPattern* pattern) const { delete pattern; }

void PeloText::ForgetPattern() {
  compiledPattern_.reset();
  matchVector_.fill(-1);
}

void PeloText::Search(const char* string) {
  MethodFrame frame(*this, "Search", MethodFrame::kChanges);
  if (length_ == 0) return;
  ForgetPattern();
  lastSearchString_ = string ? string : "";
  selectionStart_ = selectionEnd_;
  const int64_t start = SearchStart(selectionEnd_);
  if (start >= length_) return;
  const std::string& needle = *lastSearchString_;
  const char* haystack = Data() + start;
  const void* found = memmem(haystack, static_cast<size_t>(length_ - start), needle.data(), needle.size());
  if (!found) return;
  const int32_t position = static_cast<int32_t>(static_cast<const char*>(found) - Data());
  selectionStart_ = position;
  selectionEnd_ = position + static_cast<int32_t>(needle.size());
}

void PeloText::SearchAgain() {
  if (length_ == 0 || !lastSearchString_) return;
  const std::string again = *lastSearchString_;
  Search(again.c_str());
}

void PeloText::RegexSearch(const char* pattern) {
  MethodFrame frame(*this, "RegexSearch", MethodFrame::kChanges);
  if (length_ == 0) return;
  ForgetPattern();
  lastSearchString_.reset();

  int errorCode = 0;
  PCRE2_SIZE errorOffset = 0;
  const auto* source = reinterpret_cast<PCRE2_SPTR>(pattern ? pattern : "");
  pcre2_code* code = pcre2_compile(source, PCRE2_ZERO_TERMINATED, PCRE2_MULTILINE, &errorCode,
                                   &errorOffset, nullptr);
  if (!code) {
    PCRE2_UCHAR message[256];
    if (pcre2_get_error_message(errorCode, message, sizeof message) < 0) message[0] = 0;
    frame.Error(reinterpret_cast<const char*>(message));
    return;
  }
  std::unique_ptr<RegexPattern, RegexPatternDeleter> compiled(new RegexPattern);
  compiled->code = code;
  compiled->matchData = pcre2_match_data_create(kMatchPairs, nullptr);
  if (!compiled->matchData) {
    frame.Error(kRegexError);
    return;
  }
  // The JIT finds the same matches faster; without it the interpreter runs.
  pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
  compiledPattern_ = std::move(compiled);
  if (!RunPattern()) frame.Error(kRegexError);
}

void PeloText::RegexSearchAgain() {
  MethodFrame frame(*this, "RegexSearchAgain", MethodFrame::kChanges);
  if (length_ == 0 || !compiledPattern_ || selectionEnd_ >= length_) return;
  if (!RunPattern()) frame.Error(kRegexError);
}

// The vector reads as a vector of 32 would: pairs 0 to 9 of the match, -1 for a substring
// that took no part, and -1 beyond. A failed run leaves -1 everywhere.
bool PeloText::RunPattern() {
  matchVector_.fill(-1);
  const int64_t start = SearchStart(selectionEnd_);
  int result = PCRE2_ERROR_NOMATCH;
  if (start <= length_) {
    const auto* subject = reinterpret_cast<PCRE2_SPTR>(Data());
    const auto run = [&](uint32_t options) {
      return pcre2_match(compiledPattern_->code, subject, static_cast<PCRE2_SIZE>(length_),
                         static_cast<PCRE2_SIZE>(start), options, compiledPattern_->matchData,
                         LimitedMatchContext());
    };
    result = run(0);
    // The JIT's own stack is small; the interpreter finds the same match within the limits.
    if (result == PCRE2_ERROR_JIT_STACKLIMIT) result = run(PCRE2_NO_JIT);
  }
  if (result < 0) {
    selectionStart_ = selectionEnd_;
    return false;
  }
  // 0 means the pairs did not all fit: every pair of the vector is filled.
  const uint32_t filled = result == 0 ? kMatchPairs : static_cast<uint32_t>(result);
  const PCRE2_SIZE* pairs = pcre2_get_ovector_pointer(compiledPattern_->matchData);
  for (uint32_t n = 0; n < std::min<uint32_t>(filled, kReportedSubstrings); ++n) {
    if (pairs[2 * n] == PCRE2_UNSET) continue;
    matchVector_[2 * n] = static_cast<int32_t>(pairs[2 * n]);
    matchVector_[2 * n + 1] = static_cast<int32_t>(pairs[2 * n + 1]);
  }
  selectionStart_ = matchVector_[0];
  selectionEnd_ = matchVector_[1];
  return true;
}

// Substrings 0 to 9 of the last run of the kept pattern; -1 and -1 for any other number
// and while no pattern is kept (none compiled yet, or a literal search came since).
PeloText::Selection PeloText::RegexGetSubstring(int32_t number) {
  MethodFrame frame(*this, "RegexGetSubstring", MethodFrame::kReads);
  if (!compiledPattern_ || number < 0 || number >= kReportedSubstrings) return {-1, -1};
  return {matchVector_[2 * number], matchVector_[2 * number + 1]};
}

}  // namespace pelo
