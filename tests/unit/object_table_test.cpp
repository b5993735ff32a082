// The object table: ObjectIDs and their classes, get-or-create with its type checks,
// assignment, and the type-mismatch message.

#include "component/object_table.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

#include <memory>
#include <string>
#include <vector>

#include "collections/list.h"
#include "component/instance_globals.h"
#include "component_fixture.h"

namespace pelo::component_testing {
namespace {

// Every test gets a fresh context and an empty table. Probes made through Insert append their
// label to deaths when destroyed, so a test can tell both that an object was released and in what
// order.
class ObjectTableTest : public ::testing::Test {
 protected:
  ObjectTableTest() {
    // Objects are built with a raw pointer to this context, so it has to exist before the first
    // Insert or GetObject.
    globals.context = std::make_unique<ObjectContext>();
    // Level 1 is the lowest at which mismatches are reported; at 0 the tests that expect a message
    // would find an empty buffer.
    globals.context->messageReportLevel = 1;
  }

  ObjectContext& Context() { return *globals.context; }
  std::string Messages() const { return std::string(globals.context->messages.Text()); }

  // Goes straight to the table, past the class checks of GetObject and StoreObject, so a test can
  // put a rectangle under a list ID. The table holds the only reference, so the returned Probe
  // lasts until its record is released or replaced.
  Probe& Insert(ObjectID id, uint32_t typeCode, std::string label) {
    auto* probe = new Probe(globals.context.get(), typeCode, std::move(label), &deaths);
    globals.objects.Insert(id, ObjectRef(probe));
    return *probe;
  }

  std::vector<std::string> deaths;  // before the table, which logs into it when it goes
  // Fetched objects keep a pointer to their movie. Members are destroyed in reverse order, so both
  // movies outlive the objects in globals.
  TestMovie movie;
  TestMovie otherMovie;
  PeloGlobals globals;
};

// ---- ObjectIDs ----

TEST(ObjectIDTest, ValuesAboveTheVariableRangeAreObjectIDs) {
  EXPECT_FALSE(IsObjectID(0));
  EXPECT_FALSE(IsObjectID(7));
  // The last variable number and, on the next line, the first ObjectID: the limit lies exactly
  // between 0x0FFFFFFF and 0x10000000.
  EXPECT_FALSE(IsObjectID(0x0FFFFFFF));
  EXPECT_TRUE(IsObjectID(0x10000000));
  // From here on the values would be negative as signed 32-bit numbers, so a signed comparison
  // with the limit would turn them away.
  EXPECT_TRUE(IsObjectID(0x80000000));
  EXPECT_TRUE(IsObjectID(0xFFFFFFFF));
}

TEST(ObjectIDTest, TheTopByteNamesTheClass) {
  struct Case {
    ObjectID id;
    uint32_t typeCode;
    const char* name;
  };
  // Top bytes 0x10 to 0x1E have a class; 0x1F, 0x0F, 0x05, 0xFF and 0x00 give type code 0. The low
  // 24 bits play no part: 0x11ABCDEF is still an EQSample and 0x18FFFFFF still a List.
  const Case cases[] = {
      {0x10000000, FourCC("Wrct"), "Rectangle"}, {0x11ABCDEF, FourCC("Weqs"), "EQSample"},
      {0x12000001, FourCC("Wtrg"), "Target"},    {0x13000001, FourCC("Wvtr"), "Vector"},
      {0x14000001, FourCC("Wdrw"), "DrawingMode"}, {0x15000001, FourCC("Wdct"), "Dictionary"},
      {0x16000001, FourCC("Wpnt"), "Point"},     {0x17000001, FourCC("Wevt"), "Event"},
      {0x18FFFFFF, FourCC("Wlst"), "List"},      {0x19000001, FourCC("Wrgn"), "Region"},
      {0x1A000001, FourCC("Wmtx"), "Matrix"},    {0x1B000001, FourCC("Wdte"), "Date"},
      {0x1C000001, FourCC("Wurl"), "URL"},       {0x1D000001, FourCC("Wtxt"), "Text"},
      {0x1E000001, FourCC("Wtwn"), "Tween"},     {0x1F000001, 0, "invalid type"},
      {0x0F000001, 0, "invalid type"},           {0x05000001, 0, "invalid type"},
      {0xFF000001, 0, "invalid type"},           {0x00000018, 0, "invalid type"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TypeCodeOfID(c.id), c.typeCode) << std::hex << c.id;
    EXPECT_STREQ(ClassNameOfType(c.typeCode), c.name) << std::hex << c.id;
  }
  // Numbers have a type code but no ID range and no name of their own.
  EXPECT_STREQ(ClassNameOfType(FourCC("Wnum")), "invalid type");
}

// ---- the table ----

TEST_F(ObjectTableTest, InsertFindAndTakeKeepOneReferencePerRecord) {
  Probe& probe = Insert(0x10000002, FourCC("Wrct"), "r");
  EXPECT_EQ(globals.objects.Find(0x10000002), &probe);
  EXPECT_EQ(globals.objects.Find(0x10000001), nullptr);
  EXPECT_EQ(probe.ReferenceCount(), 1);

  // Take moves the table's own reference into the result and removes the record. The count
  // therefore stays at 1, and a second Take of the same ID comes back empty.
  ObjectRef taken = globals.objects.Take(0x10000002);
  EXPECT_EQ(taken.get(), &probe);
  EXPECT_EQ(probe.ReferenceCount(), 1);  // handed over, not released
  EXPECT_EQ(globals.objects.Size(), 0u);
  EXPECT_FALSE(globals.objects.Take(0x10000002));
  // This drops the last reference, and only now does the probe die and log its label.
  taken = nullptr;
  EXPECT_EQ(deaths, (std::vector<std::string>{"r"}));
}

TEST_F(ObjectTableTest, ReleaseAllGoesInAscendingObjectID) {
  // Inserted as c, a, b, so that insertion order cannot pass for ID order: 0x10000009 < 0x18000000
  // < 0x1D000001 must give a, b, c.
  Insert(0x1D000001, FourCC("Wtxt"), "c");
  Insert(0x10000009, FourCC("Wrct"), "a");
  Insert(0x18000000, FourCC("Wlst"), "b");
  globals.objects.ReleaseAll();
  EXPECT_EQ(deaths, (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(globals.objects.Size(), 0u);
}

// ---- get-or-create as a class ----

TEST_F(ObjectTableTest, TheSameListTwiceIsOneListWithOneReference) {
  PeloList* first = GetObject<PeloList>(globals, 0x18000001, &movie);
  ASSERT_NE(first, nullptr);
  // The first call created the list, this one finds it. GetObject returns a plain pointer and
  // leaves no reference behind, so the table's own stays the only one.
  PeloList* second = GetObject<PeloList>(globals, 0x18000001, &movie);
  EXPECT_EQ(first, second);
  EXPECT_EQ(first->ReferenceCount(), 1);
  EXPECT_EQ(globals.objects.Size(), 1u);
  EXPECT_EQ(first->Context(), globals.context.get());
  EXPECT_EQ(Messages(), "");
}

TEST_F(ObjectTableTest, AnotherClassOnAListIDIsNullWithoutMessage) {
  PeloList* list = GetObject<PeloList>(globals, 0x18000001, &movie);
  ASSERT_NE(list, nullptr);
  // Two separate comparisons are at work. The message depends on the stored object against the
  // ID's class, here List and List, hence silence; the result depends on the stored object against
  // the requested class, here List and Point, hence null.
  EXPECT_EQ(GetClassObject(globals, 0x18000001, &movie, FourCC("Wpnt")), nullptr);
  EXPECT_EQ(Messages(), "");
  EXPECT_EQ(globals.objects.Find(0x18000001), list);
}

TEST_F(ObjectTableTest, AListOnAPointIDIsCreatedThenReportedOnEveryLaterGet) {
  // Creation makes the requested class without comparing it to the ID's, so a List lands under a
  // Point ID in silence. Only a get that finds a stored object reports.
  PeloList* list = GetObject<PeloList>(globals, 0x16000005, &movie);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(Messages(), "");
  EXPECT_EQ(GetObject<PeloList>(globals, 0x16000005, &movie), list);
  EXPECT_EQ(Messages(), "Type mismatch error. Expecting (Point) but got (List).");
  // The object has the requested class, so it is returned despite the message. Messages are
  // appended without a separator, which is why the expected text runs together.
  EXPECT_EQ(GetObject<PeloList>(globals, 0x16000005, &movie), list);
  EXPECT_EQ(Messages(),
            "Type mismatch error. Expecting (Point) but got (List)."
            "Type mismatch error. Expecting (Point) but got (List).");
}

TEST_F(ObjectTableTest, AnIDWithoutClassHoldsAnObjectAndReportsInvalidType) {
  // IsObjectID refuses 0x05000001, but the table accepts it as a key. Its type code is 0, so the
  // second get reports the expected class as "invalid type".
  PeloList* list = GetObject<PeloList>(globals, 0x05000001, &movie);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(GetObject<PeloList>(globals, 0x05000001, &movie), list);
  EXPECT_EQ(Messages(), "Type mismatch error. Expecting (invalid type) but got (List).");
}

TEST_F(ObjectTableTest, AStoredObjectOfAnotherClassIsReportedAndNotReturned) {
  Insert(0x18000003, FourCC("Wrct"), "rectangle on a list ID");
  // Both comparisons fail here: the rectangle is not of the ID's class, which gives the message,
  // and not of the requested one, which gives null.
  EXPECT_EQ(GetObject<PeloList>(globals, 0x18000003, &movie), nullptr);
  EXPECT_EQ(Messages(), "Type mismatch error. Expecting (List) but got (Rectangle).");
}

TEST_F(ObjectTableTest, AClassThatCannotBeMadeCreatesNothing) {
  EXPECT_EQ(GetClassObject(globals, 0x18000001, &movie, FourCC("Wzzz")), nullptr);
  // A failed creation must not leave an empty record behind for the ID.
  EXPECT_EQ(globals.objects.Size(), 0u);
}

TEST_F(ObjectTableTest, EveryFetchRecordsItsMovie) {
  PeloList* list = GetObject<PeloList>(globals, 0x18000001, &movie);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Movie(), &movie);
  GetObject<PeloList>(globals, 0x18000001, &otherMovie);
  EXPECT_EQ(list->Movie(), &otherMovie);
  // Type 0 asks for an object of any class, and this kind of fetch moves the movie pointer as
  // well.
  GetObjectOfType(globals, 0x18000001, &movie, 0);
  EXPECT_EQ(list->Movie(), &movie);
  // Also when the class does not fit.
  GetClassObject(globals, 0x18000001, &otherMovie, FourCC("Wpnt"));
  // The call above returns null for a Point, yet the list it found has already taken the new
  // movie.
  EXPECT_EQ(list->Movie(), &otherMovie);
}

// ---- get of any class ----

TEST_F(ObjectTableTest, AnyClassWithoutExpectedTypeNeverCreates) {
  // Type 0 gives nothing to create from, so this is a pure lookup, even where the ID itself names
  // a class, as 0x18000001 names List.
  EXPECT_EQ(GetObjectOfType(globals, 0x18000001, &movie, 0), nullptr);
  EXPECT_EQ(GetObjectOfType(globals, 0x05000001, &movie, 0), nullptr);
  EXPECT_EQ(globals.objects.Size(), 0u);
  // An unknown expected type creates nothing either.
  EXPECT_EQ(GetObjectOfType(globals, 0x18000001, &movie, FourCC("Wzzz")), nullptr);
  EXPECT_EQ(globals.objects.Size(), 0u);
  EXPECT_EQ(Messages(), "");
}

TEST_F(ObjectTableTest, AnyClassFindsWhateverIsStored) {
  Probe& rectangle = Insert(0x18000004, FourCC("Wrct"), "r");
  EXPECT_EQ(GetObjectOfType(globals, 0x18000004, &movie, 0), &rectangle);
  EXPECT_EQ(Messages(), "");  // no expected type, no check
  EXPECT_EQ(GetObjectOfType(globals, 0x18000004, &movie, FourCC("Wlst")), &rectangle);
  EXPECT_EQ(Messages(), "");  // the ID's class is the expected one; the object's class is not asked
  // Unlike GetObject, GetObjectOfType compares the ID's class with the expected type and returns
  // the object either way. The message thus says List, from the ID 0x18000004, although a
  // rectangle is stored there.
  EXPECT_EQ(GetObjectOfType(globals, 0x18000004, &movie, FourCC("Wtxt")), &rectangle);
  EXPECT_EQ(Messages(), "Type mismatch error. Expecting (Text) but got (List).");
}

TEST_F(ObjectTableTest, AnExpectedTypeCreatesOnANewID) {
  // The expected type decides what is made, not the ID: 0x1D is the Text range, yet a List is
  // created, and without a message.
  PeloObject* created = GetObjectOfType(globals, 0x1D000001, &movie, FourCC("Wlst"));
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->GetTypeCode(), FourCC("Wlst"));
  EXPECT_EQ(created->Movie(), &movie);
  EXPECT_EQ(created->ReferenceCount(), 1);
  EXPECT_EQ(globals.objects.Find(0x1D000001), created);
  EXPECT_EQ(Messages(), "");
}

// ---- assignment ----

TEST_F(ObjectTableTest, StoringAListUnderADictionaryIDReleasesTheFormerAndReports) {
  Insert(0x15000001, FourCC("Wdct"), "former dictionary");
  // The first pass meets the former dictionary, the second an ID that is already empty. That makes
  // two messages but only one death.
  for (bool clone : {false, true}) {
    ObjectRef list(new PeloList(globals.context.get()));
    StoreObject(globals, 0x15000001, list.get(), clone);
    // The former object goes even though the new one is refused, so a mismatch leaves the ID empty
    // rather than unchanged.
    EXPECT_EQ(globals.objects.Find(0x15000001), nullptr);
    // Only the local reference is left: the refused list was neither kept nor leaked a reference.
    EXPECT_EQ(list->ReferenceCount(), 1);
  }
  EXPECT_EQ(deaths, (std::vector<std::string>{"former dictionary"}));
  EXPECT_EQ(Messages(),
            "Type mismatch error. Expecting (Dictionary) but got (List)."
            "Type mismatch error. Expecting (Dictionary) but got (List).");
}

TEST_F(ObjectTableTest, StoringTheHeldObjectSharedLeavesItInPlace) {
  Probe& probe = Insert(0x10000001, FourCC("Wrct"), "held");
  // The table holds the only reference to this probe. Releasing the former object before taking
  // hold of the new one would destroy the very object being stored.
  StoreObject(globals, 0x10000001, &probe, false);
  EXPECT_TRUE(deaths.empty());
  EXPECT_EQ(globals.objects.Find(0x10000001), &probe);
  EXPECT_EQ(probe.ReferenceCount(), 1);
  EXPECT_EQ(globals.objects.Size(), 1u);
}

TEST_F(ObjectTableTest, StoringACloneOfTheHeldObjectReplacesIt) {
  Probe& probe = Insert(0x10000001, FourCC("Wrct"), "held");
  // A value set after construction, to show that the clone carries over state and not just the
  // constructor's arguments.
  probe.SetTraceLevel(3);
  // Source and former object are the same, so the clone has to be made before the release.
  // Afterwards the reference probe refers to a destroyed object and must not be used.
  StoreObject(globals, 0x10000001, &probe, true);
  EXPECT_EQ(deaths, (std::vector<std::string>{"held"}));
  auto* clone = dynamic_cast<Probe*>(globals.objects.Find(0x10000001));
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(clone->Label(), "held'");
  EXPECT_EQ(clone->TraceLevel(), 3);
  EXPECT_EQ(clone->ReferenceCount(), 1);
}

TEST_F(ObjectTableTest, StoringSharedAddsAReference) {
  ObjectRef mine(new Probe(globals.context.get(), FourCC("Wrct"), "shared", &deaths));
  Insert(0x10000001, FourCC("Wrct"), "former");
  StoreObject(globals, 0x10000001, mine.get(), false);
  EXPECT_EQ(globals.objects.Find(0x10000001), mine.get());
  // One reference is the local one, the other the table's.
  EXPECT_EQ(mine->ReferenceCount(), 2);
  EXPECT_EQ(deaths, (std::vector<std::string>{"former"}));
  EXPECT_EQ(Messages(), "");
}

TEST_F(ObjectTableTest, StoringNullEmptiesTheID) {
  Insert(0x10000001, FourCC("Wrct"), "former");
  // Storing null removes the record altogether instead of keeping one with an empty reference; the
  // size is 0 at the end.
  StoreObject(globals, 0x10000001, nullptr, false);
  EXPECT_EQ(globals.objects.Find(0x10000001), nullptr);
  EXPECT_EQ(deaths, (std::vector<std::string>{"former"}));
  StoreObject(globals, 0x10000002, nullptr, true);  // nothing there, nothing happens
  EXPECT_EQ(globals.objects.Size(), 0u);
  EXPECT_EQ(Messages(), "");
}

TEST_F(ObjectTableTest, StoringUnderNewIDsKeepsTheTableSorted) {
  ObjectRef a(new Probe(globals.context.get(), FourCC("Wrct"), "a", &deaths));
  ObjectRef b(new Probe(globals.context.get(), FourCC("Wrct"), "b", &deaths));
  // The higher ID is stored first, so the order of release below must come from the IDs and not
  // from the calls.
  StoreObject(globals, 0x10000003, b.get(), true);  // clones "b'"
  StoreObject(globals, 0x10000001, a.get(), true);  // clones "a'"
  EXPECT_EQ(globals.objects.Size(), 2u);
  EXPECT_EQ(a->ReferenceCount(), 1);
  globals.objects.ReleaseAll();
  // Only the clones have died. The originals are still held by a and b, which is why their labels
  // are missing here.
  EXPECT_EQ(deaths, (std::vector<std::string>{"a'", "b'"}));
}

// ---- the type-mismatch message ----

TEST_F(ObjectTableTest, MismatchesAreReportedFromLevelOne) {
  struct Case {
    int32_t level;
    bool reported;
  };
  const Case cases[] = {{-1, false}, {0, false}, {1, true}, {2, true}, {4, true}};
  for (const Case& c : cases) {
    // The buffer accumulates, so each case starts from an empty one.
    Context().messages.Clear();
    Context().messageReportLevel = c.level;
    ReportTypeMismatch(Context(), FourCC("Wpnt"), FourCC("Wnum"));
    EXPECT_EQ(Messages(), c.reported ? "Type mismatch error. Expecting (Point) but got (invalid type)." : "")
        << c.level;
  }
}

TEST_F(ObjectTableTest, AMismatchThatDoesNotFitIsDroppedWhole) {
  const std::string message = "Type mismatch error. Expecting (Point) but got (List).";
  // Leaves exactly as many characters as the message needs, 54 for this text.
  Context().messages.Append(std::string(MessageBuffer::kCapacity - message.size(), '.'));
  ReportTypeMismatch(Context(), FourCC("Wpnt"), FourCC("Wlst"));
  EXPECT_EQ(Context().messages.Length(), MessageBuffer::kCapacity);  // fits exactly
  EXPECT_EQ(Messages().substr(MessageBuffer::kCapacity - message.size()), message);

  Context().messages.Clear();
  // One filler character more leaves 53 places for 54 characters. The message is then dropped as a
  // whole: the length stays as it was and not even its beginning appears.
  Context().messages.Append(std::string(MessageBuffer::kCapacity - message.size() + 1, '.'));
  ReportTypeMismatch(Context(), FourCC("Wpnt"), FourCC("Wlst"));
  EXPECT_EQ(Context().messages.Length(), MessageBuffer::kCapacity - message.size() + 1);
  EXPECT_EQ(Messages().find("Type"), std::string::npos);
}

// Random insertions and removals against a map, with IDs that crowd into few hash runs
// (low bits only, high bits only) so that removal has to close gaps inside runs.
TEST_F(ObjectTableTest, RandomWorkKeepsEveryRecordFindable) {
  // A fixed seed gives the same sequence on every run, so a failing step can be repeated.
  std::mt19937 random(11);
  std::map<ObjectID, PeloObject*> reference;
  ObjectTable& table = globals.objects;
  for (int step = 0; step < 20000; ++step) {
    // Odd steps use 0x18000000 to 0x18000257, even steps multiples of 0x100000 from 0 to
    // 0x25700000. The two sets share 0x18000000, and ID 0 is a key like the others here.
    ObjectID id = step % 2 ? 0x18000000u + random() % 600 : (random() % 600) << 20;
    if (PeloObject* found = table.Find(id)) {
      // If the map lacks the ID, operator[] yields null, which cannot equal found, so a stray
      // record fails here as well.
      ASSERT_EQ(found, reference[id]);
      // Removing only about half of the finds keeps the table partly filled, so insertions, hits
      // and removals stay mixed throughout.
      if (random() % 2) {
        ObjectRef taken = table.Take(id);
        ASSERT_EQ(taken.get(), found);
        reference.erase(id);
      }
    } else {
      // The map still knowing an ID that Find missed means that an earlier removal cut the record
      // off from its run.
      ASSERT_EQ(reference.count(id), 0u) << std::hex << id;
      auto* probe = new Probe(globals.context.get(), FourCC("Wlst"), "p");
      table.Insert(id, ObjectRef(probe));
      reference[id] = probe;
    }
    ASSERT_EQ(table.Size(), reference.size());
  }
  // Finds records that became unreachable after their ID was last drawn, which the loop itself
  // would not notice.
  for (const auto& [id, object] : reference) ASSERT_EQ(table.Find(id), object);
}

}  // namespace
}  // namespace pelo::component_testing
