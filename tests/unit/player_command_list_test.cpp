/*
 * Checks the printed command list against the command table and against a few lines written out in
 * full. Lines() prints the list afresh for each test and splits it. One test walks the printed
 * lines and AllCommands() by the same index, so the list must keep the table's order; the other
 * looks for its lines anywhere in the output.
 */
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
    std::string code, signature, type, call;
    fields >> code >> signature >> type;
    // The call has blanks after its commas, so >> would cut it short; std::ws drops the blank
    // before it and getline takes the rest.
    std::getline(fields >> std::ws, call);
    // The call names the command as a script may write it, one role a parameter.
    size_t open = call.find('(');
    ASSERT_NE(open, std::string::npos) << lines[i];
    EXPECT_EQ(call.back(), ')') << lines[i];
    std::string roles = call.substr(open + 1, call.size() - open - 2);
    // n roles have n - 1 commas between them, but no roles at all would count as one, hence the
    // test for empty: PointToAngles has 4 commas, so 5 roles for its signature nnnnn.
    size_t count = roles.empty() ? 0 : std::count(roles.begin(), roles.end(), ',') + 1;
    EXPECT_EQ(count, std::string_view(commands[i].signature).size()) << lines[i];
    EXPECT_EQ(ParseCommandCode(code), commands[i].code) << lines[i];
    EXPECT_EQ(signature, *commands[i].signature ? commands[i].signature : "-") << lines[i];
    EXPECT_EQ(type, commands[i].typeCode ? platform::FourCCToText(commands[i].typeCode) : "none") << lines[i];
  }
}

TEST(CommandListTest, WritesCodesSignaturesAndTypesAsScriptsDo) {
  std::vector<std::string> lines = Lines();
  for (const char* line : {"W001 - none Beep()", "W00I n none GetVersion(result)",
                           "W00\\ nnnnn none PointToAngles(target, x, y, pan-result, tilt-result)",
                           "W00+0x8E sn none GetMD5(text, result)", "W00+0x92 nn none GetTrackFrameRate(target, result)",
                           "WE1W nn Wtxt Text.GetLength(text, result)", "W911 nn Wlst List.AppendItemCopy(list, item)",
                           "W906 nn Wlst List.GetAsString(object, result)"}) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
  }
}

}  // namespace
}  // namespace pelo::player
