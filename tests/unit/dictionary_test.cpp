/*
 * Checks PeloDictionary, which files objects under byte-string keys in sorted order, and
 * KeyedEntries, the container its Entries() exposes. A test builds counted objects on the
 * fixture's context, calls the dictionary through AsDictionary, and then compares Describe's
 * one-line picture of the contents, the text gathered in context.messages, or object identity and
 * reference counts. The parameterised suites feed a table of cases to a single test body. Expected
 * messages are compared whole, so tests raise the report level after their setup objects are
 * built. The last test drives KeyedEntries directly, with a sorted vector as the model it must
 * agree with.
 */
#include "collections/dictionary.h"
#include "collections/keyed_entries.h"

#include <gtest/gtest.h>

#include <random>

#include <climits>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "collections/list.h"
#include "collections/text.h"
#include "component/instance_globals.h"
#include "component/object_factory.h"
#include "objects/number.h"
#include "objects/storage_text.h"

namespace pelo {
namespace {

using namespace std::string_literals;

// The context is a member, while the tests keep their ObjectRefs as locals, so the objects are
// released before the context they were made with goes away. A test that stores a reference in a
// longer-lived place would break that order.
class DictionaryTest : public testing::Test {
 protected:
  // Shared by the objects of a test: their reports and traces collect in messages, and
  // messageReportLevel decides how much is written. The tests rely on level 1 for errors, level 3
  // for method names and level 4 for the In and Out states as well.
  ObjectContext context;

  ObjectRef NewDictionary() { return ObjectRef(new PeloDictionary(&context)); }
  // The cast result is dereferenced unchecked, so the object must be a dictionary. Where a test
  // can't be sure of the class it calls As itself and tests the pointer.
  static PeloDictionary& AsDictionary(const ObjectRef& object) { return *As<PeloDictionary>(object.get()); }

  ObjectRef NewNumber(float value) { return MakeNumber(&context, nullptr, value); }
  // The reference is taken before the bytes are appended, so the new text has an owner from the
  // start.
  ObjectRef NewText(std::string_view bytes) {
    auto* text = new PeloText(&context);
    ObjectRef held(text);
    text->AppendText(bytes);
    return held;
  }

  // A dictionary of numbers, filed in the order given.
  ObjectRef DictionaryOf(std::initializer_list<std::pair<const char*, float>> entries) {
    ObjectRef dictionary = NewDictionary();
    // The number is a temporary reference that ends with the statement, and false files the object
    // itself, not a clone. That leaves the dictionary as the sole holder of its numbers, which the
    // reference count checks build on.
    for (const auto& [key, value] : entries) AsDictionary(dictionary).SetObjectForKey(key, NewNumber(value).get(), false);
    return dictionary;
  }

  std::string Messages() const { return std::string(context.messages.Text()); }
  void ReportErrors() { context.messageReportLevel = 1; }
};

// Objects as one line: numbers as %g, texts quoted, lists in brackets, dictionaries as
// {key:object ...} in entry order. Numbers read the same kept in their slots or not.
std::string Describe(const PeloObject* object);
// Describe sends a PeloNumber back here wrapped by Item::OfObject, so IsNumber must be true for a
// number object as well as for a number kept in a slot. Were it false for the object, the two
// functions would call each other without end.
std::string DescribeItem(Item item) {
  if (!item.IsNumber()) return Describe(item.Object());
  char text[32];
  // The %g format drops trailing zeros: 5.0f gives 5 and 2.5f gives 2.5. With its six significant
  // digits a float fits well inside the 32 bytes.
  std::snprintf(text, sizeof text, "%g", static_cast<double>(item.Number()));
  return text;
}
std::string Describe(const PeloObject* object) {
  if (!object) return "null";
  if (As<PeloNumber>(object)) return DescribeItem(Item::OfObject(const_cast<PeloObject*>(object)));
  if (const PeloText* text = As<PeloText>(object)) return "'" + std::string(text->Bytes()) + "'";
  if (const PeloList* list = As<PeloList>(object)) {
    std::string description = "[";
    for (const Item item : list->Items()) {
      // A length above 1 means something already follows the opening bracket, so a space is due.
      // This works because no item describes itself as an empty string: even an empty text gives
      // two quotes.
      if (description.size() > 1) description += " ";
      description += DescribeItem(item);
    }
    return description + "]";
  }
  if (const PeloDictionary* dictionary = As<PeloDictionary>(object)) {
    std::string description = "{";
    for (const KeyedItem entry : dictionary->Entries()) {
      if (description.size() > 1) description += " ";
      description += std::string(entry.key) + ":" + DescribeItem(entry.item);
    }
    return description + "}";
  }
  // Objects of other classes show as a question mark, so an unexpected one makes the comparison
  // fail visibly instead of disappearing from the line.
  return "?";
}
std::string Describe(const ObjectRef& object) { return Describe(object.get()); }

// Filing

struct FilingCase {
  // Returned by the name generator as the test's name, so it must be unique within the table and
  // made of letters and digits.
  const char* label;
  std::vector<std::pair<std::string, float>> filed;
  std::string expected;
};

class DictionaryFilingTest : public DictionaryTest, public testing::WithParamInterface<FilingCase> {};

// Filing goes through SetObjectForKey one key at a time, so the expected line shows both where a
// new key is inserted and that a repeated key replaces its object. In IntoTheMiddle a and c are
// there first, and b must land between them.
TEST_P(DictionaryFilingTest, KeepsEntriesInByteOrderOfTheirKeys) {
  ObjectRef dictionary = NewDictionary();
  for (const auto& [key, value] : GetParam().filed)
    AsDictionary(dictionary).SetObjectForKey(key, NewNumber(value).get(), false);
  EXPECT_EQ(Describe(dictionary), GetParam().expected);
}

// Bytes order as unsigned values: B (66) comes before a (97), and 0xE9 (233) after z (122).
// Compared as signed chars, 0xE9 would be -23 and come first. A key that is a prefix of another
// sorts ahead of it, hence a, ab, abc.
INSTANTIATE_TEST_SUITE_P(
    Orders, DictionaryFilingTest,
    testing::Values(FilingCase{"BeforeAnExistingKey", {{"b", 1}, {"a", 2}}, "{a:2 b:1}"},
                    FilingCase{"IntoTheMiddle", {{"a", 1}, {"c", 2}, {"b", 3}}, "{a:1 b:3 c:2}"},
                    FilingCase{"UppercaseBeforeLowercase", {{"b", 1}, {"B", 2}, {"a", 3}}, "{B:2 a:3 b:1}"},
                    FilingCase{"PrefixFirst", {{"ab", 1}, {"a", 2}, {"abc", 3}}, "{a:2 ab:1 abc:3}"},
                    FilingCase{"HighBytesAfterAscii", {{"\xE9", 1}, {"z", 2}, {"\x01", 3}}, "{\x01:3 z:2 \xE9:1}"},
                    FilingCase{"ReplacingKeepsTheCount", {{"a", 1}, {"b", 2}, {"a", 3}}, "{a:3 b:2}"},
                    FilingCase{"ReplacingEveryKey", {{"x", 1}, {"y", 2}, {"y", 5}, {"x", 4}}, "{x:4 y:5}"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(DictionaryTest, ReplacingAnEntryReleasesTheOldObject) {
  ObjectRef dictionary = NewDictionary();
  ObjectRef first = NewNumber(1);
  AsDictionary(dictionary).SetObjectForKey("k", first.get(), false);
  // One reference is the test's own and one is the entry's. After the key is filed again the count
  // must fall back to 1, which shows that the replaced entry gave up its share.
  EXPECT_EQ(first->ReferenceCount(), 2);
  AsDictionary(dictionary).SetObjectForKey("k", NewNumber(2).get(), false);
  EXPECT_EQ(first->ReferenceCount(), 1);
  EXPECT_EQ(AsDictionary(dictionary).GetObjectCount(), 1);
}

TEST_F(DictionaryTest, RefilingTheObjectUnderItsOwnKeyKeepsIt) {
  ObjectRef dictionary = NewDictionary();
  AsDictionary(dictionary).SetObjectForKey("k", NewNumber(7).get(), false);  // its only holder
  // GetObjectForKey hands back a plain pointer, and the entry about to be removed holds the one
  // reference to that object. Since filing removes the old entry first, SetObjectForKey has to
  // keep the object alive across the removal. The second call checks the same for a copy, whose
  // source must survive until it has been cloned.
  AsDictionary(dictionary).SetObjectForKey("k", AsDictionary(dictionary).GetObjectForKey("k"), false);
  EXPECT_EQ(Describe(dictionary), "{k:7}");
  AsDictionary(dictionary).SetObjectForKey("k", AsDictionary(dictionary).GetObjectForKey("k"), true);
  EXPECT_EQ(Describe(dictionary), "{k:7}");
}

// Filing over a key shows the removal that comes first: its state leaves the entry out.
// Filed shared, as a copy, or as a number a movie files (kept in its entry), over a key
// that is there and under a new one: the same trace.
TEST_F(DictionaryTest, FilingOverAKeyTracesTheRemovalFirst) {
  enum Filing { kShared, kCopy, kNumber };
  for (const char* key : {"k", "b"}) {
    // The expected trace is put together from three storage texts: one before the call, removed
    // between the removal and the filing, and two after it. Each comes from separately built
    // dictionaries, so the dictionary under test does not supply its own expectation.
    const std::string one = DictionaryOf({{"a", 5}, {"k", 1}})->GetStorageText();
    // For k the removal leaves just a. For b, which is not filed yet, there is nothing to take
    // out, so the state after the removal equals the state before it, and the trace still shows
    // the removal.
    const std::string removed =
        (key == std::string_view("k") ? DictionaryOf({{"a", 5}}) : DictionaryOf({{"a", 5}, {"k", 1}}))->GetStorageText();
    ObjectRef filed = DictionaryOf({{"a", 5}, {"k", 1}});
    AsDictionary(filed).SetObjectForKey(key, NewNumber(2).get(), false);
    const std::string two = filed->GetStorageText();
    for (Filing filing : {kShared, kCopy, kNumber}) {
      SCOPED_TRACE(key + std::to_string(filing));
      ObjectRef dictionary = DictionaryOf({{"a", 5}, {"k", 1}});
      ObjectRef number = NewNumber(2);
      // Building the dictionary and the number may write messages too, so the log is emptied and
      // level 4 switched on right before the one call being traced.
      context.messages.Clear();
      context.messageReportLevel = 4;
      if (filing == kNumber)
        AsDictionary(dictionary).SetNumberForKey(key, 2);
      else
        AsDictionary(dictionary).SetObjectForKey(key, number.get(), filing == kCopy);
      // Lowered again before the checks, because GetObjectForKey is a traced method itself.
      context.messageReportLevel = -1;
      // The removal's name, In and Out stand inside the filing's trace, before the filing's own
      // Out. Both In states are the same because nothing has changed when the removal starts.
      EXPECT_EQ(Messages(), "DICTIONARY::SetObjectForKey\rIn: " + one + "\rDICTIONARY::RemoveObjectForKey\rIn: " +
                                one + "\rOut: " + removed + "\r\rOut: " + two + "\r\r");
      // Identity tells the three ways of filing apart: just the shared one stores the test's own
      // number. For a copy the entry has a clone, and for SetNumberForKey this object was never
      // passed in.
      EXPECT_EQ(AsDictionary(dictionary).GetObjectForKey(key) == number.get(), filing == kShared);
    }
  }
}

// A number a movie files is kept in its entry until it is handed out; then the dictionary
// and the list it went to share one object.
TEST_F(DictionaryTest, NumbersAreKeptInTheirEntriesUntilHandedOut) {
  ObjectRef dictionary = NewDictionary();
  AsDictionary(dictionary).SetNumberForKey("n", 2.5f);
  AsDictionary(dictionary).SetObjectForKey("t", NewText("t").get(), false);
  // Taken while the number is still kept in its entry and compared again at the end, so turning
  // the number into an object must leave the storage text as it was.
  const std::string text = dictionary->GetStorageText();
  EXPECT_TRUE(AsDictionary(dictionary).Entries()[0].item.IsKeptNumber());

  // Asking for copies hands nothing of the dictionary's own out, so the number stays kept both in
  // the new list and in the entry.
  ObjectRef copies = AsDictionary(dictionary).GetObjectsAsList(true);
  EXPECT_TRUE(As<PeloList>(copies.get())->Items()[0].IsKeptNumber());
  EXPECT_TRUE(AsDictionary(dictionary).Entries()[0].item.IsKeptNumber());

  // A shared list must refer to the same object as the entry, so this call gives the kept number
  // an object. The count of 2 that follows is the entry plus the list.
  ObjectRef shared = AsDictionary(dictionary).GetObjectsAsList(false);
  const PeloObject* number = AsDictionary(dictionary).Entries()[0].item.Object();
  ASSERT_NE(As<PeloNumber>(number), nullptr);
  EXPECT_EQ(As<PeloList>(shared.get())->Items()[0].Object(), number);
  EXPECT_EQ(number->ReferenceCount(), 2);
  EXPECT_EQ(AsDictionary(dictionary).GetObjectForKey("n"), number);
  EXPECT_EQ(dictionary->GetStorageText(), text);
  EXPECT_EQ(Describe(shared), "[2.5 't']");
}

// A copy is made after the old entry has gone, also when the copy reaches back into the
// dictionary.
TEST_F(DictionaryTest, CopyOverAKeyClonesWithoutTheOldEntry) {
  ObjectRef dictionary = DictionaryOf({{"k", 1}, {"m", 2}});
  // The entry k goes first, leaving {m:2}, and that is what gets cloned and filed under k. Cloning
  // before the removal would have put the old k:1 inside the copy.
  AsDictionary(dictionary).SetObjectForKey("k", dictionary.get(), true);
  EXPECT_EQ(Describe(dictionary), "{k:{m:2} m:2}");

  ObjectRef list(new PeloList(&context));
  static_cast<PeloList&>(*list).Append(dictionary);
  // The list holds the dictionary, so cloning the list clones the dictionary as it stands at that
  // moment. With m already removed that is {k:{m:2}}, and the result is a list around it. As the
  // filed list is a clone, the dictionary does not end up holding itself.
  AsDictionary(dictionary).SetObjectForKey("m", list.get(), true);
  EXPECT_EQ(Describe(dictionary), "{k:{m:2} m:[{k:{m:2}}]}");
}

TEST_F(DictionaryTest, CopyFilesACloneAndSharedFilesTheObject) {
  ObjectRef dictionary = NewDictionary();
  ObjectRef text = NewText("t");
  // The same text is filed both ways, so the contents read alike and the pointers alone show which
  // entry is a clone.
  AsDictionary(dictionary).SetObjectForKey("copy", text.get(), true);
  AsDictionary(dictionary).SetObjectForKey("shared", text.get(), false);
  EXPECT_NE(AsDictionary(dictionary).GetObjectForKey("copy"), text.get());
  EXPECT_EQ(AsDictionary(dictionary).GetObjectForKey("shared"), text.get());
  EXPECT_EQ(Describe(dictionary), "{copy:'t' shared:'t'}");
}

TEST_F(DictionaryTest, KeysEndAtTheirFirstZeroByte) {
  // The s suffix makes a std::string of the full five bytes. A plain literal converted from a char
  // pointer would already stop at the zero byte and prove nothing about KeyOfBytes.
  EXPECT_EQ(KeyOfBytes("ab\0cd"s), "ab");
  EXPECT_EQ(KeyOfBytes("\0cd"s), "");
  EXPECT_EQ(KeyOfBytes("abc"), "abc");
}

// Lookups and errors

struct KeyErrorCase {
  const char* label;
  // Receives the dictionary {a:1 b:2} and a number 9 that is not filed in it. Checks on the return
  // value sit inside the call, while the test body compares the messages and the entries.
  std::function<void(PeloDictionary&, PeloObject*)> call;
  std::string messages;
  std::string after;
};

class DictionaryKeyErrorTest : public DictionaryTest, public testing::WithParamInterface<KeyErrorCase> {};

TEST_P(DictionaryKeyErrorTest, ReportsAndLeavesTheEntries) {
  ObjectRef dictionary = DictionaryOf({{"a", 1}, {"b", 2}});
  ObjectRef number = NewNumber(9);
  ReportErrors();
  GetParam().call(AsDictionary(dictionary), number.get());
  EXPECT_EQ(Messages(), GetParam().messages);
  EXPECT_EQ(Describe(dictionary), GetParam().after);
}

// An absent key is an ordinary answer and stays silent, while an empty key is reported. Filing
// under an empty key reports twice, since the removal that comes first rejects the key before the
// filing does. Filing no object reports once, but the removal has already happened by then, so a
// is gone. The absent key ab sorts between a and b, so a lookup that stopped at a matching prefix
// would be caught.
INSTANTIATE_TEST_SUITE_P(
    Calls, DictionaryKeyErrorTest,
    testing::Values(
        KeyErrorCase{"ExistsWithEmptyKey", [](PeloDictionary& d, PeloObject*) { EXPECT_FALSE(d.DoesKeyExist("")); },
                     "DICTIONARY::DoesKeyExist Error: Invalid key.\r", "{a:1 b:2}"},
        KeyErrorCase{"ExistsWithAbsentKey", [](PeloDictionary& d, PeloObject*) { EXPECT_FALSE(d.DoesKeyExist("c")); },
                     "", "{a:1 b:2}"},
        KeyErrorCase{"ExistsIsCaseSensitive",
                     [](PeloDictionary& d, PeloObject*) { EXPECT_FALSE(d.DoesKeyExist("A")); }, "", "{a:1 b:2}"},
        KeyErrorCase{"GetWithEmptyKey",
                     [](PeloDictionary& d, PeloObject*) { EXPECT_EQ(d.GetObjectForKey(""), nullptr); },
                     "DICTIONARY::GetObjectForKey Error: Invalid key.\r", "{a:1 b:2}"},
        KeyErrorCase{"GetWithAbsentKey",
                     [](PeloDictionary& d, PeloObject*) { EXPECT_EQ(d.GetObjectForKey("ab"), nullptr); }, "",
                     "{a:1 b:2}"},
        KeyErrorCase{"RemoveWithEmptyKey", [](PeloDictionary& d, PeloObject*) { d.RemoveObjectForKey(""); },
                     "DICTIONARY::RemoveObjectForKey Error: Invalid key.\r", "{a:1 b:2}"},
        KeyErrorCase{"RemoveWithAbsentKey", [](PeloDictionary& d, PeloObject*) { d.RemoveObjectForKey("c"); }, "",
                     "{a:1 b:2}"},
        KeyErrorCase{"RemoveFiledKey", [](PeloDictionary& d, PeloObject*) { d.RemoveObjectForKey("a"); }, "",
                     "{b:2}"},
        KeyErrorCase{"SetWithEmptyKey", [](PeloDictionary& d, PeloObject* n) { d.SetObjectForKey("", n, false); },
                     "DICTIONARY::RemoveObjectForKey Error: Invalid key.\r"
                     "DICTIONARY::SetObjectForKey Error: Invalid key or object.\r",
                     "{a:1 b:2}"},
        KeyErrorCase{"SetWithoutObjectRemovesTheOldEntry",
                     [](PeloDictionary& d, PeloObject*) { d.SetObjectForKey("a", nullptr, true); },
                     "DICTIONARY::SetObjectForKey Error: Invalid key or object.\r", "{b:2}"},
        KeyErrorCase{"KeyForNoObject",
                     [](PeloDictionary& d, PeloObject*) { EXPECT_FALSE(d.GetKeyForObject(nullptr)); },
                     "DICTIONARY::GetKeyForObject Error: Invalid object.\r", "{a:1 b:2}"},
        KeyErrorCase{"KeyForAnObjectNotFiled",
                     [](PeloDictionary& d, PeloObject* n) { EXPECT_FALSE(d.GetKeyForObject(n)); }, "", "{a:1 b:2}"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(DictionaryTest, KeyForObjectIsTheFirstInKeyOrderThatComparesEqual) {
  // In key order the values are 1, 5.2, 5.5 and 5. The exact match sits under z, the last key, and
  // m was filed first, so neither the closest value nor the filing order decides.
  ObjectRef dictionary = DictionaryOf({{"m", 5.5f}, {"z", 5}, {"c", 5.2f}, {"a", 1}});
  ObjectRef wanted = NewNumber(5);
  // Numbers less than 1 apart compare equal: c comes first of m, z and c.
  EXPECT_EQ(AsDictionary(dictionary).GetKeyForObject(wanted.get()), "c");
  // A text reading 5 is of another class than the numbers, so it compares equal to none of them
  // and the result has no value.
  ObjectRef other = NewText("5");
  EXPECT_EQ(AsDictionary(dictionary).GetKeyForObject(other.get()), std::nullopt);
}

TEST_F(DictionaryTest, IndexWalkFollowsKeyOrder) {
  ObjectRef dictionary = DictionaryOf({{"d", 4}, {"b", 2}, {"a", 1}, {"c", 3}});
  PeloDictionary& d = AsDictionary(dictionary);
  std::string walked;
  // Indexes start at 1 and include the count. The values equal the rank of their keys, so walking
  // in key order spells 1234, while filing order would give 4213.
  for (int32_t index = 1; index <= d.GetObjectCount(); ++index) walked += Describe(d.GetObjectAtIndex(index));
  EXPECT_EQ(walked, "1234");
}

TEST_F(DictionaryTest, IndexOutsideTheEntriesReportsAndGivesNull) {
  ObjectRef dictionary = DictionaryOf({{"a", 1}, {"b", 2}});
  ReportErrors();
  // With two entries the valid indexes are 1 and 2, so 0 and 3 are the nearest misses. The
  // extremes catch arithmetic done before the range check: subtracting 1 from INT32_MIN overflows
  // a signed integer. The loop expects one report per bad index.
  for (int32_t index : {0, 3, -1, INT32_MIN, INT32_MAX}) EXPECT_EQ(AsDictionary(dictionary).GetObjectAtIndex(index), nullptr);
  std::string expected;
  for (int i = 0; i < 5; ++i) expected += "DICTIONARY::GetObjectAtIndex Error: Invalid index.\r";
  EXPECT_EQ(Messages(), expected);
}

// Every method announces itself under its own name, and says whether it changed the
// dictionary: only a change writes the "Out: " state.
struct TraceCase {
  const char* label;
  std::function<void(PeloDictionary&, PeloObject*)> call;
  std::string methods;
  // Tells whether level 4 writes an Out state, which depends on the method and not on the outcome:
  // RemoveObjectForKey is marked true though its key x is absent.
  bool changes;
};

class DictionaryTraceTest : public DictionaryTest, public testing::WithParamInterface<TraceCase> {};

// The call runs twice on the same dictionary, at level 3 for the names and at level 4 for the
// states. The second run meets whatever the first left behind, for example an already empty
// dictionary after ClearObjects, so a case must expect the same trace flag there too.
TEST_P(DictionaryTraceTest, WritesTheMethodNamesAndTheChangeFlag) {
  ObjectRef dictionary = DictionaryOf({{"a", 1}});
  ObjectRef other = DictionaryOf({{"b", 2}});
  context.messageReportLevel = 3;
  GetParam().call(AsDictionary(dictionary), other.get());
  EXPECT_EQ(Messages(), GetParam().methods);
  context.messages.Clear();
  context.messageReportLevel = 4;
  GetParam().call(AsDictionary(dictionary), other.get());
  EXPECT_EQ(Messages().find("Out: ") != std::string::npos, GetParam().changes) << Messages();
}

// SetObjectForKey lists the removal as a second name since it goes through RemoveObjectForKey even
// to file a new key. The untraced methods expect an empty string. LoadFromMarkup is marked as no
// change although it replaces the entries, because it writes no trace that could hold an Out
// state.
INSTANTIATE_TEST_SUITE_P(
    Methods, DictionaryTraceTest,
    testing::Values(
        TraceCase{"DoesKeyExist", [](PeloDictionary& d, PeloObject*) { d.DoesKeyExist("a"); },
                  "DICTIONARY::DoesKeyExist\r", false},
        TraceCase{"GetObjectCount", [](PeloDictionary& d, PeloObject*) { d.GetObjectCount(); },
                  "DICTIONARY::GetObjectCount\r", false},
        TraceCase{"GetObjectAtIndex", [](PeloDictionary& d, PeloObject*) { d.GetObjectAtIndex(1); },
                  "DICTIONARY::GetObjectAtIndex\r", false},
        TraceCase{"GetKeyForObject", [](PeloDictionary& d, PeloObject* o) { d.GetKeyForObject(o); },
                  "DICTIONARY::GetKeyForObject\r", false},
        TraceCase{"GetObjectForKey", [](PeloDictionary& d, PeloObject*) { d.GetObjectForKey("a"); },
                  "DICTIONARY::GetObjectForKey\r", false},
        TraceCase{"RemoveObjectForKey", [](PeloDictionary& d, PeloObject*) { d.RemoveObjectForKey("x"); },
                  "DICTIONARY::RemoveObjectForKey\r", true},
        TraceCase{"SetObjectForKey", [](PeloDictionary& d, PeloObject* o) { d.SetObjectForKey("a", o, true); },
                  "DICTIONARY::SetObjectForKey\rDICTIONARY::RemoveObjectForKey\r", true},
        TraceCase{"ClearObjects", [](PeloDictionary& d, PeloObject*) { d.ClearObjects(); },
                  "DICTIONARY::ClearObjects\r", true},
        TraceCase{"SetFromObject", [](PeloDictionary& d, PeloObject* o) { d.SetFromObject(o); },
                  "DICTIONARY::SetFromObject\r", true},
        TraceCase{"GetStorage", [](PeloDictionary& d, PeloObject*) { d.GetStorage(); }, "DICTIONARY::GetStorage\r",
                  false},
        TraceCase{"KeysAsListIsUntraced", [](PeloDictionary& d, PeloObject*) { d.GetKeysAsList(); }, "", false},
        TraceCase{"ObjectsAsListIsUntraced", [](PeloDictionary& d, PeloObject*) { d.GetObjectsAsList(true); }, "",
                  false},
        TraceCase{"MarkupLoadIsUntraced", [](PeloDictionary& d, PeloObject*) { d.LoadFromMarkup("<r><a>1</a></r>"); },
                  "", false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(DictionaryTest, SetFromStringTracesEachEntryAsSetObjectForKey) {
  ObjectRef dictionary = NewDictionary();
  // The text is made before the level is raised, so the other dictionary's calls do not show in
  // the expected trace. One entry gives one filing followed by its removal, even though the
  // dictionary starts empty.
  const std::string text = DictionaryOf({{"a", 1}})->GetStorageText();
  context.messageReportLevel = 3;
  AsDictionary(dictionary).SetFromString(text);
  EXPECT_EQ(Messages(), "DICTIONARY::SetFromString\rDICTIONARY::SetObjectForKey\rDICTIONARY::RemoveObjectForKey\r");
}

// Compare

struct CompareCase {
  const char* label;
  std::vector<std::pair<std::string, float>> mine;
  std::vector<std::pair<std::string, float>> theirs;
  // Just the direction is fixed, since Compare may return a larger number, such as a difference in
  // counts. The test also swaps the two sides and expects the negated sign.
  int sign;  // of this.Compare(other)
};

class DictionaryCompareTest : public DictionaryTest, public testing::WithParamInterface<CompareCase> {
 protected:
  // Does the work of DictionaryOf for a case table, whose keys are std::string and whose entries
  // are not an initializer list.
  ObjectRef Make(const std::vector<std::pair<std::string, float>>& entries) {
    ObjectRef dictionary = NewDictionary();
    for (const auto& [key, value] : entries) AsDictionary(dictionary).SetObjectForKey(key, NewNumber(value).get(), false);
    return dictionary;
  }
};

// Reduces a result to -1, 0 or 1. Comparing twice avoids a subtraction or negation that could
// overflow: for 2 it is 1 - 0, for -7 it is 0 - 1.
int Sign(int32_t value) { return (value > 0) - (value < 0); }

TEST_P(DictionaryCompareTest, OrdersByCountThenKeysThenObjects) {
  ObjectRef mine = Make(GetParam().mine);
  ObjectRef theirs = Make(GetParam().theirs);
  EXPECT_EQ(Sign(mine->Compare(theirs.get())), GetParam().sign);
  EXPECT_EQ(Sign(theirs->Compare(mine.get())), -GetParam().sign);
}

// Counts decide first: one entry z:9 sorts before two entries although z is after a. With equal
// counts and keys, the first unequal pair of objects settles it: a:5 against a:1 gives 1, whatever
// b says. Values 1.5 and 1 count as equal, being less than 1 apart.
INSTANTIATE_TEST_SUITE_P(
    Cases, DictionaryCompareTest,
    testing::Values(CompareCase{"BothEmpty", {}, {}, 0},
                    CompareCase{"SameKeysEqualObjects", {{"a", 1}, {"b", 2}}, {{"b", 2}, {"a", 1}}, 0},
                    CompareCase{"NumbersLessThanOneApartAreEqual", {{"a", 1.5f}}, {{"a", 1}}, 0},
                    CompareCase{"FewerEntriesFirst", {{"z", 9}}, {{"a", 1}, {"b", 1}}, -1},
                    CompareCase{"KeysBeforeObjects", {{"a", 9}, {"c", 9}}, {{"a", 1}, {"b", 1}}, 1},
                    CompareCase{"KeysAsUnsignedBytes", {{"\xE9", 1}}, {{"z", 1}}, 1},
                    CompareCase{"ObjectsWhenKeysAgree", {{"a", 1}, {"b", 2}}, {{"a", 1}, {"b", 5}}, -1},
                    CompareCase{"FirstDifferenceDecides", {{"a", 5}, {"b", 1}}, {{"a", 1}, {"b", 5}}, 1}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(DictionaryTest, CompareByCountGivesTheDifference) {
  ObjectRef three = DictionaryOf({{"a", 1}, {"b", 1}, {"c", 1}});
  ObjectRef one = DictionaryOf({{"x", 1}});
  // Three entries against one give 3 - 1 = 2, so callers see the distance and not just a sign.
  EXPECT_EQ(three->Compare(one.get()), 2);
}

TEST_F(DictionaryTest, CompareAgainstAnotherClassIsNeverEqual) {
  ObjectRef empty = NewDictionary();
  ObjectRef list(new PeloList(&context));
  // An empty dictionary and an empty list both have no entries, so equality by count alone would
  // be wrong here. The direction of the result is left open.
  EXPECT_NE(empty->Compare(list.get()), 0);
  EXPECT_NE(empty->Compare(nullptr), 0);
}

// Copies

TEST_F(DictionaryTest, CloneIsDeep) {
  ObjectRef inner = DictionaryOf({{"n", 1}});
  ObjectRef dictionary = DictionaryOf({{"a", 2}});
  AsDictionary(dictionary).SetObjectForKey("inner", inner.get(), false);
  ObjectRef clone = dictionary->Clone();
  EXPECT_EQ(clone->ReferenceCount(), 1);
  EXPECT_EQ(clone->Compare(dictionary.get()), 0);
  PeloObject* clonedInner = AsDictionary(clone).GetObjectForKey("inner");
  EXPECT_NE(clonedInner, inner.get());
  // The inner dictionary changes after the clone was made. The original shares it and shows the
  // added entry, while the clone has its own inner dictionary and must stay as it was.
  AsDictionary(inner).SetObjectForKey("added", NewNumber(3).get(), false);
  EXPECT_EQ(Describe(clone), "{a:2 inner:{n:1}}");
  EXPECT_EQ(Describe(dictionary), "{a:2 inner:{added:3 n:1}}");
}

TEST_F(DictionaryTest, SetFromObjectCopiesADictionaryAndIgnoresOtherClasses) {
  ObjectRef dictionary = DictionaryOf({{"old", 1}});
  ObjectRef source = DictionaryOf({{"b", 2}, {"a", 1}});
  AsDictionary(dictionary).SetFromObject(source.get());
  EXPECT_EQ(Describe(dictionary), "{a:1 b:2}");
  // Equal contents with different pointers show that the entries were cloned from the source and
  // not shared with it.
  EXPECT_NE(AsDictionary(dictionary).GetObjectForKey("a"), AsDictionary(source).GetObjectForKey("a"));

  ObjectRef list(new PeloList(&context));
  ReportErrors();
  // A list, null and the dictionary itself are all passed over without a report. Setting from
  // itself needs care: clearing the entries before reading the source would leave the dictionary
  // empty.
  AsDictionary(dictionary).SetFromObject(list.get());
  AsDictionary(dictionary).SetFromObject(nullptr);
  AsDictionary(dictionary).SetFromObject(dictionary.get());
  EXPECT_EQ(Describe(dictionary), "{a:1 b:2}");
  EXPECT_EQ(Messages(), "");
}

TEST_F(DictionaryTest, SetFromADictionaryThatHoldsItKeepsItsValue) {
  ObjectRef dictionary = DictionaryOf({{"a", 1}});
  ObjectRef outer = NewDictionary();
  AsDictionary(outer).SetObjectForKey("d", dictionary.get(), false);
  // The source holds the very dictionary being set. Its contents must be cloned before the old
  // entries go, otherwise the clone under d would be taken from an emptied dictionary and read
  // {d:{}}.
  AsDictionary(dictionary).SetFromObject(outer.get());
  EXPECT_EQ(Describe(dictionary), "{d:{a:1}}");
}

TEST_F(DictionaryTest, GetStorageCountsFourPerEntryPlusKeysAndObjects) {
  ObjectRef dictionary = DictionaryOf({{"ab", 1}, {"c", 2}});
  // Two entries cost 4 each, the keys ab and c add 2 and 1 bytes, and the numbers add 4 each: 8 +
  // 2 + 4 + 1 + 4 = 19. The outer dictionary then counts 4 for its entry, 5 for the key inner and
  // those 19, which makes 28.
  EXPECT_EQ(dictionary->GetStorage(), 4 * 2 + 2 + 4 + 1 + 4);
  ObjectRef outer = NewDictionary();
  AsDictionary(outer).SetObjectForKey("inner", dictionary.get(), false);
  EXPECT_EQ(outer->GetStorage(), 4 + 5 + 19);
  EXPECT_EQ(NewDictionary()->GetStorage(), 0);
}

// Cycles

TEST_F(DictionaryTest, SharedFilingThatWouldMakeACycleIsRefused) {
  ObjectRef dictionary = DictionaryOf({{"a", 1}});
  ObjectRef list(new PeloList(&context));
  static_cast<PeloList&>(*list).Append(dictionary);
  ObjectRef outer = NewDictionary();
  AsDictionary(outer).SetObjectForKey("list", list.get(), false);
  ReportErrors();

  // The three refusals cover growing distance: the dictionary itself, a list that holds it, and an
  // outer dictionary that holds that list. With counted references such a loop would keep its own
  // members alive. The keys are new, so the removal that precedes a filing takes nothing away and
  // {a:1} remains.
  AsDictionary(dictionary).SetObjectForKey("self", dictionary.get(), false);
  AsDictionary(dictionary).SetObjectForKey("list", list.get(), false);
  AsDictionary(dictionary).SetObjectForKey("outer", outer.get(), false);
  EXPECT_EQ(Describe(dictionary), "{a:1}");
  std::string refused = "DICTIONARY::SetObjectForKey Error: Invalid key or object.\r";
  EXPECT_EQ(Messages(), refused + refused + refused);
  // HoldsObject looks through nested containers: outer reaches the dictionary by way of the list.
  // The opposite direction is false because the refused filings left nothing behind.
  EXPECT_TRUE(outer->HoldsObject(dictionary.get()));
  EXPECT_FALSE(dictionary->HoldsObject(outer.get()));

  // A copy is a new object: the clone of the dictionary itself may be filed in it.
  context.messages.Clear();
  // The clone is taken from {a:1}, before self is filed, so it holds no self entry of its own. It
  // is a different object, which is why HoldsObject still answers false for the dictionary.
  AsDictionary(dictionary).SetObjectForKey("self", dictionary.get(), true);
  EXPECT_EQ(Messages(), "");
  EXPECT_EQ(Describe(dictionary), "{a:1 self:{a:1}}");
  EXPECT_FALSE(dictionary->HoldsObject(dictionary.get()));
}

// Lists

TEST_F(DictionaryTest, KeysAndObjectsAsListsFollowKeyOrder) {
  ObjectRef dictionary = DictionaryOf({{"b", 2}, {"a", 1}});
  ObjectRef text = NewText("t");
  AsDictionary(dictionary).SetObjectForKey("c", text.get(), false);

  ObjectRef keys = AsDictionary(dictionary).GetKeysAsList();
  EXPECT_EQ(Describe(keys), "['a' 'b' 'c']");
  EXPECT_EQ(keys->ReferenceCount(), 1);

  ObjectRef shared = AsDictionary(dictionary).GetObjectsAsList(false);
  ObjectRef copies = AsDictionary(dictionary).GetObjectsAsList(true);
  EXPECT_EQ(Describe(shared), "[1 2 't']");
  EXPECT_EQ(Describe(copies), "[1 2 't']");
  // Index 2 of Items() is the third entry, c, as this index starts at 0, unlike GetObjectAtIndex.
  // The shared list must hold the test's own text and the copied list a different one.
  EXPECT_EQ(As<PeloList>(shared.get())->Items()[2].Object(), text.get());
  EXPECT_NE(As<PeloList>(copies.get())->Items()[2].Object(), text.get());
  EXPECT_EQ(Describe(AsDictionary(NewDictionary()).GetKeysAsList()), "[]");
}

// Storage text

TEST_F(DictionaryTest, StorageTextWritesOneItemPerEntryInKeyOrder) {
  ObjectRef dictionary = NewDictionary();
  EXPECT_EQ(dictionary->GetStorageText(), "<Dictionary>\r</Dictionary>");
  ObjectRef text = NewText("t");
  // Filed in the order b, a and expected as a, b. The text ends its lines with a carriage return
  // alone and writes numbers with six decimals, so 2 becomes 2.000000. An embedded object's own
  // storage text appears unchanged when it holds nothing to escape, as here.
  AsDictionary(dictionary).SetObjectForKey("b", NewNumber(2).get(), false);
  AsDictionary(dictionary).SetObjectForKey("a", text.get(), false);
  EXPECT_EQ(dictionary->GetStorageText(),
            "<Dictionary>\r"
            "<Item><Key>a</Key><Object>" + text->GetStorageText() + "</Object></Item>\r"
            "<Item><Key>b</Key><Object><Number><Value>2.000000</Value></Number></Object></Item>\r"
            "</Dictionary>");
}

TEST_F(DictionaryTest, StorageTextEscapesKeysAndEmbedsObjects) {
  ObjectRef dictionary = NewDictionary();
  // The ampersand in this key shows that keys are escaped once per level: once in the inner
  // dictionary's own text and again when that text is embedded in the outer one. The inner tags
  // stay plain tags, and the outer key is escaped a single time.
  ObjectRef inner = DictionaryOf({{"x&y", 1}});
  AsDictionary(dictionary).SetObjectForKey("<a>", inner.get(), false);
  EXPECT_EQ(dictionary->GetStorageText(),
            "<Dictionary>\r<Item><Key>&lt;a&gt;</Key><Object><Dictionary>\r"
            "<Item><Key>x&amp;amp;y</Key><Object><Number><Value>1.000000</Value></Number></Object></Item>\r"
            "</Dictionary></Object></Item>\r</Dictionary>");
}

// Reads a dictionary's storage text back, directly or from inside a list holding it.
ObjectRef ReadBack(const ObjectRef& object, ObjectContext& context) {
  return CreateObjectFromString(object->GetStorageText(), &context);
}

TEST_F(DictionaryTest, StorageTextRoundTripsNestedObjects) {
  ObjectRef dictionary = DictionaryOf({{"n", 2.5f}});
  ObjectRef inner = DictionaryOf({{"x", 1}});
  ObjectRef list(new PeloList(&context));
  static_cast<PeloList&>(*list).Append(NewText("in list"));
  AsDictionary(dictionary).SetObjectForKey("inner", inner.get(), false);
  AsDictionary(dictionary).SetObjectForKey("list", list.get(), false);
  AsDictionary(dictionary).SetObjectForKey("text", NewText("a<b>&c\r\n").get(), false);
  ObjectRef copy = ReadBack(dictionary, context);
  ASSERT_TRUE(copy);
  EXPECT_EQ(Describe(copy), "{inner:{x:1} list:['in list'] n:2.5 text:'a<b>&c\r\n'}");
  EXPECT_EQ(copy->Compare(dictionary.get()), 0);
  // Stricter than the Compare above it, which lets numbers less than 1 apart pass as equal. The
  // text value keeps its line feed through the round trip, unlike line feeds in keys.
  EXPECT_EQ(copy->GetStorageText(), dictionary->GetStorageText());
}

// What a key holding markup characters reads back as, at the top level and nested: the
// parser's line-end rule turns a line feed into a carriage return where no carriage return
// came before it in the element, and drops it where one did.
struct KeyRoundTripCase {
  const char* label;
  std::string key;
  std::string topLevel;
  std::string nested;  // the dictionary inside a list, and inside a dictionary
};

class DictionaryKeyRoundTripTest : public DictionaryTest, public testing::WithParamInterface<KeyRoundTripCase> {};

TEST_P(DictionaryKeyRoundTripTest, ReadsBackTheKey) {
  const KeyRoundTripCase& c = GetParam();
  ObjectRef dictionary = NewDictionary();
  AsDictionary(dictionary).SetObjectForKey(c.key, NewNumber(1).get(), false);

  ObjectRef top = ReadBack(dictionary, context);
  ASSERT_TRUE(top);
  // Must stop the test on failure, because the next line reads entry 0 and needs it to exist.
  ASSERT_EQ(AsDictionary(top).Entries().size(), 1u);
  EXPECT_EQ(AsDictionary(top).Entries()[0].key, c.topLevel);

  ObjectRef list(new PeloList(&context));
  static_cast<PeloList&>(*list).Append(dictionary);
  ObjectRef listCopy = ReadBack(list, context);
  ASSERT_TRUE(listCopy);
  ASSERT_EQ(As<PeloList>(listCopy.get())->Items().size(), 1u);
  const PeloDictionary* inList = As<PeloDictionary>(As<PeloList>(listCopy.get())->Items()[0].Object());
  ASSERT_TRUE(inList);
  ASSERT_EQ(inList->Entries().size(), 1u);
  EXPECT_EQ(inList->Entries()[0].key, c.nested);

  ObjectRef outer = NewDictionary();
  AsDictionary(outer).SetObjectForKey("d", dictionary.get(), false);
  ObjectRef outerCopy = ReadBack(outer, context);
  ASSERT_TRUE(outerCopy);
  const PeloDictionary* inDictionary = As<PeloDictionary>(AsDictionary(outerCopy).GetObjectForKey("d"));
  ASSERT_TRUE(inDictionary);
  ASSERT_EQ(inDictionary->Entries().size(), 1u);
  EXPECT_EQ(inDictionary->Entries()[0].key, c.nested);
}

// Top level, the line feed in LineFeed becomes a carriage return. Nested, the embedded dictionary
// text already has a carriage return after its opening tag, so the same line feed is dropped and
// ab remains. LineFeeds shows that the rule looks at the text as written: the second line feed is
// converted too, although the first has just turned into a carriage return. The earlier carriage
// return need not be adjacent, as LineFeedAfterCarriageReturn shows.
INSTANTIATE_TEST_SUITE_P(
    Keys, DictionaryKeyRoundTripTest,
    testing::Values(KeyRoundTripCase{"Plain", "name", "name", "name"},
                    KeyRoundTripCase{"LessThan", "a<b", "a<b", "a<b"},
                    KeyRoundTripCase{"GreaterThan", "a>b", "a>b", "a>b"},
                    KeyRoundTripCase{"Ampersand", "a&b", "a&b", "a&b"},
                    KeyRoundTripCase{"EntityLookalike", "&lt;", "&lt;", "&lt;"},
                    KeyRoundTripCase{"ClosingTag", "</Key></Item>", "</Key></Item>", "</Key></Item>"},
                    KeyRoundTripCase{"CarriageReturn", "a\rb", "a\rb", "a\rb"},
                    KeyRoundTripCase{"LineFeed", "a\nb", "a\rb", "ab"},
                    KeyRoundTripCase{"LineFeeds", "\na\n", "\ra\r", "a"},
                    KeyRoundTripCase{"CarriageReturnLineFeed", "a\r\nb", "a\rb", "a\rb"},
                    KeyRoundTripCase{"LineFeedAfterCarriageReturn", "\ra\nb", "\rab", "\rab"},
                    KeyRoundTripCase{"HighBytes", "\xE9\xFF", "\xE9\xFF", "\xE9\xFF"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(DictionaryTest, KeysThatALineFeedSetApartMayMeetAgainOnReading) {
  ObjectRef dictionary = NewDictionary();
  // A line feed is byte 10 and a carriage return byte 13, so these are two separate keys, and the
  // one filed second here is written first.
  AsDictionary(dictionary).SetObjectForKey("a\rb", NewNumber(1).get(), false);
  AsDictionary(dictionary).SetObjectForKey("a\nb", NewNumber(2).get(), false);
  ObjectRef copy = ReadBack(dictionary, context);
  // Written in key order ("a\nb" first), read as one key: the later entry wins.
  EXPECT_EQ(Describe(copy), "{a\rb:1}");
}

struct ReadCase {
  const char* label;
  std::string text;
  std::string expected;
  std::string messages;
};

class DictionaryReadTest : public DictionaryTest, public testing::WithParamInterface<ReadCase> {};

// Joins the parts without escaping, so a case can put broken or unknown markup into an item. From
// here on the plain name Item means this function in the unnamed namespace and hides the class
// used by DescribeItem and Describe, so code that needs the class has to stay above.
std::string Item(std::string_view key, std::string_view object) {
  return "<Item><Key>" + std::string(key) + "</Key><Object>" + std::string(object) + "</Object></Item>\r";
}
const std::string kOne = "<Number><Value>1</Value></Number>";
const std::string kTwo = "<Number><Value>2</Value></Number>";

// The entry old:9 is there beforehand and is absent from every expected result. SetFromString
// therefore drops the previous entries even when the text is empty, malformed or of another class.
TEST_P(DictionaryReadTest, FilesTheItemsOfTheStorageText) {
  ObjectRef dictionary = DictionaryOf({{"old", 9}});
  ReportErrors();
  AsDictionary(dictionary).SetFromString(GetParam().text);
  EXPECT_EQ(Describe(dictionary), GetParam().expected);
  EXPECT_EQ(Messages(), GetParam().messages);
}

const std::string kSetError = "DICTIONARY::SetObjectForKey Error: Invalid key or object.\r";

// Items are filed in text order by the rules of SetObjectForKey. In UnknownObjectRemovesTheKey the
// third item yields no object, so a is removed again and one error is reported. An item that lacks
// its object element altogether is skipped in silence. The s suffix in KeyEndsAtAZeroByte carries
// the zero byte into the text, and the key is cut there to ab.
INSTANTIATE_TEST_SUITE_P(
    Texts, DictionaryReadTest,
    testing::Values(
        ReadCase{"Sorted", "<Dictionary>\r" + Item("b", kTwo) + Item("a", kOne) + "</Dictionary>", "{a:1 b:2}", ""},
        ReadCase{"LaterItemOfAKeyWins", "<Dictionary>" + Item("a", kOne) + Item("a", kTwo) + "</Dictionary>", "{a:2}",
                 ""},
        ReadCase{"UnknownObjectRemovesTheKey",
                 "<Dictionary>" + Item("a", kOne) + Item("b", kTwo) + Item("a", "<Nothing></Nothing>") + "</Dictionary>",
                 "{b:2}", kSetError},
        ReadCase{"KeyFiledAgainAfterRemoval",
                 "<Dictionary>" + Item("a", "x") + Item("a", kTwo) + "</Dictionary>", "{a:2}", kSetError},
        ReadCase{"EmptyKey", "<Dictionary>" + Item("", kOne) + "</Dictionary>", "{}",
                 "DICTIONARY::RemoveObjectForKey Error: Invalid key.\r" + kSetError},
        ReadCase{"KeyEndsAtAZeroByte", "<Dictionary>" + Item("ab\0c"s, kOne) + "</Dictionary>", "{ab:1}", ""},
        ReadCase{"ItemWithoutObject", "<Dictionary><Item><Key>a</Key></Item><Other/></Dictionary>", "{}", ""},
        ReadCase{"OtherClass", "<List>\r<Object>" + kOne + "</Object>\r</List>", "{}", ""},
        ReadCase{"Malformed", "<Dictionary>" + Item("a", kOne), "{}", ""},
        ReadCase{"Empty", "", "{}", ""}),
    [](const auto& info) { return std::string(info.param.label); });

// Markup load

TEST_F(DictionaryTest, MarkupLoadBuildsNestedDictionariesAndTexts) {
  ObjectRef dictionary = DictionaryOf({{"old", 1}});
  // Children of the root become entries named after their tags. An element with child elements
  // becomes a dictionary and one without becomes a text, so the empty note gives an empty text.
  // Line breaks and indentation between elements leave no trace, and the escaped ampersand is
  // decoded.
  AsDictionary(dictionary).LoadFromMarkup(
      "<?xml version=\"1.0\"?>\n<person>\n  <name>Ann</name>\n  <address>\n    <street>Main &amp; 1st</street>\n"
      "    <city>Springfield</city>\n  </address>\n  <note/>\n</person>\n");
  EXPECT_EQ(Describe(dictionary), "{address:{city:'Springfield' street:'Main & 1st'} name:'Ann' note:''}");
  ASSERT_TRUE(AsDictionary(dictionary).GetObjectForKey("address"));
  // A count of 1 means the entry is the sole holder, so the loader kept no reference to the nested
  // dictionary it built.
  EXPECT_EQ(AsDictionary(dictionary).GetObjectForKey("address")->ReferenceCount(), 1);
}

TEST_F(DictionaryTest, MarkupLoadKeepsEqualKeysAndFindsOne) {
  ObjectRef dictionary = NewDictionary();
  // Unlike SetObjectForKey, a markup load does not replace an earlier entry with the same key.
  // Entries are sorted by key, and equal keys stay in document order: the text 2 before {x:4}, and
  // 1 before 3.
  AsDictionary(dictionary).LoadFromMarkup("<r><b>1</b><a>2</a><b>3</b><a><x>4</x></a></r>");
  EXPECT_EQ(Describe(dictionary), "{a:'2' a:{x:'4'} b:'1' b:'3'}");
  EXPECT_TRUE(AsDictionary(dictionary).GetObjectForKey("b"));
  // Removal takes out a single entry, so four become three and one b is left. Which of the two
  // goes is not fixed here.
  AsDictionary(dictionary).RemoveObjectForKey("b");
  EXPECT_EQ(AsDictionary(dictionary).GetObjectCount(), 3);
  EXPECT_TRUE(AsDictionary(dictionary).DoesKeyExist("b"));
}

struct MarkupCase {
  const char* label;
  std::string markup;
  std::string expected;
};

class DictionaryMarkupTest : public DictionaryTest, public testing::WithParamInterface<MarkupCase> {};

TEST_P(DictionaryMarkupTest, ReplacesTheEntries) {
  ObjectRef dictionary = DictionaryOf({{"old", 1}});
  AsDictionary(dictionary).LoadFromMarkup(GetParam().markup);
  EXPECT_EQ(Describe(dictionary), GetParam().expected);
}

// A document that is empty, malformed or without child elements still clears the old entry. Once
// an element has a child element, the loose text around it is dropped, so x and y vanish in
// MixedContentKeepsOnlyElements. The names Dictionary and Item have no special meaning to this
// loader: the root's name is ignored and Item is a key like others.
INSTANTIATE_TEST_SUITE_P(
    Documents, DictionaryMarkupTest,
    testing::Values(MarkupCase{"Empty", "", "{}"}, MarkupCase{"Malformed", "<r><a>1</r>", "{}"},
                    MarkupCase{"NoChildren", "<r>text</r>", "{}"},
                    MarkupCase{"EmptyNamesSkipped", "<r><>x</><a>1</a></r>", "{a:'1'}"},
                    MarkupCase{"MixedContentKeepsOnlyElements", "<r><a>x<b>1</b>y</a></r>", "{a:{b:'1'}}"},
                    MarkupCase{"DeepNesting", "<r><a><b><c><d>deep</d></c></b></a></r>", "{a:{b:{c:{d:'deep'}}}}"},
                    MarkupCase{"RootNameUnused", "<Dictionary><Item>v</Item></Dictionary>", "{Item:'v'}"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(DictionaryTest, MarkupLoadFromATextItHolds) {
  ObjectRef dictionary = NewDictionary();
  AsDictionary(dictionary).SetObjectForKey("src", NewText("<r><a>1</a></r>").get(), false);
  const PeloText* source = As<PeloText>(AsDictionary(dictionary).GetObjectForKey("src"));
  // The markup is a view of bytes owned by an entry that this very call replaces. The load has to
  // be done with those bytes, or keep them alive, before it releases the old entries.
  AsDictionary(dictionary).LoadFromMarkup(source->Bytes());
  EXPECT_EQ(Describe(dictionary), "{a:'1'}");
}

// Large dictionaries: bulk loads and the index walk stay correct over many entries.
TEST_F(DictionaryTest, ManyEntriesStaySortedThroughEveryPath) {
  ObjectRef dictionary = NewDictionary();
  std::string markup = "<r>";
  for (int i = 999; i >= 0; --i) {
    char key[16];
    // 7 and 1000 share no factor, so i * 7 modulo 1000 hits each number from 0 to 999 once, in
    // scattered order: 999 gives k993, 998 gives k986. Padding to three digits makes byte order
    // agree with number order.
    std::snprintf(key, sizeof key, "k%03d", (i * 7) % 1000);
    AsDictionary(dictionary).SetObjectForKey(key, NewNumber(static_cast<float>(i)).get(), false);
    markup += "<"s + key + ">x</" + key + ">";
  }
  markup += "</r>";
  ObjectRef copy = ReadBack(dictionary, context);
  ObjectRef loaded = NewDictionary();
  AsDictionary(loaded).LoadFromMarkup(markup);
  for (const ObjectRef* each : {&dictionary, &copy, &loaded}) {
    const KeyedEntries& entries = AsDictionary(*each).Entries();
    ASSERT_EQ(entries.size(), 1000u);
    // Strictly less also rules out duplicates. That matters for the dictionary loaded from markup,
    // where equal keys would be kept side by side.
    for (size_t i = 1; i < entries.size(); ++i) ASSERT_LT(entries[i - 1].key, entries[i].key);
  }
  EXPECT_EQ(copy->Compare(dictionary.get()), 0);
}

}  // namespace
}  // namespace pelo

namespace pelo {
namespace {

// The blocked entries against a plain sorted array: random filings, removals, lookups by
// key and by index, over enough entries to split, merge and drop many blocks. The keys
// are short, of exactly eight bytes and a few more, of sixteen and seventeen (inside the
// entry and out of it), share long beginnings, and hold bytes above 127, which order
// after every other byte.
TEST(KeyedEntriesTest, AgreeWithASortedArrayOverRandomWork) {
  // The fixed seed repeats the same sequence on every run, so the step number printed by a failed
  // check leads back to the same situation.
  std::mt19937 random(7);
  KeyedEntries entries;
  std::vector<std::string> reference;
  // Numbers run from 0 to 2999, one to four digits, in six shapes, so at most 18000 keys exist and
  // many draws hit a key already filed. For 42 the second shape gives eightb42, eight bytes. The
  // next two pad with zeros after the eight-byte commonhe, to 16 bytes as commonhe00000042 and to
  // 17 with one more zero.
  auto keyOf = [&] {
    const std::string number = std::to_string(random() % 3000);
    switch (random() % 6) {
      case 0: return "k" + number;
      case 1: return std::string("eightbyt").substr(0, 8 - std::min<size_t>(8, number.size())) + number;
      case 2: return "commonhe" + std::string(8 - number.size(), '0') + number;
      case 3: return "commonhe" + std::string(9 - number.size(), '0') + number;
      case 4: return "a beginning that is shared " + number;
      default: return std::string("\x80\xff") + number;
    }
  };
  // The value is computed from the key, so a lookup can check that an item still belongs to its
  // key without a second array. Values stay below 100000, which a float holds exactly.
  auto valueOf = [](std::string_view key) { return static_cast<float>(std::hash<std::string_view>{}(key) % 100000); };
  // Up to step 40000 about one step in three wants to remove, later about three in four, so the
  // container first grows and then shrinks. A step changes something just when its wish fits:
  // removing a key that is present or filing one that is absent. The others still test the lookup.
  for (int step = 0; step < 60000; ++step) {
    // Mostly filing, then mostly removing.
    const bool removing = step > 40000 ? random() % 4 != 0 : random() % 3 == 0;
    std::string key = keyOf();
    // std::string compares its chars as unsigned bytes, so the plain vector has the same order the
    // entries must keep. Both lookups find the first key not less than the wanted one, and they
    // must agree on the end as well.
    auto at = std::lower_bound(reference.begin(), reference.end(), key);
    KeyedEntries::Place place = entries.LowerBound(key);
    ASSERT_EQ(entries.IsEnd(place), at == reference.end()) << step;
    if (at != reference.end()) {
      ASSERT_EQ(entries.At(place).key, *at) << step;
      ASSERT_EQ(entries.At(place).item.Number(), valueOf(*at)) << step;
    }
    bool present = at != reference.end() && *at == key;
    if (present && removing) {
      // The place comes from the lookup in this same step, and nothing has changed the entries
      // since. It serves as the position to erase here and as the insertion point below, where the
      // new key goes before the first larger one.
      entries.Erase(place);
      reference.erase(at);
    } else if (!present && !removing) {
      entries.Insert(place, key, ItemRef::Number(valueOf(key)));
      reference.insert(at, key);
    }
    ASSERT_EQ(entries.size(), reference.size());
    // An empty container has no index to draw, and taking the remainder by a size of 0 would be
    // undefined.
    if (!reference.empty()) {
      size_t index = random() % reference.size();
      ASSERT_EQ(entries[index].key, reference[index]) << step;
    }
  }
  size_t index = 0;
  // The walk from begin to end must give the same sequence as indexing did. The sizes were found
  // equal after the last step, and the count checked afterwards shows that the walk did not end
  // early.
  for (const KeyedItem entry : entries) ASSERT_EQ(entry.key, reference[index++]);
  EXPECT_EQ(index, reference.size());
  std::vector<KeyedObject> all = entries.TakeAll();
  EXPECT_EQ(all.size(), reference.size());
  EXPECT_TRUE(entries.empty());
  // Taking everything out must bring Bytes back to the figure of a newly made container, so
  // emptying leaves nothing extra counted.
  EXPECT_EQ(entries.Bytes(), KeyedEntries().Bytes());
}

}  // namespace
}  // namespace pelo
