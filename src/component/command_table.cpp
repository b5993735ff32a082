#include "component/command_table.h"

#include <algorithm>
#include <vector>

#include "component/catalog.h"
#include "component/command.h"
#include "pelo/platform/fourcc.h"

namespace pelo {

namespace {

using platform::FourCC;

uint32_t WithLetter(uint32_t code, char letter) {
  return (code & 0xFF00FFFFu) | (static_cast<uint32_t>(static_cast<uint8_t>(letter)) << 16);
}

// The global commands and the generic ones are not a class's rows; they run from here.
void RunGlobalRow(Command& command, const void* row) {
  static_cast<const GlobalCommand*>(row)->handler(command);
}

// The object comes from the table as any class, created as the letter's when the ID is new.
void RunGenericRow(Command& command, const void* row) {
  PeloObject* object = command.GetObjectOfType(0, command.typeCode);
  if (!object) return;
  command.object = ObjectRef(object);
  static_cast<const ClassCommand<PeloObject>*>(row)->handler(command, *object);
}

struct LetterRange {
  char letter;
  uint32_t last;  // the last code of the letter's dispatch range
};

// Codes to entries in one probe or two: an open-addressing table at most a quarter
// full, of entry numbers (kNoEntry for a free slot).
class CodeIndex {
 public:
  static constexpr uint16_t kNoEntry = 0xFFFF;

  void Build(const std::vector<CommandEntry>& entries) {
    size_t size = 16;
    while (size < 4 * entries.size()) size *= 2;
    slots_.assign(size, Slot{0, kNoEntry});
    mask_ = size - 1;
    for (size_t i = 0; i < entries.size(); ++i) {
      size_t slot = Home(entries[i].code);
      while (slots_[slot].entry != kNoEntry) slot = (slot + 1) & mask_;
      slots_[slot] = {entries[i].code, static_cast<uint16_t>(i)};
    }
  }
  uint16_t Find(uint32_t code) const {
    for (size_t slot = Home(code);; slot = (slot + 1) & mask_) {
      const Slot& candidate = slots_[slot];
      if (candidate.entry == kNoEntry || candidate.code == code) return candidate.entry;
    }
  }

 private:
  struct Slot {
    uint32_t code;
    uint16_t entry;
  };
  std::vector<Slot> slots_;
  size_t mask_ = 0;

  size_t Home(uint32_t code) const { return static_cast<size_t>((code * 0x9E3779B1u) >> 16) & mask_; }
};

struct Tables {
  std::vector<CommandEntry> entries;  // sorted by code
  std::vector<LetterRange> ranges;
  CodeIndex index;
};

const Tables& GetTables() {
  static const Tables tables = [] {
    Tables built;
    const Catalog& catalog = ComponentCatalog();
    for (const GlobalCommandTable* table : catalog.globalCommands)
      for (const GlobalCommand& row : *table)
        built.entries.push_back({row.code, row.name, row.signature, row.roles, 0, nullptr,
                                 row.handler ? &RunGlobalRow : nullptr, &row});
    for (const ClassDescription* owner : catalog.classes) {
      if (owner->letter == 0) continue;
      uint32_t last = 0;
      for (size_t i = 0; i < owner->rowCount; ++i) {
        CommandRowView row = owner->Row(i);
        built.entries.push_back({row.code, row.name, row.signature, row.roles, owner->typeCode, owner, owner->runRow,
                                 row.row});
        last = std::max(last, row.code);
      }
      for (const ClassCommand<PeloObject>& row : GenericCommands())
        built.entries.push_back({WithLetter(row.code, owner->letter), row.name, row.signature, row.roles, owner->typeCode,
                                 owner, &RunGenericRow, &row});
      built.ranges.push_back({owner->letter, last + 1});
    }
    // The letter without a class still has a dispatch range.
    built.ranges.push_back({'4', FourCC("W413")});
    std::sort(built.entries.begin(), built.entries.end(),
              [](const CommandEntry& a, const CommandEntry& b) { return a.code < b.code; });
    built.index.Build(built.entries);
    return built;
  }();
  return tables;
}

}  // namespace

int CategoryOfLetter(char letter) {
  switch (letter) {
    case '0': return kGlobalCategory;
    case 'A': return 10;
    case 'B': return 11;
    case 'C': return 12;
    case 'D': return 13;
    case 'E': return 14;
    case 'F': return 4;  // Vector shares the category of the empty letter
    case 'G': return 15;
    default: return letter - '0';  // '1' to '9'
  }
}

const CommandEntry* FindCommand(uint32_t code) {
  const Tables& tables = GetTables();
  uint16_t entry = tables.index.Find(code);
  return entry == CodeIndex::kNoEntry ? nullptr : &tables.entries[entry];
}

std::span<const CommandEntry> AllCommands() { return GetTables().entries; }

int CategoryOfCommand(uint32_t code) {
  if (code >= FourCC("W000") && code <= FourCC("W00\x93")) return kGlobalCategory;
  for (const LetterRange& range : GetTables().ranges) {
    uint32_t first = WithLetter(FourCC("W?00"), range.letter);
    if (code < first || code > range.last) continue;
    return code <= WithLetter(FourCC("W?1/"), range.letter) ? kGenericCategory : CategoryOfLetter(range.letter);
  }
  return kGlobalCategory;
}

}  // namespace pelo
