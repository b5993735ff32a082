// Literal and regular-expression search of a text, forward from one byte after its
// selection end.
//
// A regular-expression search may do a bounded amount of work: a base that any search
// may use, and a share for every byte of the text it may start at. The library's own
// limits cannot give that bound: its match limit counts backtracking afresh at every
// start position, and neither it nor anything else counts the bytes that repeats scan
// and back-references compare. So a search goes one of two ways:
//
// - A pattern simple enough to bound from its text (literals, classes, bounded repeats,
//   groups, alternatives, lookarounds; one unbounded repeat of a single character only
//   where it ends the pattern) costs at most a known number of steps per start position.
//   When every start position taking that much stays within the budget, the library
//   runs it as it is, at full speed.
// - Any other pattern runs compiled with a callout before every item, and the callout
//   charges each step: a fixed cost, the bytes the match moved forward since the last
//   callout, the repeat count an item may test before it fails, and, before a
//   back-reference, the bytes it may compare. The search ends with an error once the
//   charges pass the budget. The work between two callouts is bounded by what the later
//   one charges, so the whole search is bounded by the budget.

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "collections/text.h"

namespace pelo {

namespace {

// Substrings 0 to 9 reach the movie.
constexpr uint32_t kMaxReportedPairs = PeloText::kReportedSubstrings;

// Memory bounds of the interpreter; the budget bounds the time.
constexpr uint32_t kMatchLimit = 10'000'000;
constexpr uint32_t kDepthLimit = 1'000'000;
constexpr uint32_t kHeapLimitKiB = 128 * 1024;

// The budget of one search, in matcher steps (a byte tested, a branch tried).
constexpr uint64_t kBaseSteps = uint64_t{1} << 26;
constexpr uint64_t kStepsPerByte = 16;
// What one callout costs beside the steps it charges for: about as much as 16 steps.
constexpr uint64_t kCalloutSteps = 16;

constexpr const char* kRegexError = "Regular Expression error";

// Where a search starts: one byte after the selection end. A selection end that
// SetInsertionPoint put before the text starts the search at the first byte.
int64_t SearchStart(int32_t selectionEnd) { return std::max<int64_t>(int64_t{selectionEnd} + 1, 0); }

uint64_t SearchBudget(int64_t length, int64_t start) {
  return kBaseSteps + kStepsPerByte * static_cast<uint64_t>(std::max<int64_t>(length - start, 0));
}

// The work bound of a pattern from its text.

// Saturating counts: anything at kUnbounded or above is more than any budget.
constexpr uint64_t kUnbounded = uint64_t{1} << 62;
uint64_t Add(uint64_t a, uint64_t b) { return std::min(a + b, kUnbounded); }
uint64_t Multiply(uint64_t a, uint64_t b) {
  return a != 0 && b > kUnbounded / a ? kUnbounded : std::min(a * b, kUnbounded);
}

// What the matcher may do with a piece of pattern entered at one position: the steps of
// trying every way it can match, and the number of those ways (each of which runs what
// follows it once more).
struct Work {
  uint64_t steps;
  uint64_t ways;
};

Work Then(Work first, Work second) {
  return {Add(first.steps, Multiply(first.ways, second.steps)), Multiply(first.ways, second.ways)};
}

// One element of a sequence: its work anywhere, and its work as the last element of the
// pattern, where an unbounded repeat of one byte scans beyond its minimum only in the
// match that ends the search.
struct Element {
  Work anywhere;
  Work last;
};

bool IsOneOf(char c, const char* set) { return c != '\0' && std::strchr(set, c) != nullptr; }

// Reads the subset of pattern syntax whose work it can bound; anything else (extended
// syntax, back-references, recursion, verbs, callouts, named groups, quoting, most
// escapes) is "not simple", and so is anything it does not read exactly as the library
// does.
class PatternBound {
 public:
  explicit PatternBound(std::string_view pattern) : pattern_(pattern) {}

  std::optional<uint64_t> StepsPerStart() {
    std::optional<Element> whole = Alternatives();
    if (!whole || at_ != pattern_.size() || whole->last.steps >= kUnbounded) return std::nullopt;
    return whole->last.steps;
  }

 private:
  std::string_view pattern_;
  size_t at_ = 0;

  bool AtEnd() const { return at_ >= pattern_.size(); }
  char Peek(size_t ahead = 0) const { return at_ + ahead < pattern_.size() ? pattern_[at_ + ahead] : '\0'; }

  std::optional<Element> Alternatives() {
    std::optional<Element> first = Sequence();
    if (!first) return std::nullopt;
    if (Peek() != '|' || AtEnd()) return first;
    Work total{Add(first->anywhere.steps, 1), first->anywhere.ways};
    while (!AtEnd() && Peek() == '|') {
      ++at_;
      std::optional<Element> next = Sequence();
      if (!next) return std::nullopt;
      total = {Add(total.steps, Add(next->anywhere.steps, 1)), Add(total.ways, next->anywhere.ways)};
    }
    return Element{total, total};
  }

  std::optional<Element> Sequence() {
    Work before{0, 1};  // every element but the last
    std::optional<Element> previous;
    while (!AtEnd() && Peek() != '|' && Peek() != ')') {
      std::optional<Element> element = QuantifiedAtom();
      if (!element) return std::nullopt;
      if (previous) before = Then(before, previous->anywhere);
      previous = element;
    }
    if (!previous) return Element{before, before};
    return Element{Then(before, previous->anywhere), Then(before, previous->last)};
  }

  struct Atom {
    Element element;
    bool singleByte;  // one byte tested, one way: repeats of it scan without branching
    bool repeatable;
  };

  std::optional<Element> QuantifiedAtom() {
    std::optional<Atom> atom = ReadAtom();
    if (!atom) return std::nullopt;
    uint64_t minimum = 0, maximum = 0;
    if (!ReadQuantifier(minimum, maximum)) return atom->element;
    if (!atom->repeatable) return std::nullopt;
    bool possessive = false;
    if (Peek() == '+') {
      possessive = true;
      ++at_;
    } else if (Peek() == '?') {
      ++at_;
    }
    if (Peek() == '?' || Peek() == '*' || Peek() == '+' || Peek() == '{') return std::nullopt;
    if (atom->singleByte) {
      const Work last{Add(minimum, 1), 1};
      if (maximum >= kUnbounded) return Element{{kUnbounded, kUnbounded}, last};
      const Work scan{Add(maximum, 1), possessive ? 1 : maximum - minimum + 1};
      return Element{scan, scan};
    }
    if (maximum >= kUnbounded) return Element{{kUnbounded, kUnbounded}, {kUnbounded, kUnbounded}};
    const Work once = atom->element.anywhere;
    const Work optional{Add(once.steps, 1), Add(once.ways, 1)};
    Work repeated{0, 1};
    for (uint64_t n = 0; n < maximum && repeated.steps < kUnbounded; ++n)
      repeated = Then(repeated, n < minimum ? once : optional);
    if (possessive) repeated.ways = 1;
    return Element{repeated, repeated};
  }

  // A quantifier as the library reads one; false (and nothing read) when none follows.
  bool ReadQuantifier(uint64_t& minimum, uint64_t& maximum) {
    switch (Peek()) {
      case '?': ++at_; minimum = 0; maximum = 1; return true;
      case '*': ++at_; minimum = 0; maximum = kUnbounded; return true;
      case '+': ++at_; minimum = 1; maximum = kUnbounded; return true;
      case '{': break;
      default: return false;
    }
    size_t end = at_ + 1;
    const auto number = [&](uint64_t& value) {
      const size_t from = end;
      value = 0;
      while (end < pattern_.size() && pattern_[end] >= '0' && pattern_[end] <= '9' && end - from < 6)
        value = value * 10 + static_cast<uint64_t>(pattern_[end++] - '0');
      return end > from;
    };
    if (!number(minimum)) return false;
    maximum = minimum;
    if (end < pattern_.size() && pattern_[end] == ',') {
      ++end;
      if (!number(maximum)) maximum = kUnbounded;
    }
    if (end >= pattern_.size() || pattern_[end] != '}' || maximum < minimum) return false;
    at_ = end + 1;
    return true;
  }

  std::optional<Atom> ReadAtom() {
    const Element one{{1, 1}, {1, 1}};
    const char c = Peek();
    ++at_;
    switch (c) {
      case '^':
      case '$': return Atom{one, false, false};
      case '.': return Atom{one, true, true};
      case '[': return Class() ? std::optional<Atom>(Atom{one, true, true}) : std::nullopt;
      case '\\': return Escape();
      case '(': return Group();
      case '*':
      case '+':
      case '?':
      case '{':
      case ')':
      case '|': return std::nullopt;
      default: return Atom{one, true, true};
    }
  }

  std::optional<Atom> Escape() {
    const Element one{{1, 1}, {1, 1}};
    if (AtEnd()) return std::nullopt;
    const char c = pattern_[at_++];
    if (IsOneOf(c, "bBAzZ")) return Atom{one, false, false};
    if (IsOneOf(c, "dDwWsShHvVntrfea")) return Atom{one, true, true};
    if (c == 'x') return HexPair() ? std::optional<Atom>(Atom{one, true, true}) : std::nullopt;
    const bool alphanumeric = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (alphanumeric || static_cast<unsigned char>(c) >= 0x80) return std::nullopt;
    return Atom{one, true, true};
  }

  bool HexPair() {
    const auto isHex = [](char c) {
      return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    };
    if (!isHex(Peek()) || !isHex(Peek(1))) return false;
    at_ += 2;
    return true;
  }

  // A class, after its "[": one byte tested, whatever its members.
  bool Class() {
    if (Peek() == '^') ++at_;
    if (Peek() == ']') ++at_;  // a first "]" is a member
    while (!AtEnd()) {
      const char c = pattern_[at_++];
      if (c == ']') return true;
      if (c == '\\') {
        if (AtEnd()) return false;
        const char escaped = pattern_[at_++];
        if (escaped == 'x') {
          if (!HexPair()) return false;
          continue;
        }
        const bool alphanumeric = (escaped >= '0' && escaped <= '9') || (escaped >= 'A' && escaped <= 'Z') ||
                                  (escaped >= 'a' && escaped <= 'z');
        if ((alphanumeric && !IsOneOf(escaped, "dDwWsShHvVntrfeab")) || static_cast<unsigned char>(escaped) >= 0x80)
          return false;
      } else if (c == '[' && (Peek() == ':' || Peek() == '=' || Peek() == '.')) {
        if (Peek() != ':') return false;
        const size_t close = pattern_.find(":]", at_ + 1);
        if (close == std::string_view::npos) return false;
        for (size_t i = at_ + 1; i < close; ++i)
          if (pattern_[i] < 'a' || pattern_[i] > 'z') return false;
        at_ = close + 2;
      }
    }
    return false;
  }

  // Option letters that change what single bytes match but not how patterns are read.
  static bool IsOptionLetter(char c) { return IsOneOf(c, "imsnUJ-"); }

  // A group, after its "(": capturing, non-capturing (with options or not) or a
  // lookaround; or an option setting, which matches nothing.
  std::optional<Atom> Group() {
    bool lookaround = false;
    if (Peek() == '?' && IsOptionLetter(Peek(1))) {
      size_t end = at_ + 1;
      while (end < pattern_.size() && IsOptionLetter(pattern_[end])) ++end;
      if (end >= pattern_.size() || (pattern_[end] != ')' && pattern_[end] != ':')) return std::nullopt;
      at_ = end + 1;
      if (pattern_[end] == ')') return Atom{{{0, 1}, {0, 1}}, false, false};
    } else if (Peek() == '?') {
      if (Peek(1) == ':') {
        at_ += 2;
      } else if (Peek(1) == '=' || Peek(1) == '!') {
        at_ += 2;
        lookaround = true;
      } else if (Peek(1) == '<' && (Peek(2) == '=' || Peek(2) == '!')) {
        at_ += 3;
        lookaround = true;
      } else {
        return std::nullopt;
      }
    } else if (Peek() == '*') {
      return std::nullopt;
    }
    std::optional<Element> content = Alternatives();
    if (!content || Peek() != ')' || AtEnd()) return std::nullopt;
    ++at_;
    // A lookaround tries its content once and keeps at most one way.
    if (lookaround) {
      const Work tried{content->anywhere.steps, 1};
      return Atom{{tried, tried}, false, false};
    }
    return Atom{*content, false, true};
  }
};

// The pattern compiled with a callout before every item, and what each item may cost
// beyond the bytes it moves over, by the item's offset in the pattern.
struct ItemCost {
  uint32_t testsBeforeFailing = 0;  // a repeat's minimum: tested even when it fails
  bool comparesCapture = false;     // a back-reference (or what may be one)
};

struct WorkCounter {
  uint64_t remaining;
  PCRE2_SIZE lastPosition;
  const std::vector<ItemCost>* itemCosts;
};

// The largest of the least repeat counts written in an item (the n of each "{n"); 0
// when there is none.
uint32_t RepeatMinimum(std::string_view item) {
  uint32_t largest = 0;
  for (size_t brace = item.find('{'); brace != std::string_view::npos; brace = item.find('{', brace + 1)) {
    uint32_t value = 0;
    for (size_t i = brace + 1; i < item.size() && item[i] >= '0' && item[i] <= '9'; ++i)
      value = std::min<uint32_t>(value * 10 + static_cast<uint32_t>(item[i] - '0'), 65535);
    largest = std::max(largest, value);
  }
  return largest;
}

// Back-references are numbered (\1), relative or named (\g, \k) or Python-style (?P=);
// octal escapes and subroutine calls that look alike are counted too, which only charges
// them more.
bool MayCompareCapture(std::string_view item) {
  if (item.find("(?P=") != std::string_view::npos) return true;
  for (size_t i = item.find('\\'); i != std::string_view::npos && i + 1 < item.size(); i = item.find('\\', i + 1)) {
    const char next = item[i + 1];
    if ((next >= '1' && next <= '9') || next == 'g' || next == 'k') return true;
  }
  return false;
}

uint64_t LongestCapture(const pcre2_callout_block& block) {
  uint64_t longest = 0;
  for (uint32_t n = 1; n < block.capture_top; ++n) {
    const PCRE2_SIZE start = block.offset_vector[2 * n];
    if (start != PCRE2_UNSET) longest = std::max<uint64_t>(longest, block.offset_vector[2 * n + 1] - start);
  }
  return longest;
}

int ChargeWork(pcre2_callout_block* block, void* data) {
  auto& counter = *static_cast<WorkCounter*>(data);
  uint64_t cost = kCalloutSteps;
  if (block->current_position > counter.lastPosition) cost += block->current_position - counter.lastPosition;
  counter.lastPosition = block->current_position;
  if (block->pattern_position < counter.itemCosts->size()) {
    const ItemCost& item = (*counter.itemCosts)[block->pattern_position];
    cost += item.testsBeforeFailing;
    if (item.comparesCapture) cost = Add(cost, Multiply(uint64_t{item.testsBeforeFailing} + 1, LongestCapture(*block)));
  }
  if (cost > counter.remaining) return PCRE2_ERROR_CALLOUT;
  counter.remaining -= cost;
  return 0;
}

int RecordItemCost(pcre2_callout_enumerate_block* block, void* data) {
  auto& [pattern, costs] = *static_cast<std::pair<std::string_view, std::vector<ItemCost>>*>(data);
  if (block->pattern_position >= costs.size()) return 0;
  const std::string_view item = pattern.substr(block->pattern_position, block->next_item_length);
  costs[block->pattern_position] = {RepeatMinimum(item), MayCompareCapture(item)};
  return 0;
}

pcre2_code* Compile(std::string_view pattern, uint32_t options, int& errorCode) {
  PCRE2_SIZE errorOffset = 0;
  return pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), PCRE2_MULTILINE | options,
                       &errorCode, &errorOffset, nullptr);
}

}  // namespace

std::optional<uint64_t> RegexStepsPerStart(std::string_view pattern) { return PatternBound(pattern).StepsPerStart(); }

struct RegexPattern {
  std::string source;
  pcre2_code* code = nullptr;
  pcre2_match_data* matchData = nullptr;
  pcre2_match_context* matchContext = nullptr;
  std::optional<uint64_t> stepsPerStart;
  // Made on the first search that needs it.
  pcre2_code* countedCode = nullptr;
  std::vector<ItemCost> itemCosts;

  ~RegexPattern() {
    pcre2_code_free(countedCode);
    pcre2_match_context_free(matchContext);
    pcre2_match_data_free(matchData);
    pcre2_code_free(code);
  }

  // What the pattern holds: its record, its source, and the library's compiled code,
  // machine code and match data.
  uint64_t Bytes() const {
    uint64_t bytes = platform::HeapBlockBytes(sizeof(RegexPattern)) + platform::HeapBytesOf(source) +
                     platform::HeapBlockBytes(itemCosts.capacity() * sizeof(ItemCost));
    for (const pcre2_code* each : {code, countedCode}) {
      if (!each) continue;
      size_t size = 0;
      if (pcre2_pattern_info(each, PCRE2_INFO_SIZE, &size) == 0) bytes += platform::HeapBlockBytes(size);
      if (pcre2_pattern_info(each, PCRE2_INFO_JITSIZE, &size) == 0) bytes += size;
    }
    if (matchData) bytes += platform::HeapBlockBytes(pcre2_get_match_data_size(matchData));
    return bytes;
  }

  bool PrepareCounted() {
    if (countedCode) return true;
    int errorCode = 0;
    countedCode = Compile(source, PCRE2_AUTO_CALLOUT, errorCode);
    if (!countedCode) return false;
    pcre2_jit_compile(countedCode, PCRE2_JIT_COMPLETE);
    std::pair<std::string_view, std::vector<ItemCost>> costs{source, std::vector<ItemCost>(source.size() + 1)};
    pcre2_callout_enumerate(countedCode, &RecordItemCost, &costs);
    itemCosts = std::move(costs.second);
    return true;
  }

  // A result of pcre2_match: a match, no match, or an error (the budget's among them).
  int Match(std::string_view subject, int64_t start) {
    const uint64_t budget = SearchBudget(static_cast<int64_t>(subject.size()), start);
    const auto* bytes = reinterpret_cast<PCRE2_SPTR>(subject.data());
    uint64_t spent = 0;
    if (stepsPerStart) {
      const auto starts = static_cast<uint64_t>(static_cast<int64_t>(subject.size()) - start + 1);
      const uint64_t bound = Add(Multiply(starts, Add(*stepsPerStart, 1)), starts);
      if (bound <= budget) {
        pcre2_set_callout(matchContext, nullptr, nullptr);
        const int result = pcre2_match(code, bytes, subject.size(), static_cast<PCRE2_SIZE>(start), 0, matchData,
                                       matchContext);
        if (result >= 0 || result == PCRE2_ERROR_NOMATCH) return result;
        // A limit of the library's own: what is left of the budget goes to a counted run.
        spent = bound;
      }
    }
    if (!PrepareCounted()) return PCRE2_ERROR_NOMEMORY;
    WorkCounter counter{budget - spent, static_cast<PCRE2_SIZE>(start), &itemCosts};
    pcre2_set_callout(matchContext, &ChargeWork, &counter);
    const auto run = [&](uint32_t options) {
      return pcre2_match(countedCode, bytes, subject.size(), static_cast<PCRE2_SIZE>(start), options, matchData,
                         matchContext);
    };
    int result = run(0);
    // The JIT's stack is small; the interpreter goes on with what is left of the same
    // budget, so the search as a whole stays within it.
    if (result == PCRE2_ERROR_JIT_STACKLIMIT) {
      counter.lastPosition = static_cast<PCRE2_SIZE>(start);
      result = run(PCRE2_NO_JIT);
    }
    return result;
  }
};

void RegexPatternDeleter::operator()(RegexPattern* pattern) const { delete pattern; }

void PeloText::ForgetPattern() {
  compiledPattern_.reset();
  matchVector_.fill(-1);
  RechargeExtras();
}

uint64_t PeloText::PatternBytes() const { return compiledPattern_ ? compiledPattern_->Bytes() : 0; }

void PeloText::Search(const char* string) {
  MethodFrame frame(*this, "Search", MethodFrame::kChanges);
  if (length_ == 0) return;
  ForgetPattern();
  lastSearchString_ = string ? string : "";
  selectionStart_ = selectionEnd_;
  const int64_t start = SearchStart(selectionEnd_);
  if (start >= length_) return;
  RechargeExtras();
  const std::string& needle = *lastSearchString_;
  const char* haystack = Bytes().data() + start;
  const void* found = memmem(haystack, static_cast<size_t>(length_ - start), needle.data(), needle.size());
  if (!found) return;
  const int32_t position = static_cast<int32_t>(static_cast<const char*>(found) - Bytes().data());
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
  lastSearchString_.reset();
  ForgetPattern();

  std::unique_ptr<RegexPattern, RegexPatternDeleter> compiled(new RegexPattern);
  compiled->source = pattern ? pattern : "";
  int errorCode = 0;
  compiled->code = Compile(compiled->source, 0, errorCode);
  if (!compiled->code) {
    PCRE2_UCHAR message[256];
    if (pcre2_get_error_message(errorCode, message, sizeof message) < 0) message[0] = 0;
    frame.Error(reinterpret_cast<const char*>(message));
    return;
  }
  compiled->matchData = pcre2_match_data_create_from_pattern(compiled->code, nullptr);
  compiled->matchContext = pcre2_match_context_create(nullptr);
  if (!frame.Require(compiled->matchData && compiled->matchContext, kRegexError)) return;
  pcre2_set_match_limit(compiled->matchContext, kMatchLimit);
  pcre2_set_depth_limit(compiled->matchContext, kDepthLimit);
  pcre2_set_heap_limit(compiled->matchContext, kHeapLimitKiB);
  compiled->stepsPerStart = RegexStepsPerStart(compiled->source);
  // The JIT finds the same matches faster; without it the interpreter runs.
  pcre2_jit_compile(compiled->code, PCRE2_JIT_COMPLETE);
  compiledPattern_ = std::move(compiled);
  if (!RunPattern()) frame.Error(kRegexError);
  RechargeExtras();
}

void PeloText::RegexSearchAgain() {
  MethodFrame frame(*this, "RegexSearchAgain", MethodFrame::kChanges);
  if (length_ == 0 || !compiledPattern_ || selectionEnd_ >= length_) return;
  if (!RunPattern()) frame.Error(kRegexError);
  RechargeExtras();
}

// The vector reads as a vector of 32 would: pairs 0 to 9 of the match, -1 for a substring
// that took no part, and -1 beyond. A failed run leaves -1 everywhere.
bool PeloText::RunPattern() {
  matchVector_.fill(-1);
  const int64_t start = SearchStart(selectionEnd_);
  const int result = start <= length_ ? compiledPattern_->Match(Bytes(), start) : PCRE2_ERROR_NOMATCH;
  if (result < 0) {
    selectionStart_ = selectionEnd_;
    return false;
  }
  const uint32_t pairs = pcre2_get_ovector_count(compiledPattern_->matchData);
  const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(compiledPattern_->matchData);
  // 0 means the pairs did not all fit: every pair of the vector is filled.
  const uint32_t filled = result == 0 ? pairs : static_cast<uint32_t>(result);
  for (uint32_t n = 0; n < std::min(filled, kMaxReportedPairs); ++n) {
    if (vector[2 * n] == PCRE2_UNSET) continue;
    matchVector_[2 * n] = static_cast<int32_t>(vector[2 * n]);
    matchVector_[2 * n + 1] = static_cast<int32_t>(vector[2 * n + 1]);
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
