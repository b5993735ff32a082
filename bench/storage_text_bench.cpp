// Throughput of the storage text parser on a large nested text, the shape that lists of
// dictionaries of numbers produce, against expat building the same tree from the same
// bytes.

#include <benchmark/benchmark.h>
#include <expat.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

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

// One text per size for every benchmark, so that all of them read the same bytes.
const std::string& NestedText(int64_t targetBytes) {
  static std::deque<std::pair<int64_t, std::string>> texts;
  for (const auto& [size, text] : texts) {
    if (size == targetBytes) return text;
  }
  return texts.emplace_back(targetBytes, MakeNestedText(static_cast<size_t>(targetBytes))).second;
}

// Depth 1 keeps each item's text as content: the cost of reading a list's items.
void BM_ParserListDepth1(benchmark::State& state) {
  const std::string& text = NestedText(state.range(0));
  for (auto _ : state) {
    auto root = pelo::ParseMarkup(text, 1);
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParserListDepth1)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

// Unlimited depth builds the whole element tree.
void BM_ParserFullTree(benchmark::State& state) {
  const std::string& text = NestedText(state.range(0));
  for (auto _ : state) {
    auto root = pelo::ParseMarkup(text, pelo::kUnlimitedParseDepth);
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParserFullTree)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

// The same tree through an input buffer, the way a file is read.
void BM_ParserFullTreeFromInputBuffer(benchmark::State& state) {
  const std::string& text = NestedText(state.range(0));
  for (auto _ : state) {
    pelo::LXMLParser parser(std::make_unique<pelo::MemoryInputBuffer>(text));
    auto root = parser.Parse(pelo::kUnlimitedParseDepth);
    benchmark::DoNotOptimize(root);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParserFullTreeFromInputBuffer)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

// The floor: expat's callbacks building a tree of the same shape, each element with its
// name, its text without its child elements, and its children in order.
struct ExpatElement {
  std::string name;
  std::string content;
  std::vector<const ExpatElement*> children;
};

struct ExpatTree {
  std::deque<ExpatElement> elements;  // owns them all, as one allocation per few elements
  std::vector<ExpatElement*> open;
  const ExpatElement* root = nullptr;
};

void XMLCALL StartExpatElement(void* data, const XML_Char* name, const XML_Char**) {
  auto& tree = *static_cast<ExpatTree*>(data);
  ExpatElement& element = tree.elements.emplace_back();
  element.name = name;
  if (tree.open.empty()) {
    tree.root = &element;
  } else {
    tree.open.back()->children.push_back(&element);
  }
  tree.open.push_back(&element);
}

void XMLCALL EndExpatElement(void* data, const XML_Char*) { static_cast<ExpatTree*>(data)->open.pop_back(); }

void XMLCALL AppendExpatText(void* data, const XML_Char* text, int length) {
  auto& tree = *static_cast<ExpatTree*>(data);
  if (!tree.open.empty()) tree.open.back()->content.append(text, static_cast<size_t>(length));
}

void BM_ExpatFullTree(benchmark::State& state) {
  const std::string& text = NestedText(state.range(0));
  for (auto _ : state) {
    auto tree = std::make_unique<ExpatTree>();
    XML_Parser parser = XML_ParserCreate(nullptr);
    XML_SetUserData(parser, tree.get());
    XML_SetElementHandler(parser, StartExpatElement, EndExpatElement);
    XML_SetCharacterDataHandler(parser, AppendExpatText);
    if (XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE) != XML_STATUS_OK || !tree->root) {
      state.SkipWithError(XML_ErrorString(XML_GetErrorCode(parser)));
    }
    XML_ParserFree(parser);
    benchmark::DoNotOptimize(tree);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ExpatFullTree)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
