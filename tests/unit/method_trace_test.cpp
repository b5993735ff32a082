// Every traced method of every class, run through its command at message level 4: it
// announces itself under its own name with the object's state, and writes the "Out: "
// state only when it changes the object. Operations without a name trace nothing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "component/instance_globals.h"
#include "component_fixture.h"
#include "objects/pelo_object.h"
#include "trace_expectation.h"

namespace pelo::component_testing {
namespace {

// IDs of one class share their upper half: 0x1800 for lists, 0x1D00 for texts, 0x1500 for the
// dictionary and 0x1200 for the target. SetUp fills kList, kOtherList, kText, kKey and
// kDictionary. The other IDs get nothing there and serve as places for results or as the target.
constexpr int32_t kList = 0x18000001;
constexpr int32_t kOtherList = 0x18000002;
constexpr int32_t kResultList = 0x18000003;
constexpr int32_t kNewList = 0x18000009;
constexpr int32_t kNewText = 0x1D000009;
constexpr int32_t kText = 0x1D000001;
constexpr int32_t kKey = 0x1D000002;
constexpr int32_t kKeyResult = 0x1D000003;
constexpr int32_t kDictionary = 0x15000001;
constexpr int32_t kTarget = 0x12000001;
// These are variable IDs and not the numbers themselves: variable 3 holds 2 and variable 4 holds
// 1.
constexpr int32_t kTwo = 3;  // variables holding the numbers the lists hold
constexpr int32_t kOne = 4;
// Commands that answer with a value write it to this variable, and those with two values also use
// kResult + 1, which is 10. Neither collides with variables 3 and 4.
constexpr int32_t kResult = 9;

// SetUp runs anew for each table row, so a row that clears or sorts an object has no effect on the
// next. A row may rely only on what SetUp prepares.
class MethodTraceTest : public ComponentFixture, public ::testing::WithParamInterface<TraceCase> {
 protected:
  void SetUp() override {
    ComponentFixture::SetUp();
    // The variables need their values before the list commands below, which are given the
    // variables' IDs.
    movie.Sprite(kCallingTrack).SetActionVariable(kTwo, 2);
    movie.Sprite(kCallingTrack).SetActionVariable(kOne, 1);
    // The W903 command further down stores into this, so it has to be in place first.
    Context().cookieStore = &cookies;
    // The text is chosen to give the rows something to work on: it has two lines, split by the
    // return, and "cd" for the plain search and the pattern "c." to find.
    Send(FourCC("WE11"), {kText, std::string("ab cd\rxy")});
    Send(FourCC("WE11"), {kKey, std::string("k")});
    // After these three commands kList holds 2, 1 and the text, so the rows that look up or delete
    // a number or an object each have one to find.
    Send(FourCC("W911"), {kList, kTwo});
    Send(FourCC("W911"), {kList, kOne});
    Send(FourCC("W911"), {kList, kText});
    // The second operand for the rows that append one list to another or delete one list's items
    // from another. It shares the number 1 with kList.
    Send(FourCC("W911"), {kOtherList, kOne});
    // Has to follow the two texts, as it enters kText under kKey. This is the dictionary's single
    // entry.
    Send(FourCC("W612"), {kDictionary, kKey, kText});
    // Stores the finished list, so it comes after the list is filled. The SetFromCookie rows read
    // under the same "app" and "data", and under "none", where nothing was stored.
    Send(FourCC("W903"), {kList, std::string("app"), std::string("data")});
    host.Clipboard().PutText("clip");
    // Raised only now, so that the commands above do not trace at level 4. What they may have
    // shown is dropped on the next line, which leaves the output to the command under test.
    SetMessageLevel(4);
    controller.shown.clear();
  }

  std::string StateOf(int32_t id) {
    PeloObject* object = Globals().objects.Find(static_cast<ObjectID>(id));
    // An ID without an object gives empty text, so a row may name an object that does not exist
    // before or after its command.
    return object ? object->GetStorageText() : "";
  }

  RecordingCookieStore cookies;
};

TEST_P(MethodTraceTest, AnnouncesItselfAndReportsWhetherItChanged) {
  const TraceCase& c = GetParam();
  // Must be read before Send, because the command may change the object or remove its contents.
  // The entry line is checked against this state, and the later one is read after the command.
  const std::string before = StateOf(c.object);
  Send(c.code, c.parameters);
  const std::string shown = ShownText();
  // The expectation of a change comes from the row and is not worked out by comparing the two
  // states. A row can thus expect the "Out: " state even if the run leaves the object as it was.
  ExpectMethodTrace(shown, c.entry, before, StateOf(c.object), c.changes);
}

// A row gives a label, the command code, its parameters, the object whose state is compared, the
// name expected in the trace and whether "Out: " is due. One command can lead to two methods:
// W917, W918 and W91: take either a number's variable or an object's ID as second parameter, and
// kOne or kText there decides between the number and the object method.
const TraceCase kListCases[] = {
    {"GetCount", FourCC("W916"), {kList, kResult}, kList, "LIST::GetCount", false},
    {"AddNumberAt", FourCC("W911"), {kList, kTwo}, kList, "LIST::AddNumberAt", true},
    {"AddPeloObjectAt", FourCC("W912"), {kList, kText, 1}, kList, "LIST::AddPeloObjectAt", true},
    {"GetNumberAt", FourCC("W915"), {kList, 1, kResult}, kList, "LIST::GetNumberAt", false},
    {"GetObjectAt", FourCC("W91H"), {kList, 3, kNewText}, kList, "LIST::GetObjectAt", false},
    {"GetIndexOfNumber", FourCC("W917"), {kList, kOne, kResult}, kList, "LIST::GetIndexOfNumber", false},
    {"GetIndexOfObject", FourCC("W917"), {kList, kText, kResult}, kList, "LIST::GetIndexOfObject", false},
    {"GetIndexesOfNumber", FourCC("W918"), {kList, kOne, kResultList}, kList, "LIST::GetIndexesOfNumber", false},
    {"GetIndexesOfObjects", FourCC("W918"), {kList, kText, kResultList}, kList, "LIST::GetIndexesOfObjects",
     false},
    {"DeleteNum", FourCC("W91:"), {kList, kOne}, kList, "LIST::DeleteNum", true},
    {"DeleteObject", FourCC("W91:"), {kList, kText}, kList, "LIST::DeleteObject", true},
    {"DeleteObjects", FourCC("W91;"), {kList, kOtherList}, kList, "LIST::DeleteObjects", true},
    {"DeleteItemsAt", FourCC("W91<"), {kList, 1, 1}, kList, "LIST::DeleteItemsAt", true},
    {"AppendList", FourCC("W913"), {kList, kOtherList}, kList, "LIST::AppendList", true},
    {"ClearList", FourCC("W914"), {kList}, kList, "LIST::ClearList", true},
    {"SetFromString", FourCC("W91@"), {kList, std::string("a b"), std::string(" ")}, kList, "LIST::SetFromString",
     true},
    {"SetFromTextTrack", FourCC("W91A"), {kList, kTarget}, kList, "LIST::SetFromTextTrack", true},
    {"SetFromSpritesInTrack", FourCC("W91?"), {kList, kTarget}, kList, "LIST::SetFromSpritesInTrack", true},
    {"SetFromMovie", FourCC("W91B"), {kList, kTarget}, kList, "LIST::SetFromMovie", true},
    {"SetFromImagesInTrack", FourCC("W91>"), {kList, kTarget}, kList, "LIST::SetFromImagesInTrack", true},
    {"SortAscending", FourCC("W91C"), {kList}, kList, "LIST::SortAscending", true},
    {"SortDescending", FourCC("W91D"), {kList}, kList, "LIST::SortDescending", true},
};
// Without a name generator gtest numbers the tests by their position in the table, here 0 to 21. A
// row inserted in the middle renumbers those after it, which matters to filters that use the
// numbers.
INSTANTIATE_TEST_SUITE_P(List, MethodTraceTest, ::testing::ValuesIn(kListCases));

// A null name marks an operation that must trace nothing, and such rows carry false in the last
// column. The "item type" command has no name of its own and is expected under GetObjectAtIndex.
// SetObjectForKey reuses kKey, so it replaces the entry from SetUp instead of adding a second one.
const TraceCase kDictionaryCases[] = {
    {"DoesKeyExist", FourCC("W615"), {kDictionary, kKey, kResult}, kDictionary, "DICTIONARY::DoesKeyExist", false},
    {"GetObjectCount", FourCC("W619"), {kDictionary, kResult}, kDictionary, "DICTIONARY::GetObjectCount", false},
    {"GetObjectAtIndex", FourCC("W61>"), {kDictionary, 1, kNewText}, kDictionary, "DICTIONARY::GetObjectAtIndex",
     false},
    {"GetKeyForObject", FourCC("W616"), {kDictionary, kKey, kKeyResult}, kDictionary, "DICTIONARY::GetKeyForObject",
     false},
    {"GetObjectForKey", FourCC("W613"), {kDictionary, kKey, kResult}, kDictionary, "DICTIONARY::GetObjectForKey",
     false},
    {"RemoveObjectForKey", FourCC("W614"), {kDictionary, kKey}, kDictionary, "DICTIONARY::RemoveObjectForKey", true},
    {"SetObjectForKey", FourCC("W612"), {kDictionary, kKey, kOne}, kDictionary, "DICTIONARY::SetObjectForKey", true},
    {"ClearObjects", FourCC("W61:"), {kDictionary}, kDictionary, "DICTIONARY::ClearObjects", true},
    {"item type", FourCC("W61?"), {kDictionary, 1, kResult}, kDictionary, "DICTIONARY::GetObjectAtIndex", false},
    {"keys as list", FourCC("W617"), {kDictionary, kNewList}, kDictionary, nullptr, false},
    {"objects as list", FourCC("W618"), {kDictionary, kNewList}, kDictionary, nullptr, false},
    {"markup load", FourCC("W611"), {kDictionary, kText}, kDictionary, nullptr, false},
};
// The rows run as List's do, through the same test body. Only the prefix before the test name
// differs, which allows one class to be selected by filter.
INSTANTIATE_TEST_SUITE_P(Dictionary, MethodTraceTest, ::testing::ValuesIn(kDictionaryCases));

// The last column does not simply follow the method's name: GetInsertionPoint, GetSelection and
// PasteToClipboard are expected to write "Out: ", while the steps that select the next or previous
// word or line are not. The silent rows include clearing and setting a byte, so false there means
// only that no trace is due. RegexSearchAgain announces itself although its fresh fixture ran no
// search before, whereas the plain "search again" stays silent.
const TraceCase kTextCases[] = {
    {"SetFromAString", FourCC("WE11"), {kText, std::string("new")}, kText, "TEXT::SetFromAString", true},
    {"AppendText", FourCC("WE12"), {kText, kKey}, kText, "TEXT::AppendText", true},
    {"clipboard test", FourCC("WE13"), {kText, kResult}, kText, nullptr, false},
    {"SetFromClipboard", FourCC("WE14"), {kText}, kText, "TEXT::SetFromClipboard", true},
    {"GetStringCopy", FourCC("WE15"), {kText, kResult}, kText, "TEXT::GetStringCopy", false},
    {"Print", FourCC("WE16"), {kText}, kText, "TEXT::Print", false},
    {"PasteToClipboard", FourCC("WE18"), {kText}, kText, "TEXT::PasteToClipboard", true},
    {"Encrypt", FourCC("WE19"), {kText, 1, std::string("k")}, kText, "TEXT::Encrypt", true},
    {"Decrypt", FourCC("WE1:"), {kText, 1, std::string("k")}, kText, "TEXT::Decrypt", true},
    {"Search", FourCC("WE1;"), {kText, std::string("cd")}, kText, "TEXT::Search", true},
    {"SetInsertionPoint", FourCC("WE1<"), {kText, 2}, kText, "TEXT::SetInsertionPoint", true},
    {"Replace", FourCC("WE1="), {kText, std::string("z")}, kText, "TEXT::Replace", true},
    {"GetInsertionPoint", FourCC("WE1>"), {kText, kResult, kResult + 1}, kText, "TEXT::GetInsertionPoint", true},
    {"GetSelection", FourCC("WE1?"), {kText, kResult}, kText, "TEXT::GetSelection", true},
    {"SetWordDelimiters", FourCC("WE1@"), {kText, std::string(" ")}, kText, "TEXT::SetWordDelimiters", true},
    {"SetLineDelimiters", FourCC("WE1A"), {kText, std::string("\r")}, kText, "TEXT::SetLineDelimiters", true},
    {"CountWords", FourCC("WE1B"), {kText, kResult}, kText, "TEXT::CountWords", false},
    {"CountLines", FourCC("WE1C"), {kText, kResult}, kText, "TEXT::CountLines", false},
    {"GetCurrentLine", FourCC("WE1D"), {kText, kResult}, kText, "TEXT::GetCurrentLine", false},
    {"SelectNextLine", FourCC("WE1E"), {kText}, kText, "TEXT::SelectNextLine", false},
    {"SelectPreviousLine", FourCC("WE1F"), {kText}, kText, "TEXT::SelectPreviousLine", false},
    {"SelectNextWord", FourCC("WE1G"), {kText}, kText, "TEXT::SelectNextWord", false},
    {"SelectPreviousWord", FourCC("WE1H"), {kText}, kText, "TEXT::SelectPreviousWord", false},
    {"SelectNextWordDelimiter", FourCC("WE1I"), {kText}, kText, "TEXT::SelectNextWordDelimiter", false},
    {"SelectPreviousWordDelimiter", FourCC("WE1J"), {kText}, kText, "TEXT::SelectPreviousWordDelimiter", false},
    {"GetWordsAsList", FourCC("WE1K"), {kText, kNewList}, kText, "TEXT::GetWordsAsList", false},
    {"GetLinesAsList", FourCC("WE1L"), {kText, kNewList}, kText, "TEXT::GetLinesAsList", false},
    {"clear", FourCC("WE1M"), {kText}, kText, nullptr, false},
    {"search again", FourCC("WE1N"), {kText}, kText, nullptr, false},  // no search yet
    {"RegexSearch", FourCC("WE1O"), {kText, std::string("c.")}, kText, "TEXT::RegexSearch", true},
    {"RegexSearchAgain", FourCC("WE1P"), {kText}, kText, "TEXT::RegexSearchAgain", true},
    {"RegexGetSubstring", FourCC("WE1Q"), {kText, 0, kResult, kResult + 1}, kText, "TEXT::RegexGetSubstring", false},
    {"IsEqualTo", FourCC("WE1R"), {kText, kKey, kResult}, kText, "TEXT::IsEqualTo", false},
    {"get byte", FourCC("WE1S"), {kText, 0, kResult}, kText, nullptr, false},
    {"set byte", FourCC("WE1T"), {kText, 0, 65}, kText, nullptr, false},
    {"URL-encode", FourCC("WE1U"), {kText, kResult}, kText, nullptr, false},
    {"URL-decode", FourCC("WE1V"), {kText, kResult}, kText, nullptr, false},
    {"length", FourCC("WE1W"), {kText, kResult}, kText, nullptr, false},
};
// Every row finds the text as SetUp left it, so the search rows do not build on one another in
// spite of their order in the table.
INSTANTIATE_TEST_SUITE_P(Text, MethodTraceTest, ::testing::ValuesIn(kTextCases));

// The generic commands of every built class, and the class operations they reach.
const TraceCase kGenericCases[] = {
    {"list SetFromObject", FourCC("W901"), {kList, kOtherList}, kList, "LIST::SetFromObject", true},
    {"list GetStorage", FourCC("W905"), {kList, kResult}, kList, "LIST::GetStorage", false},
    {"list GetAsString", FourCC("W906"), {kList, kResult}, kList, "LIST::GetAsString", false},
    {"list DebugString", FourCC("W904"), {kList}, kList, "LIST::DebugString", false},
    {"list StoreInCookie", FourCC("W903"), {kList, std::string("a"), std::string("b")}, kList,
     "LIST::StoreInCookie", false},
    {"list SetFromCookie", FourCC("W902"), {kList, std::string("app"), std::string("data")}, kList,
     "LIST::SetFromCookie", true},
    {"list SetFromCookie fails", FourCC("W902"), {kList, std::string("app"), std::string("none")}, kList,
     "LIST::SetFromCookie", true},
    {"dictionary SetFromObject", FourCC("W601"), {kDictionary, kDictionary}, kDictionary,
     "DICTIONARY::SetFromObject", true},
    {"dictionary GetStorage", FourCC("W605"), {kDictionary, kResult}, kDictionary, "DICTIONARY::GetStorage", false},
    {"text SetFromObject", FourCC("WE01"), {kText, kKey}, kText, "TEXT::SetFromObject", true},
    {"text GetStorage", FourCC("WE05"), {kText, kResult}, kText, "TEXT::GetStorage", false},
    {"trace level", FourCC("WE07"), {kText, 0}, kText, nullptr, false},
    {"trace target", FourCC("WE08"), {kText, kList}, kText, nullptr, false},
    {"watch target", FourCC("WE09"), {kText, kList}, kText, nullptr, false},
};
// This suite mixes classes, so c.object decides whose state is compared. The generic commands keep
// their last two characters from class to class: W901, W601 and WE01 all reach SetFromObject, and
// W905, W605 and WE05 reach GetStorage, each traced under its own class name. The failing cookie
// read still expects "Out: ", and the trace level, trace target and watch target commands expect
// silence.
INSTANTIATE_TEST_SUITE_P(Generic, MethodTraceTest, ::testing::ValuesIn(kGenericCases));

}  // namespace
}  // namespace pelo::component_testing
