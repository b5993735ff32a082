/*
 * Resolves the names scripts write to commands and classes, and words the error when a name is
 * shared or misspelt. Everything rests on one index, built from the command table on first use and
 * only read afterwards. A lookup tries the index first; if that fails and the word has a class
 * part before a dot, it checks the class and then searches for similar names by edit distance to
 * suggest one.
 */
#include "player/script/command_names.h"

#include <algorithm>
#include <map>
#include <utility>

#include "player/script/command_code.h"

namespace pelo::player {

namespace {

struct NameIndex {
  // Bare names and qualified names, each with every command it stands for.
  std::map<std::string, std::vector<const CommandEntry*>, std::less<>> names;
  std::vector<const ClassDescription*> classes;
};

// The index holds pointers to the table's entries, so those must outlive it.
const NameIndex& Index() {
  static const NameIndex index = [] {
    NameIndex built;
    for (const CommandEntry& command : AllCommands()) {
      built.names[command.name].push_back(&command);
      if (command.owner) {
        // Only for a command with a class: a global command's qualified name equals its bare name,
        // so a second entry would make it look shared.
        built.names[QualifiedName(command)].push_back(&command);
        if (std::find(built.classes.begin(), built.classes.end(), command.owner) == built.classes.end())
          built.classes.push_back(command.owner);
      }
    }
    // Sorting by letter makes the class order independent of the order of the command table.
    std::sort(built.classes.begin(), built.classes.end(),
              [](const ClassDescription* a, const ClassDescription* b) { return a->letter < b->letter; });
    return built;
  }();
  return index;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// What a script may write for each of the commands that share a name: a class's command
// by its qualified name (its code after it), a global command by its code alone, as
// global commands have no name of their own to tell them apart.
std::string Candidates(const std::vector<const CommandEntry*>& commands) {
  std::string text;
  bool named = false;
  for (const CommandEntry* command : commands) {
    if (!text.empty()) text += ", ";
    if (command->owner) {
      text += QualifiedName(*command) + " (" + FormatCommandCode(command->code) + ")";
      named = true;
    } else {
      text += FormatCommandCode(command->code);
    }
  }
  return named ? text + " or its code" : text;
}

}  // namespace

// A hyphen goes before a capital that follows a non-capital, so "SpriteTrack" becomes
// "sprite-track", while a run of capitals stays together: "URLList" becomes "urllist".
std::string ClassWord(const ClassDescription& owner) {
  std::string word;
  std::string_view name = owner.typeName;
  for (size_t k = 0; k < name.size(); ++k) {
    bool upper = name[k] >= 'A' && name[k] <= 'Z';
    if (upper && k > 0 && !(name[k - 1] >= 'A' && name[k - 1] <= 'Z')) word += '-';
    word += Lower(name[k]);
  }
  return word;
}

std::vector<const ClassDescription*> ScriptClasses() { return Index().classes; }

// Names that stand for several commands are left out, as FindCommandNamed refuses them; the rest
// come in the map's sorted order.
std::vector<std::string> CommandNames() {
  std::vector<std::string> names;
  for (const auto& [name, commands] : Index().names)
    if (commands.size() == 1) names.push_back(name);
  return names;
}

// The match is exact, so a word with capitals finds nothing and gives null.
const ClassDescription* ClassOfWord(std::string_view word) {
  for (const ClassDescription* owner : Index().classes)
    if (ClassWord(*owner) == word) return owner;
  return nullptr;
}

std::string QualifiedName(const CommandEntry& command) {
  if (!command.owner) return command.name;
  return std::string(command.owner->typeName) + "." + command.name;
}

// Gives the command, or null with an error text. Both stay empty for an unknown word without a
// class part, which leaves the caller to judge it.
NameLookup FindCommandNamed(std::string_view word) {
  const NameIndex& index = Index();
  auto found = index.names.find(word);
  if (found != index.names.end()) {
    if (found->second.size() == 1) return {found->second.front(), {}};
    return {nullptr, "the name " + std::string(word) + " is shared: write one of " + Candidates(found->second)};
  }
  size_t dot = word.find('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  std::string_view type = word.substr(0, dot);
  // Case counts here but not in EditDistance, so a class written in the wrong case is refused, yet
  // can still be suggested.
  bool known = std::any_of(index.classes.begin(), index.classes.end(),
                           [&](const ClassDescription* owner) { return type == owner->typeName; });
  std::vector<std::string_view> classNames;
  for (const ClassDescription* owner : index.classes) classNames.push_back(owner->typeName);
  if (!known) {
    std::vector<std::string> near = NearestNames(type, classNames, 3);
    std::string error = "no class " + std::string(type);
    if (!near.empty()) error += " (did you mean " + near.front() + "?)";
    return {nullptr, error};
  }
  std::string error = "the class " + std::string(type) + " has no command " + std::string(word.substr(dot + 1));
  // The whole word is compared, class part included, which favours commands of the same class.
  std::vector<std::string> near = NearestNames(word, {}, 1);
  if (!near.empty()) error += " (did you mean " + near.front() + "?)";
  return {nullptr, error};
}

// Counts insertions, deletions, replacements and swaps of neighbours, ignoring ASCII case. Any
// result above the limit comes back as limit + 1, so callers may only compare it with the limit.
size_t EditDistance(std::string_view a, std::string_view b, size_t limit) {
  // Each surplus character costs at least one edit. Adding the limit rather than subtracting sizes
  // avoids unsigned wraparound.
  if (a.size() > b.size() + limit || b.size() > a.size() + limit) return limit + 1;
  // Three rows of the table suffice for swaps of neighbours.
  std::vector<size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) previous[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    size_t best = current[0];
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t cost = Lower(a[i - 1]) == Lower(b[j - 1]) ? 0 : 1;
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
      // A swap builds on the row two back, so "Lsit" is 1 away from "List", not 2.
      if (i > 1 && j > 1 && Lower(a[i - 1]) == Lower(b[j - 2]) && Lower(a[i - 2]) == Lower(b[j - 1]))
        current[j] = std::min(current[j], before[j - 2] + 1);
      best = std::min(best, current[j]);
    }
    // Later rows cannot drop back under the limit: a swap skips this row but adds one to a value
    // that is already at least the limit.
    if (best > limit) return limit + 1;
    // The two swaps shift the rows back by one and leave the oldest as scratch space for the next
    // round.
    std::swap(before, previous);
    std::swap(previous, current);
  }
  return previous[b.size()];
}

std::vector<std::string> NearestNames(std::string_view word, const std::vector<std::string_view>& extra,
                                      size_t most) {
  // A third of the word may be wrong, and at least one letter.
  const size_t limit = std::max<size_t>(1, word.size() / 3);
  std::vector<std::pair<size_t, std::string>> near;
  auto consider = [&](std::string_view name) {
    size_t distance = EditDistance(word, name, limit);
    if (distance <= limit) near.emplace_back(distance, std::string(name));
  };
  for (std::string_view name : extra) consider(name);
  for (const auto& [name, commands] : Index().names) consider(name);
  // Stability keeps names at equal distance in the order considered: the extra ones first, then
  // the index's alphabetical order.
  std::stable_sort(near.begin(), near.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> names;
  for (auto& [distance, name] : near) {
    if (names.size() == most) break;
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
  }
  return names;
}

}  // namespace pelo::player
