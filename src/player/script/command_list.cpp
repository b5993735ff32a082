#include "player/script/command_list.h"

#include <cstdio>
#include <ostream>
#include <string_view>

#include "pelo/platform/fourcc.h"
#include "player/script/command_code.h"
#include "player/script/command_descriptions.h"
#include "player/script/command_names.h"

namespace pelo::player {

namespace {

// The code that describes a command: W?0n for the nine every class answers.
std::string DescribedCode(const CommandEntry& command) {
  std::string code = FormatCommandCode(command.code);
  if (command.owner && code.size() == 4 && code[2] == '0') code[1] = '?';
  return code;
}

// What a result variable of the signature's letter holds, for the reference.
std::string_view LetterWord(char letter) {
  switch (letter) {
    case 's': return "text";
    case 'f': return "float";
    case 'x': return "number";
    default: return "integer";
  }
}

void WriteReferenceRow(std::ostream& out, const CommandEntry& command) {
  std::string parameters;
  std::string_view roles = command.roles ? command.roles : "";
  std::string_view signature = command.signature ? command.signature : "";
  for (size_t k = 0; k < signature.size(); ++k) {
    size_t blank = roles.find(' ');
    std::string_view role = roles.substr(0, blank);
    roles.remove_prefix(blank == std::string_view::npos ? roles.size() : blank + 1);
    if (!parameters.empty()) parameters += ", ";
    parameters += std::string(role) + " (" + std::string(LetterWord(signature[k])) + ")";
  }
  std::string code = FormatCommandCode(command.code);
  if (code.find('|') != std::string::npos) code.replace(code.find('|'), 1, "\\|");
  if (code.find('`') != std::string::npos) code = "`` " + code + " ``";
  else code = "`" + code + "`";
  out << "| " << code << " | " << command.name << " | " << (parameters.empty() ? "none" : parameters) << " | "
      << CommandDescription(DescribedCode(command)) << " |\n";
}

}  // namespace

std::string ParameterRoles(const CommandEntry& command) {
  std::string text(command.roles ? command.roles : "");
  for (size_t at = text.find(' '); at != std::string::npos; at = text.find(' ', at + 2)) text.replace(at, 1, ", ");
  return text;
}

void WriteCommandList(std::ostream& out) {
  for (const CommandEntry& command : AllCommands()) {
    const char* signature = command.signature && *command.signature ? command.signature : "-";
    std::string type = command.typeCode ? platform::FourCCToText(command.typeCode) : "none";
    out << FormatCommandCode(command.code) << ' ' << signature << ' ' << type << ' ' << QualifiedName(command) << '('
        << ParameterRoles(command) << ")\n";
  }
}

void WriteCommandReference(std::ostream& out) {
  out << "# pelo commands\n\n"
         "Every command of the component, as `pelo-play --reference` writes it (do not edit by hand).\n"
         "A script writes a command by its code (`W91C`) or its name (`SortAscending`, or\n"
         "`List.SortAscending` where several classes share the name). The first parameter of a\n"
         "class's command is the object it acts on, by its ObjectID or its name. A result is the ID\n"
         "of a sprite-track variable that receives the answer (or, where the command hands back an\n"
         "object, an ObjectID).\n\n";
  out << "## Global commands\n\n| Code | Name | Parameters | What it does |\n|---|---|---|---|\n";
  for (const CommandEntry& command : AllCommands())
    if (!command.owner) WriteReferenceRow(out, command);
  for (const ClassDescription* owner : ScriptClasses()) {
    char first[16];
    std::snprintf(first, sizeof first, "0x%02X000001", owner->idTopByte);
    out << "\n## " << owner->typeName << "\n\nObject lines call it `" << ClassWord(*owner) << "`; its ObjectIDs start at `"
        << first << "`.\n\n| Code | Name | Parameters | What it does |\n|---|---|---|---|\n";
    for (const CommandEntry& command : AllCommands())
      if (command.owner == owner) WriteReferenceRow(out, command);
  }
}

}  // namespace pelo::player
