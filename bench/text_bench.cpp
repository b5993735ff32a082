// Texts of 64 MB: literal search against glibc memmem, regular-expression search against
// PCRE2 called directly with the same options, and word and line counting against a
// plain loop with a 256-entry table, on every scan path the processor runs. Walks of the
// selection word by word and line by line against the byte-at-a-time boundary scan, and
// a line walk that asks for the current line at every step.

#include <benchmark/benchmark.h>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <array>
#include <bitset>
#include <cstring>

#include "bench_support.h"
#include "collections/text.h"
#include "collections/text_scan.h"
#include "component/object_table.h"

namespace pelo::bench {
namespace {

constexpr ObjectID kTextID = 0x1D000001;
constexpr size_t kTextLength = size_t{64} << 20;
// Every search starts one byte after the selection end, which SetInsertionPoint(0) sets.
constexpr size_t kSearchStart = 1;

// No 'q' and no digits, so that the planted needles are the only matches of the patterns.
constexpr std::string_view kSearchAlphabet = "abcdefghijklmnoprstuvwxyz";
constexpr std::string_view kNeedle = "needle0123456789";
constexpr size_t kNeedleAt = kTextLength - 4096;
constexpr std::string_view kPrefixlessMatch = "xyzq";
constexpr size_t kPrefixlessMatchAt = kTextLength - 2048;

const std::string& SearchText() {
  static const std::string text = [] {
    std::string built = RandomText(kTextLength, kSearchAlphabet);
    built.replace(kNeedleAt, kNeedle.size(), kNeedle);
    built.replace(kPrefixlessMatchAt, kPrefixlessMatch.size(), kPrefixlessMatch);
    return built;
  }();
  return text;
}

// Words of 1 to 10 letters, one blank apart, a carriage return after every 12th.
const std::string& ProseText() {
  static const std::string text = [] {
    std::mt19937_64 random(kSeed);
    std::uniform_int_distribution<int> wordLength(1, 10);
    std::uniform_int_distribution<int> letter('a', 'z');
    std::string built;
    built.reserve(kTextLength + 16);
    for (int word = 1; built.size() < kTextLength; ++word) {
      for (int n = wordLength(random); n > 0; --n) built += static_cast<char>(letter(random));
      built += word % 12 == 0 ? '\r' : ' ';
    }
    built.resize(kTextLength);
    return built;
  }();
  return text;
}

PeloText& TextHolding(BenchMovie& movie, std::string_view bytes) {
  PeloText& text = *GetObject<PeloText>(movie.Globals(), kTextID, movie.Movie());
  text.AppendText(bytes);
  return text;
}

void CountBytes(benchmark::State& state, size_t perIteration) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * perIteration));
}

// Literal search.

void BM_TextSearch_Search(benchmark::State& state) {
  BenchMovie movie;
  PeloText& text = TextHolding(movie, SearchText());
  const std::string needle(kNeedle);
  for (auto _ : state) {
    text.SetInsertionPoint(0);
    text.Search(needle.c_str());
  }
  if (text.GetSelectionRange().start != static_cast<int32_t>(kNeedleAt)) state.SkipWithError("wrong match");
  CountBytes(state, kNeedleAt);
}
BENCHMARK(BM_TextSearch_Search)->Unit(benchmark::kMillisecond);

void BM_TextSearch_MemmemFloor(benchmark::State& state) {
  const std::string& text = SearchText();
  const void* found = nullptr;
  for (auto _ : state) {
    found = memmem(text.data() + kSearchStart, text.size() - kSearchStart, kNeedle.data(), kNeedle.size());
    benchmark::DoNotOptimize(found);
  }
  if (found != text.data() + kNeedleAt) state.SkipWithError("wrong match");
  CountBytes(state, kNeedleAt);
}
BENCHMARK(BM_TextSearch_MemmemFloor)->Unit(benchmark::kMillisecond);

// Regular-expression search, with a literal prefix and without one.

struct RegexCase {
  const char* pattern;
  size_t matchAt;
};
const RegexCase kLiteralPrefix{"needle[0-9]+", kNeedleAt};
const RegexCase kNoPrefix{"[xyz]{3}q", kPrefixlessMatchAt};
// A back-reference is beyond what a pattern's bound is read from, so this search counts
// its work through callouts: the price of the bound for such patterns.
const RegexCase kCounted{"ne(e)dl\\1[0-9]+", kNeedleAt};

// Compiles, JIT-compiles and matches on every call, as a movie's RegexSearch does.
void BM_TextRegex_RegexSearch(benchmark::State& state, const RegexCase& regex) {
  BenchMovie movie;
  PeloText& text = TextHolding(movie, SearchText());
  for (auto _ : state) {
    text.SetInsertionPoint(0);
    text.RegexSearch(regex.pattern);
  }
  if (text.GetSelectionRange().start != static_cast<int32_t>(regex.matchAt)) state.SkipWithError("wrong match");
  CountBytes(state, regex.matchAt);
}

// Matches the pattern kept by the first RegexSearch.
void BM_TextRegex_RegexSearchAgain(benchmark::State& state, const RegexCase& regex) {
  BenchMovie movie;
  PeloText& text = TextHolding(movie, SearchText());
  text.RegexSearch(regex.pattern);
  for (auto _ : state) {
    text.SetInsertionPoint(0);
    text.RegexSearchAgain();
  }
  if (text.GetSelectionRange().start != static_cast<int32_t>(regex.matchAt)) state.SkipWithError("wrong match");
  CountBytes(state, regex.matchAt);
}

// Compiled once outside the loop, JIT when the library has it, as PeloText compiles.
void BM_TextRegex_PCRE2Floor(benchmark::State& state, const RegexCase& regex) {
  const std::string& text = SearchText();
  int errorCode = 0;
  PCRE2_SIZE errorOffset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(regex.pattern), PCRE2_ZERO_TERMINATED,
                                   PCRE2_MULTILINE, &errorCode, &errorOffset, nullptr);
  if (!code) {
    state.SkipWithError("pattern did not compile");
    return;
  }
  const bool jit = pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) == 0;
  pcre2_match_data* matchData = pcre2_match_data_create_from_pattern(code, nullptr);
  int result = 0;
  for (auto _ : state) {
    result = pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), kSearchStart, 0, matchData,
                         nullptr);
    benchmark::DoNotOptimize(result);
  }
  if (result < 1 || pcre2_get_ovector_pointer(matchData)[0] != regex.matchAt) state.SkipWithError("wrong match");
  state.SetLabel(jit ? "JIT" : "interpreter");
  CountBytes(state, regex.matchAt);
  pcre2_match_data_free(matchData);
  pcre2_code_free(code);
}

BENCHMARK_CAPTURE(BM_TextRegex_RegexSearch, literal_prefix, kLiteralPrefix)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TextRegex_RegexSearchAgain, literal_prefix, kLiteralPrefix)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TextRegex_PCRE2Floor, literal_prefix, kLiteralPrefix)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TextRegex_RegexSearch, no_prefix, kNoPrefix)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TextRegex_RegexSearchAgain, no_prefix, kNoPrefix)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TextRegex_PCRE2Floor, no_prefix, kNoPrefix)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TextRegex_RegexSearch, counted, kCounted)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TextRegex_PCRE2Floor, counted, kCounted)->Unit(benchmark::kMillisecond);

// Counting words and lines.

using DelimiterTable = std::array<bool, 256>;

DelimiterTable TableOf(std::string_view delimiters) {
  DelimiterTable table{};
  for (char byte : delimiters) table[static_cast<unsigned char>(byte)] = true;
  return table;
}

// Runs of bytes outside the table, as the text counts words and lines.
int32_t CountRunsFloor(std::string_view bytes, const DelimiterTable& isDelimiter) {
  int32_t count = 0;
  bool inRun = false;
  for (char byte : bytes) {
    const bool delimiter = isDelimiter[static_cast<unsigned char>(byte)];
    if (!delimiter && !inRun) ++count;
    inRun = !delimiter;
  }
  return count;
}

// The default delimiters of a new text.
const DelimiterTable kWordDelimiters = TableOf(" \t\r\n");
const DelimiterTable kLineDelimiters = TableOf("\r\n");

void BM_TextCount_CountWords(benchmark::State& state) {
  BenchMovie movie;
  PeloText& text = TextHolding(movie, ProseText());
  int32_t words = 0;
  for (auto _ : state) benchmark::DoNotOptimize(words = text.CountWords());
  if (words != CountRunsFloor(ProseText(), kWordDelimiters)) state.SkipWithError("counts differ");
  CountBytes(state, kTextLength);
}
BENCHMARK(BM_TextCount_CountWords)->Unit(benchmark::kMillisecond);

void BM_TextCount_WordsTableFloor(benchmark::State& state) {
  const std::string& text = ProseText();
  for (auto _ : state) benchmark::DoNotOptimize(CountRunsFloor(text, kWordDelimiters));
  CountBytes(state, kTextLength);
}
BENCHMARK(BM_TextCount_WordsTableFloor)->Unit(benchmark::kMillisecond);

void BM_TextCount_CountLines(benchmark::State& state) {
  BenchMovie movie;
  PeloText& text = TextHolding(movie, ProseText());
  int32_t lines = 0;
  for (auto _ : state) benchmark::DoNotOptimize(lines = text.CountLines());
  if (lines != CountRunsFloor(ProseText(), kLineDelimiters)) state.SkipWithError("counts differ");
  CountBytes(state, kTextLength);
}
BENCHMARK(BM_TextCount_CountLines)->Unit(benchmark::kMillisecond);

void BM_TextCount_LinesTableFloor(benchmark::State& state) {
  const std::string& text = ProseText();
  for (auto _ : state) benchmark::DoNotOptimize(CountRunsFloor(text, kLineDelimiters));
  CountBytes(state, kTextLength);
}
BENCHMARK(BM_TextCount_LinesTableFloor)->Unit(benchmark::kMillisecond);

// Each path counts the same text with the same set; the floor above is the loop the
// text counted with before.
void BM_TextCount_WordsOnPath(benchmark::State& state, ScanPath path) {
  if (!ScanPathRuns(path)) {
    state.SkipWithError("the processor does not run this path");
    return;
  }
  const std::string& text = ProseText();
  const ScanFunctions& scans = ScanFunctionsOf(path);
  const ByteSet words(std::bitset<256>().set(' ').set('\t').set('\r').set('\n'));
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  int64_t runs = 0;
  for (auto _ : state) benchmark::DoNotOptimize(runs = scans.countRuns(bytes, text.size(), words, false).runs);
  if (runs != CountRunsFloor(text, kWordDelimiters)) state.SkipWithError("counts differ");
  CountBytes(state, kTextLength);
}
BENCHMARK_CAPTURE(BM_TextCount_WordsOnPath, portable, ScanPath::kPortable)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TextCount_WordsOnPath, SSSE3, ScanPath::kSSSE3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_TextCount_WordsOnPath, AVX2, ScanPath::kAVX2)->Unit(benchmark::kMillisecond);

// Walks.

constexpr int32_t kWalkLength = 1 << 20;

// The next boundary as the movers found it before: one byte at a time through the table.
int32_t NextBoundaryFloor(std::string_view text, const DelimiterTable& isDelimiter, int32_t position) {
  const auto length = static_cast<int32_t>(text.size());
  const auto delimiterAt = [&](int32_t i) { return isDelimiter[static_cast<unsigned char>(text[i])]; };
  if (position >= length) return length;
  int32_t result = length;
  bool inRun = !delimiterAt(position);
  for (int32_t i = position + 1; i < length; ++i) {
    if (delimiterAt(i)) {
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

// Steps through the first kWalkLength bytes of the prose with a mover, from one end to the
// other, as a movie walks a text.
template <void (PeloText::*kMover)(), int32_t kFrom>
void BM_TextWalk(benchmark::State& state) {
  BenchMovie movie;
  PeloText& text = TextHolding(movie, std::string_view(ProseText()).substr(0, static_cast<size_t>(kWalkLength)));
  int64_t steps = 0;
  for (auto _ : state) {
    text.SetInsertionPoint(kFrom);
    for (int32_t before = -1; text.GetSelectionRange().start != before; ++steps) {
      before = text.GetSelectionRange().start;
      (text.*kMover)();
    }
  }
  state.SetItemsProcessed(steps);
  CountBytes(state, kWalkLength);
}
BENCHMARK_TEMPLATE(BM_TextWalk, &PeloText::SelectNextWord, 0)
    ->Name("BM_TextWalk_NextWord")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_TextWalk, &PeloText::SelectPreviousWord, kWalkLength)
    ->Name("BM_TextWalk_PreviousWord")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_TextWalk, &PeloText::SelectNextLine, 0)
    ->Name("BM_TextWalk_NextLine")
    ->Unit(benchmark::kMillisecond);

// The word walk with the byte-at-a-time boundaries: S = next of E, E = next of S.
void BM_TextWalk_NextWordFloor(benchmark::State& state) {
  const std::string_view text = std::string_view(ProseText()).substr(0, static_cast<size_t>(kWalkLength));
  int64_t steps = 0;
  for (auto _ : state) {
    int32_t start = 0, end = 0;
    for (int32_t before = -1; start != before; ++steps) {
      before = start;
      start = NextBoundaryFloor(text, kWordDelimiters, end);
      end = NextBoundaryFloor(text, kWordDelimiters, start);
    }
    benchmark::DoNotOptimize(start);
  }
  state.SetItemsProcessed(steps);
  CountBytes(state, kWalkLength);
}
BENCHMARK(BM_TextWalk_NextWordFloor)->Unit(benchmark::kMillisecond);

// A walk through the lines of a text of the given length that asks for the current line at
// every step, and the same walk without asking.
void LineWalk(benchmark::State& state, bool askCurrentLine) {
  BenchMovie movie;
  const auto length = static_cast<size_t>(state.range(0));
  PeloText& text = TextHolding(movie, std::string_view(ProseText()).substr(0, length));
  int64_t steps = 0;
  int32_t line = 0;
  for (auto _ : state) {
    text.SetInsertionPoint(0);
    for (int32_t before = -1; text.GetSelectionRange().start != before; ++steps) {
      before = text.GetSelectionRange().start;
      text.SelectNextLine();
      if (askCurrentLine) benchmark::DoNotOptimize(line = text.GetCurrentLine());
    }
  }
  state.SetItemsProcessed(steps);
}

void BM_TextLineWalk_AskingCurrentLine(benchmark::State& state) { LineWalk(state, true); }
void BM_TextLineWalk_Alone(benchmark::State& state) { LineWalk(state, false); }
BENCHMARK(BM_TextLineWalk_AskingCurrentLine)->Arg(1'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextLineWalk_Alone)->Arg(1'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pelo::bench
