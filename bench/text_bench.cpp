// Texts of 64 MB: literal search against glibc memmem, regular-expression search against
// PCRE2 called directly with the same options, and word and line counting against a
// plain loop with a 256-entry table.

#include <benchmark/benchmark.h>

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <array>
#include <cstring>

#include "bench_support.h"
#include "collections/text.h"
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

}  // namespace
}  // namespace pelo::bench
