#include "player/script/command_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "component/command_table.h"
#include "pelo/platform/fourcc.h"
#include "player/script/command_code.h"

namespace pelo::player {
namespace {

std::vector<std::string> Lines() {
  std::ostringstream out;
  WriteCommandList(out);
  std::vector<std::string> lines;
  std::istringstream in(out.str());
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(CommandListTest, OneLinePerCommandThatReadsBackAsItsCode) {
  std::vector<std::string> lines = Lines();
  std::span<const CommandEntry> commands = AllCommands();
  ASSERT_EQ(lines.size(), commands.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    std::istringstream fields(lines[i]);
    std::string code, signature, type, extra;
    fields >> code >> signature >> type;
    EXPECT_FALSE(fields >> extra) << lines[i];
    EXPECT_EQ(ParseCommandCode(code), commands[i].code) << lines[i];
    EXPECT_EQ(signature, *commands[i].signature ? commands[i].signature : "-") << lines[i];
    EXPECT_EQ(type, commands[i].typeCode ? platform::FourCCToText(commands[i].typeCode) : "none") << lines[i];
  }
}

TEST(CommandListTest, WritesCodesSignaturesAndTypesAsScriptsDo) {
  std::vector<std::string> lines = Lines();
  for (const char* line : {"W001 - none", "W00I n none", "W00\\ nnnnn none", "W00+0x8E sn none",
                           "W00+0x92 nn none", "WE1W nn Wtxt", "W911 nn Wlst"}) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
  }
}

}  // namespace
}  // namespace pelo::player
