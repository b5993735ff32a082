// Throughput of the storage text parser on a large nested text, the shape that lists of
// dictionaries of numbers produce.

#include <benchmark/benchmark.h>

#include <string>

#include "objects/storage_text.h"

namespace {

std::string MakeNestedText(size_t targetBytes) {
  std::string item = "<Object><Dictionary>\r";
  for (int key = 0; key < 8; ++key) {
    item += "<Item><Key>key" + std::to_string(key) + "</Key><Object><Number><Value>" +
            std::to_string(key * 1.5) + "</Value></Number></Object></Item>\r";
  }
  item += "</Dictionary></Object>\r";
  std::string text = "<List>\r";
  while (text.size() < targetBytes) text += item;
  text += "</List>";
  return text;
}

// Depth 1 keeps each item's text as content: the cost of reading a list's items.
void BM_ParserListDepth1(benchmark::State& state) {
  std::string text = MakeNestedText(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    auto root = pelo::ParseMarkup(text, 1);
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParserListDepth1)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

// Unlimited depth builds the whole element tree.
void BM_ParserFullTree(benchmark::State& state) {
  std::string text = MakeNestedText(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    auto root = pelo::ParseMarkup(text, pelo::kUnlimitedParseDepth);
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParserFullTree)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
