#include "player/script/command_list.h"

#include <ostream>

#include "component/command_table.h"
#include "pelo/platform/fourcc.h"
#include "player/script/command_code.h"

namespace pelo::player {

void WriteCommandList(std::ostream& out) {
  for (const CommandEntry& command : AllCommands()) {
    const char* signature = command.signature && *command.signature ? command.signature : "-";
    std::string type = command.typeCode ? platform::FourCCToText(command.typeCode) : "none";
    out << FormatCommandCode(command.code) << ' ' << signature << ' ' << type << '\n';
  }
}

}  // namespace pelo::player
