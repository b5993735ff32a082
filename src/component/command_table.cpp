#include "component/command_table.h"

#include <algorithm>
#include <array>

#include "platform/fourcc.h"

namespace pelo {

namespace {

using platform::FourCC;

// Command category of each class letter; Vector ('F') shares 4 with the empty letter '4'.
int CategoryOfLetter(char letter) {
  switch (letter) {
    case '0': return 0;
    case 'A': return 10;
    case 'B': return 11;
    case 'C': return 12;
    case 'D': return 13;
    case 'E': return 14;
    case 'F': return 4;
    case 'G': return 15;
    default: return letter - '0';  // '1' to '9'
  }
}

constexpr uint32_t kGenericCategory = 16;

uint32_t WithLetter(uint32_t code, char letter) {
  return (code & 0xFF00FFFFu) | (static_cast<uint32_t>(static_cast<uint8_t>(letter)) << 16);
}

using CategoryAccessor = const CommandCategory& (*)();
constexpr CategoryAccessor kCategories[] = {
    GlobalCommands,      RectangleCommands, EQSampleCommands, TargetCommands,
    DrawingModeCommands, DictionaryCommands, PointCommands,   EventCommands,
    ListCommands,        RegionCommands,    MatrixCommands,   DateCommands,
    URLCommands,         TextCommands,      VectorCommands,   TweenCommands,
};

struct Tables {
  std::vector<CommandSpec> commands;  // sorted by code
  std::array<const CommandCategory*, 17> byCategory{};
  // Per class letter: the last code of the letter's dispatch range.
  struct LetterRange {
    char letter;
    uint32_t last;
    int category;
  };
  std::vector<LetterRange> ranges;
};

const Tables& GetTables() {
  static const Tables tables = [] {
    Tables built;
    for (CategoryAccessor accessor : kCategories) {
      const CommandCategory& category = accessor();
      built.byCategory[CategoryOfLetter(category.letter)] = &category;
      uint32_t last = 0;
      for (const CommandRow& row : category.rows) {
        built.commands.push_back({row.code, row.signature, category.typeCode});
        last = std::max(last, row.code);
      }
      if (category.letter == '0') continue;
      for (const CommandRow& row : GenericCommandRows())
        built.commands.push_back({WithLetter(row.code, category.letter), row.signature, category.typeCode});
      built.ranges.push_back({category.letter, last + 1, CategoryOfLetter(category.letter)});
    }
    // The letter without a class still has a dispatch range.
    built.ranges.push_back({'4', FourCC("W413"), 4});
    std::sort(built.commands.begin(), built.commands.end(),
              [](const CommandSpec& a, const CommandSpec& b) { return a.code < b.code; });
    return built;
  }();
  return tables;
}

}  // namespace

const CommandSpec* FindCommand(uint32_t code) {
  const auto& commands = GetTables().commands;
  auto it = std::lower_bound(commands.begin(), commands.end(), code,
                             [](const CommandSpec& spec, uint32_t key) { return spec.code < key; });
  return it != commands.end() && it->code == code ? &*it : nullptr;
}

std::span<const CommandSpec> AllCommands() { return GetTables().commands; }

int CategoryOfCommand(uint32_t code) {
  if (code >= FourCC("W000") && code <= FourCC("W00\x93")) return 0;
  for (const auto& range : GetTables().ranges) {
    uint32_t first = WithLetter(FourCC("W?00"), range.letter);
    if (code < first || code > range.last) continue;
    return code <= WithLetter(FourCC("W?1/"), range.letter) ? kGenericCategory : range.category;
  }
  return 0;
}

void RunCategoryHandler(Command& command) {
  int category = CategoryOfCommand(command.code);
  if (category == kGenericCategory) {
    RunGenericCommand(command);
    return;
  }
  const CommandCategory* handlers = GetTables().byCategory[category];
  if (handlers && handlers->handler) handlers->handler(command);
}

}  // namespace pelo
