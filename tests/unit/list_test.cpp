/*
 * Checks the list class from outside: a test builds lists through one fixture, runs an operation,
 * and compares the one-line text that Describe makes and the messages gathered in the context with
 * literals. Sorting and DeleteObjects are instead compared, on seeded random items, with plain
 * procedures written here. The items' identity is checked as well as their values, because a
 * number may sit in its slot or be an object shared by several holders. Error text is expected
 * after the message level has been raised, so that step comes before the failing call. The last
 * fixtures build a very deep chain and a graph that doubles at each level, to reach the nesting
 * limit and the memory budget.
 */
#include "collections/list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <numeric>
#include <cmath>
#include <span>
#include <cstdio>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "collections/dictionary.h"
#include "collections/text.h"
#include "component/instance_globals.h"
#include "component/object_factory.h"
#include "pelo/host/movie.h"
#include "objects/number.h"
#include "objects/storage_text.h"
#include "player/model/movie.h"

namespace pelo {
namespace {

// As a place to add, this means after the last item; as a place to read or delete, it means the
// last item itself, so on an empty list it names nothing and is reported as invalid.
constexpr int32_t kLast = PeloList::kLastPosition;

// An object whose storage text carries markup characters, as a nested object's may.
class MarkupProbe final : public PeloObject {
 public:
  static constexpr ClassDescription kDescription{0, platform::FourCC("Wprb"), 0, "Probe", "Probe", "PROBE::", 1, nullptr};
  explicit MarkupProbe(ObjectContext* context) : PeloObject(context) {}
  const ClassDescription& Description() const override { return kDescription; }
  ObjectRef Clone() const override { return ObjectRef(new MarkupProbe(Context())); }
  // A probe equals itself alone. The answer is 1 whichever of two probes is asked, so probes have
  // no order among themselves and cannot be used in a sorting test.
  int32_t Compare(const PeloObject* other) const override { return other == this ? 0 : 1; }
  int32_t GetStorage() override { return 0; }
  // The text already holds the entities &amp; and &lt; and also a bare ampersand, so a writer that
  // escapes too little, or a reader that unescapes too much, changes it visibly.
  std::string GetStorageText() const override { return "<Probe><Key>a&amp;b &lt; c</Key>&</Probe>"; }
  void SetFromObject(PeloObject*) override {}
  void SetFromString(std::string_view) override {}
  void ReadChildTag(const LXMLTag&) override {}
};

// Stands in for a Target: resolves to a track of a player movie, or to nothing.
class TrackProbe final : public PeloObject {
 public:
  static constexpr ClassDescription kDescription{0, platform::FourCC("Wtrg"), 0, "Target", "Target", "TARGET::", 1,
                                                 nullptr};
  // The movie is borrowed and must outlive the probe and its clones. Null is allowed and makes a
  // target that resolves to nothing.
  TrackProbe(ObjectContext* context, player::PlayerMovie* movie, host::TrackID track)
      : PeloObject(context), movie_(movie), track_(track) {}
  const ClassDescription& Description() const override { return kDescription; }
  ObjectRef Clone() const override { return ObjectRef(new TrackProbe(Context(), movie_, track_)); }
  int32_t Compare(const PeloObject* other) const override { return other == this ? 0 : 1; }
  int32_t GetStorage() override { return 0; }
  std::string GetStorageText() const override { return "<Target></Target>"; }
  void SetFromObject(PeloObject*) override {}
  void SetFromString(std::string_view) override {}
  void ReadChildTag(const LXMLTag&) override {}
  bool IsTarget() const override { return true; }
  // Looks the track up by ID at every call instead of keeping a pointer, so a track that has left
  // the movie gives the empty reference, as a null movie does.
  TrackRef ResolveTrackTarget() override {
    if (!movie_ || !movie_->TrackByID(track_)) return {};
    return {movie_, movie_->TrackByID(track_)};
  }

 private:
  player::PlayerMovie* movie_;
  host::TrackID track_;
};

// Every test gets a fresh context. The objects a test makes point to it, and they go first: locals
// end with the test body, and members of derived fixtures are destroyed before this base member.
class ListTest : public testing::Test {
 protected:
  ObjectContext context;

  ObjectRef NewList() { return ObjectRef(new PeloList(&context)); }
  // Dereferences the cast without a check, so the object must be a list.
  static PeloList& AsList(const ObjectRef& object) { return *As<PeloList>(object.get()); }

  // The values go in through AddNumberAt, which keeps them in their slots; tests that need number
  // objects add a PeloNumber themselves with AddPeloObjectAt.
  ObjectRef ListOf(std::initializer_list<float> values) {
    ObjectRef list = NewList();
    for (float value : values) AsList(list).AddNumberAt(kLast, value);
    return list;
  }

  ObjectRef NewText(std::string_view bytes) {
    auto* text = new PeloText(&context);
    // The reference takes hold before the text is filled, and it is the one holder when returned,
    // which the reference counts expected further down rely on.
    ObjectRef held(text);
    text->AppendText(bytes);
    return held;
  }

  // Returns a copy, so clearing the context's messages afterwards does not change a string already
  // taken.
  std::string Messages() const { return std::string(context.messages.Text()); }
  void ReportErrors() { context.messageReportLevel = 1; }
};

// Items as one line: numbers as %g, texts quoted, lists in brackets.
std::string Describe(Item item) {
  // Numbers come first because one kept in its slot has no object: Object gives null for it, and
  // it would end as "?". Number objects take this branch too, so both forms print alike.
  if (item.IsNumber()) {
    char text[32];
    // Six significant digits hide the rounding of a float: 1.9f is not exactly 1.9 but prints as
    // 1.9, so the expected strings can be written as decimals.
    std::snprintf(text, sizeof text, "%g", static_cast<double>(item.Number()));
    return text;
  }
  if (const PeloText* text = As<PeloText>(item.Object())) return "'" + std::string(text->Bytes()) + "'";
  if (const PeloList* list = As<PeloList>(item.Object())) {
    std::string description = "[";
    for (const Item each : list->Items()) {
      // The opening bracket alone has size 1, so the first item gets no space before it. An empty
      // nested list still adds "[]", so the item after it is separated properly.
      if (description.size() > 1) description += " ";
      description += Describe(each);
    }
    return description + "]";
  }
  return "?";
}
// Item::OfObject is given a non-const pointer, hence the cast; Describe itself only reads the
// object.
std::string Describe(const PeloObject& object) { return Describe(Item::OfObject(const_cast<PeloObject*>(&object))); }
std::string Describe(const ObjectRef& object) { return Describe(*object); }

// ---- Shell sort -------------------------------------------------------------------

struct Keyed {
  int key;
  int tag;  // the item's place before sorting
};

// The sort procedure on plain integers, written independently from the list's.
std::vector<Keyed> ReferenceShellSort(std::vector<Keyed> a, bool ascending) {
  const int n = static_cast<int>(a.size());
  if (n < 2) return a;
  // Descending swaps the operands and does not negate the result, so the comparison stays strict
  // both ways and equal keys do not move past each other within a pass.
  auto less = [ascending](const Keyed& x, const Keyed& y) { return ascending ? x.key < y.key : y.key < x.key; };
  // The gaps run 1, 4, 13, 40, 121. The start is the first one not below n / 9 in whole division:
  // 17 items give 17 / 9 = 1 and gap 1, 18 give 2 and gap 4, 1000 give 111 and gap 121.
  int h = 1;
  while (h < n / 9) h = 3 * h + 1;
  while (true) {
    // 1-based as the procedure is stated.
    for (int i = h + 1; i <= n; ++i) {
      // The item is copied out first, because the shifts below overwrite its place.
      Keyed v = a[i - 1];
      int j = i;
      // The test on j comes first and keeps the index j - h - 1 from going below 0. With gap 1 and
      // keys 3, 1: at i = 2 the 3 moves to the second place, j becomes 1, and the 1 goes into the
      // first.
      while (j > h && less(v, a[j - h - 1])) {
        a[j - 1] = a[j - h - 1];
        j -= h;
      }
      a[j - 1] = v;
    }
    // Leaves before the division: 1 / 3 is 0, and a gap of 0 would compare items with their own
    // places.
    if (h == 1) break;
    // Whole division steps back through the same gaps, since (3h + 1) / 3 is h: 40, 13, 4, 1.
    h /= 3;
  }
  return a;
}

struct SortCase {
  const char* label;
  int count;
  int keyRange;  // keys drawn from 0 .. keyRange - 1; small ranges make many equal keys
  unsigned seed;
};

class ShellSortTest : public ListTest, public testing::WithParamInterface<SortCase> {};

// Runs the same keys through the list and through the reference in both directions. Every pass of
// the loop builds new lists, so descending also starts from the unsorted order.
TEST_P(ShellSortTest, OrdersItemForItemLikeTheProcedure) {
  const SortCase& c = GetParam();
  std::mt19937 random(c.seed);
  std::vector<Keyed> keyed;
  // The standard fixes the numbers this generator gives for a seed, and the remainder is plain
  // arithmetic, so a case has the same keys on every platform. A library distribution would not
  // promise that.
  for (int i = 0; i < c.count; ++i) keyed.push_back({static_cast<int>(random() % c.keyRange), i});

  for (bool ascending : {true, false}) {
    // Added as number objects, so that equal numbers can be told apart by identity.
    ObjectRef list = NewList();
    // Entry i is the item added i-th, which translates a tag in the reference's result back into
    // the very object expected at that position.
    std::vector<Item> byTag;
    for (const Keyed& k : keyed) {
      AsList(list).AddPeloObjectAt(kLast, ObjectRef(new PeloNumber(&context, static_cast<float>(k.key))).get(), false);
      byTag.push_back(AsList(list).Items().back());
    }
    // The same numbers kept in their slots sort to the same values.
    ObjectRef kept = NewList();
    for (const Keyed& k : keyed) AsList(kept).AddNumberAt(kLast, static_cast<float>(k.key));
    for (const ObjectRef* each : {&list, &kept}) {
      if (ascending)
        AsList(*each).SortAscending();
      else
        AsList(*each).SortDescending();
    }

    std::vector<Keyed> expected = ReferenceShellSort(keyed, ascending);
    ASSERT_EQ(AsList(list).Items().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      // Compares identity, not value: with keys 2, 2 the two number objects are equal in value,
      // and only this shows which came first. That ties the list to the exact gaps and comparisons
      // of the procedure.
      ASSERT_EQ(AsList(list).Items()[i], byTag[expected[i].tag])
          << (ascending ? "ascending" : "descending") << ", position " << i + 1;
    }
    // Checks the order from the list's own values, without the reference, so a mistake made in
    // both sorts would still show.
    for (size_t i = 1; i < expected.size(); ++i) {
      float before = AsList(list).Items()[i - 1].Number();
      float after = AsList(list).Items()[i].Number();
      ASSERT_TRUE(ascending ? before <= after : before >= after) << "position " << i + 1;
    }
    for (size_t i = 0; i < expected.size(); ++i) {
      // Sorting must move the numbers within their slots and not turn them into objects on the
      // way.
      ASSERT_TRUE(AsList(kept).Items()[i].IsKeptNumber()) << "position " << i + 1;
      // The key is converted just as it was when added, because the large keys of one case lie
      // beyond 2^24, where a float no longer holds every integer.
      ASSERT_EQ(AsList(kept).Items()[i].Number(), static_cast<float>(expected[i].key)) << "position " << i + 1;
    }
    // Below 18 items there is only the gap-1 pass, which keeps equal items in order.
    if (c.count < 18) {
      for (size_t i = 1; i < expected.size(); ++i) {
        if (expected[i - 1].key == expected[i].key) {
          ASSERT_LT(expected[i - 1].tag, expected[i].tag);
        }
      }
    }
  }
}

// The counts lie on both sides of the change of starting gap and within later ones: 17 starts at
// 1, 18 at 4, 117 at 13, 364 at 40 and 1000 at 121. A key range of 1 makes all the keys equal.
const SortCase kSortCases[] = {
    {"Empty", 0, 5, 1},           {"One", 1, 5, 2},           {"Two", 2, 2, 3},
    {"Three", 3, 3, 4},           {"Seventeen", 17, 4, 5},    {"Eighteen", 18, 4, 6},
    {"Nineteen", 19, 3, 7},       {"Forty", 40, 6, 8},        {"FortyOne", 41, 6, 9},
    {"Hundred21", 121, 10, 10},   {"Hundred22", 122, 10, 11}, {"ThreeHundred64", 364, 50, 12},
    {"Thousand", 1000, 30, 13},   {"ThousandDistinct", 1000, 1 << 30, 14},
    {"AllEqual", 200, 1, 15},     {"Hundred17Pairs", 117, 2, 16},
};

// The labels become parts of the test names, so they must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Sizes, ShellSortTest, testing::ValuesIn(kSortCases),
                         [](const testing::TestParamInfo<SortCase>& info) { return info.param.label; });

// The ascending order here is lists, then numbers, then texts, and among the lists the shorter
// comes first. No two items compare as equal, so descending is the exact reverse.
TEST_F(ListTest, SortOrdersClassesByTypeCodeThenByCompare) {
  ObjectRef list = ListOf({3, 1});
  // The temporary reference lives to the end of the statement, by which time the list holds the
  // text itself.
  AsList(list).AddPeloObjectAt(kLast, NewText("b").get(), false);
  AsList(list).AddNumberAt(kLast, 2);
  AsList(list).AddPeloObjectAt(kLast, ListOf({7, 7}).get(), false);
  AsList(list).AddPeloObjectAt(kLast, NewText("a").get(), false);
  AsList(list).AddPeloObjectAt(kLast, ListOf({7}).get(), false);

  AsList(list).SortAscending();
  EXPECT_EQ(Describe(list), "[[7] [7 7] 1 2 3 'a' 'b']");
  AsList(list).SortDescending();
  EXPECT_EQ(Describe(list), "['b' 'a' 3 2 1 [7 7] [7]]");
}

// What a movie sees of the order of objects of one class: the items of each row, made
// from their storage texts, in the order they sort into (positions in the row).
struct OrderCase {
  const char* label;
  std::vector<std::string> items;
  // Entry k is the place in the row of the item that sorts to position k: {2, 1, 0} means that the
  // third item made comes first.
  std::vector<size_t> ascending;
};

// Lets the test framework name a failing row by its label instead of dumping the bytes of the
// structure.
std::ostream& operator<<(std::ostream& out, const OrderCase& c) { return out << c.label; }

class SortOrderTest : public ListTest, public testing::WithParamInterface<OrderCase> {};

TEST_P(SortOrderTest, SortsAsEachClassCompares) {
  const OrderCase& c = GetParam();
  ObjectRef list = NewList();
  std::vector<const PeloObject*> made;
  for (const std::string& text : c.items) {
    ObjectRef item = CreateObjectFromString(text, &context);
    ASSERT_TRUE(item) << text;
    // The pointer is taken before the move, which gives the reference away to the list. It stays
    // valid because the list goes on holding the object through both sorts.
    made.push_back(item.get());
    AsList(list).Append(std::move(item));
  }
  auto positions = [&] {
    // Finds every item by address among those made. An object not made here would give the size of
    // the row, which no expected order contains.
    std::vector<size_t> order;
    for (const Item item : AsList(list).Items())
      order.push_back(static_cast<size_t>(std::find(made.begin(), made.end(), item.Object()) - made.begin()));
    return order;
  };
  AsList(list).SortAscending();
  EXPECT_EQ(positions(), c.ascending);
  // The items of a row all differ: descending is the other way round.
  AsList(list).SortDescending();
  EXPECT_EQ(positions(), std::vector<size_t>(c.ascending.rbegin(), c.ascending.rend()));
}

// The arguments run left, top, right, bottom, while the elements are written left, right, top,
// bottom.
std::string RectangleText(int left, int top, int right, int bottom) {
  return "<Rectangle><Left>" + std::to_string(left) + "</Left><Right>" + std::to_string(right) + "</Right><Top>" +
         std::to_string(top) + "</Top><Bottom>" + std::to_string(bottom) + "</Bottom></Rectangle>";
}

// A target with a track ID and any names ("" for none).
std::string TargetText(int trackID, const std::string& trackName, const std::string& spriteName = "") {
  // An empty name writes no element at all, so the rows compare a target that lacks a name with
  // one that has it, not with one whose name is empty.
  std::string text = "<Target>";
  if (!trackName.empty()) text += "<TrackName>" + trackName + "</TrackName>";
  if (!spriteName.empty()) text += "<SpriteName>" + spriteName + "</SpriteName>";
  return text + "<TrackID>" + std::to_string(trackID) + "</TrackID></Target>";
}

// The rows set a later key against an earlier one. In the first, top alone would put the first
// rectangle ahead (0 before 9), but left 1 comes before left 2, hence {1, 0}. In the byte order
// row, "B" is 66 and "a" is 97, and "a" precedes "ab" as its beginning: {1, 0, 2}.
const OrderCase kOrderCases[] = {
    {"rectangles by left before top", {RectangleText(2, 0, 5, 5), RectangleText(1, 9, 5, 15)}, {1, 0}},
    {"then by top", {RectangleText(1, 9, 5, 15), RectangleText(1, 8, 5, 15)}, {1, 0}},
    {"then by right, then by bottom",
     {RectangleText(1, 1, 6, 5), RectangleText(1, 1, 5, 6), RectangleText(1, 1, 5, 5)},
     {2, 1, 0}},
    {"negative coordinates first", {RectangleText(0, 0, 1, 1), RectangleText(-3, 0, 1, 1)}, {1, 0}},
    {"targets by their numbers before their names", {TargetText(3, ""), TargetText(2, "z")}, {1, 0}},
    {"a target without a name before one with", {TargetText(3, "a"), TargetText(3, "")}, {1, 0}},
    {"names byte by byte", {TargetText(3, "a"), TargetText(3, "B"), TargetText(3, "ab")}, {1, 0, 2}},
    {"the track's name before the sprite's", {TargetText(3, "b", "a"), TargetText(3, "a", "b")}, {1, 0}},
    {"no sprite name before one", {TargetText(3, "a", "a"), TargetText(3, "a")}, {1, 0}},
};
// No name function is given here, since the labels hold spaces and commas, which test names may
// not; the cases are numbered.
INSTANTIATE_TEST_SUITE_P(Classes, SortOrderTest, testing::ValuesIn(kOrderCases));

// Traced with gap 1: 1.2 stays behind 1.9, as they are 0.7 apart; 0.1 passes 1.2 (1.1 apart) and
// 1.9; 1.5 stays behind 1.2. Such equality is not transitive (0.5 equals 1.2 and 1.2 equals 1.9,
// yet 0.5 is less than 1.9), so a library sort could not replace the procedure.
TEST_F(ListTest, SortTakesNumbersLessThanOneApartAsEqual) {
  ObjectRef list = ListOf({1.9f, 1.2f, 0.1f, 1.5f});
  AsList(list).SortAscending();
  EXPECT_EQ(Describe(list), "[0.1 1.9 1.2 1.5]");
  AsList(list).SortDescending();
  EXPECT_EQ(Describe(list), "[1.9 1.2 1.5 0.1]");
}

// ---- Positions --------------------------------------------------------------------

struct InsertCase {
  int32_t position;
  const char* expected;
};

class InsertTest : public ListTest, public testing::WithParamInterface<InsertCase> {};

// Both ways of adding must clamp alike. A position is the place the new item takes, so 1 and
// anything below it mean the front, and 4 and above mean the end of three items.
TEST_P(InsertTest, ClampsThePositionIntoTheList) {
  ObjectRef list = ListOf({1, 2, 3});
  AsList(list).AddNumberAt(GetParam().position, 9);
  EXPECT_EQ(Describe(list), GetParam().expected) << "position " << GetParam().position;
  ObjectRef shared = ListOf({1, 2, 3});
  AsList(shared).AddPeloObjectAt(GetParam().position, NewText("9").get(), false);
  std::string expected = GetParam().expected;
  // The expected string holds a single 9, so the first one found is the added item, which is
  // quoted because it is a text here.
  expected.replace(expected.find('9'), 1, "'9'");
  EXPECT_EQ(Describe(shared), expected) << "position " << GetParam().position;
}

// The lowest 32-bit integer is written as a subtraction because 2147483648 by itself does not fit
// an int.
INSTANTIATE_TEST_SUITE_P(Positions, InsertTest,
                         testing::Values(InsertCase{-2147483647 - 1, "[9 1 2 3]"}, InsertCase{-5, "[9 1 2 3]"},
                                         InsertCase{0, "[9 1 2 3]"}, InsertCase{1, "[9 1 2 3]"},
                                         InsertCase{2, "[1 9 2 3]"}, InsertCase{3, "[1 2 9 3]"},
                                         InsertCase{4, "[1 2 3 9]"}, InsertCase{100, "[1 2 3 9]"},
                                         InsertCase{kLast, "[1 2 3 9]"}));

struct GetCase {
  int32_t position;
  float value;
  // A failed read gives the value 0, which a list could also hold, so the failure shows in the
  // message and in the null object.
  bool fails;
};

class GetNumberTest : public ListTest, public testing::WithParamInterface<GetCase> {};

// The number is read before the object, since GetObjectAt turns a number kept in its slot into an
// object. The messages are cleared in between so that each call is judged by its own.
TEST_P(GetNumberTest, ReadsTheItemOrReportsTheIndex) {
  ReportErrors();
  ObjectRef list = ListOf({10, 20, 30});
  EXPECT_EQ(AsList(list).GetNumberAt(GetParam().position), GetParam().value);
  EXPECT_EQ(Messages(), GetParam().fails ? "LIST::GetNumberAt Error: Invalid list index.\r" : "");
  context.messages.Clear();
  PeloObject* item = AsList(list).GetObjectAt(GetParam().position);
  EXPECT_EQ(item == nullptr, GetParam().fails);
  EXPECT_EQ(Messages(), GetParam().fails ? "LIST::GetObjectAt Error: Invalid list index.\r" : "");
}

// kLast is one special value and not the start of a range: kLast - 1 is as invalid as 0 or 4.
INSTANTIATE_TEST_SUITE_P(Positions, GetNumberTest,
                         testing::Values(GetCase{1, 10, false}, GetCase{3, 30, false}, GetCase{kLast, 30, false},
                                         GetCase{0, 0, true}, GetCase{-1, 0, true}, GetCase{4, 0, true},
                                         GetCase{kLast - 1, 0, true}, GetCase{-2147483647 - 1, 0, true}));

TEST_F(ListTest, LastPositionOnAnEmptyListNamesNoItem) {
  ReportErrors();
  ObjectRef list = NewList();
  EXPECT_EQ(AsList(list).GetObjectAt(kLast), nullptr);
  AsList(list).DeleteItemsAt(kLast, 1);
  EXPECT_EQ(Messages(),
            "LIST::GetObjectAt Error: Invalid list index.\r"
            "LIST::DeleteItemsAt Error: Invalid position or count.\r");
}

// A text of digits is not converted. The answer is 0, as for a bad index, but the message tells
// the two apart.
TEST_F(ListTest, GetNumberAtAnObjectIsNotANumber) {
  ReportErrors();
  ObjectRef list = NewList();
  AsList(list).AddPeloObjectAt(kLast, NewText("7").get(), true);
  EXPECT_EQ(AsList(list).GetNumberAt(1), 0);
  EXPECT_EQ(Messages(), "LIST::GetNumberAt Error: Not a number.\r");
}

struct DeleteCase {
  int32_t position;
  int32_t count;
  const char* expected;
  bool fails;
};

class DeleteItemsTest : public ListTest, public testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteItemsTest, RemovesTheRunCutAtTheEnd) {
  ReportErrors();
  ObjectRef list = ListOf({1, 2, 3, 4, 5});
  AsList(list).DeleteItemsAt(GetParam().position, GetParam().count);
  EXPECT_EQ(Describe(list), GetParam().expected);
  EXPECT_EQ(Messages(), GetParam().fails ? "LIST::DeleteItemsAt Error: Invalid position or count.\r" : "");
}

// A run that is too long is cut at the end of the list, while a count of zero or less is an error
// and not a request to do nothing. Position 2 with count 2147483647 adds up to more than 32 bits
// hold, so the end of the run cannot be found by a plain 32-bit sum.
INSTANTIATE_TEST_SUITE_P(
    Runs, DeleteItemsTest,
    testing::Values(DeleteCase{2, 100, "[1]", false}, DeleteCase{3, 2, "[1 2 5]", false},
                    DeleteCase{1, 5, "[]", false}, DeleteCase{5, 1, "[1 2 3 4]", false},
                    DeleteCase{kLast, 1, "[1 2 3 4]", false}, DeleteCase{kLast, 9, "[1 2 3 4]", false},
                    DeleteCase{2, 2147483647, "[1]", false}, DeleteCase{6, 1, "[1 2 3 4 5]", true},
                    DeleteCase{0, 1, "[1 2 3 4 5]", true}, DeleteCase{-1, 1, "[1 2 3 4 5]", true},
                    DeleteCase{1, 0, "[1 2 3 4 5]", true}, DeleteCase{1, -3, "[1 2 3 4 5]", true}));

// ---- Search and delete -------------------------------------------------------------

TEST_F(ListTest, GetIndexesOfObjectsGroupsByTheArgumentsItems) {
  // Equality here is the class comparison, where numbers less than 1 apart are equal. So 1.5 finds
  // positions 1, 2 and 3, then 3 finds position 4, and 1 finds 1 and 3, since 2 is exactly 1 away.
  // The 99 shows that old results are dropped.
  ObjectRef list = ListOf({1, 2, 1, 3});
  ObjectRef wanted = ListOf({1.5f, 3, 1});
  ObjectRef result = ListOf({99});
  AsList(list).GetIndexesOfObjects(wanted.get(), &AsList(result));
  EXPECT_EQ(Describe(result), "[1 2 3 4 1 3]");
  // The result list may be the list searched: it is cleared first.
  AsList(list).GetIndexesOfObjects(wanted.get(), &AsList(list));
  EXPECT_EQ(Describe(list), "[]");
}

// These calls differ from the searches by object: 1.5 lies within 1 of every item here, yet it is
// not found and deletes nothing. DeleteNum removes the first match, so the second 1.2 stays.
TEST_F(ListTest, NumberSearchesUseExactEquality) {
  ReportErrors();
  ObjectRef list = ListOf({1.2f, 1.9f, 1.2f});
  EXPECT_EQ(AsList(list).GetIndexOfNumber(1.9f), 2);
  EXPECT_EQ(AsList(list).GetIndexOfNumber(1.5f), 0);
  EXPECT_EQ(Messages(), "LIST::GetIndexOfNumber Error: Item not found.\r");
  ObjectRef result = NewList();
  AsList(list).GetIndexesOfNumber(1.2f, &AsList(result));
  EXPECT_EQ(Describe(result), "[1 3]");
  AsList(list).DeleteNum(1.5f);
  AsList(list).DeleteNum(1.2f);
  EXPECT_EQ(Describe(list), "[1.9 1.2]");
}

// The argument is the list being shortened, so the items to remove must not be lost track of as it
// shrinks.
TEST_F(ListTest, DeleteObjectsOfItselfEmptiesTheList) {
  ObjectRef list = ListOf({1, 2, 2, 3});
  AsList(list).DeleteObjects(&AsList(list));
  EXPECT_EQ(Describe(list), "[]");
  ObjectRef other = ListOf({2, 5, 2, 2});
  // The first 2 removes the first item and the 5 finds nothing. The second 2 removes the remaining
  // 2, and the third finds only 1, which is a whole 1 away and so not equal.
  ObjectRef target = ListOf({2, 1, 2});
  AsList(target).DeleteObjects(&AsList(other));
  EXPECT_EQ(Describe(target), "[1]");
}

// ---- Shared and copied items, cycles -----------------------------------------------

TEST_F(ListTest, SharedAddsHoldTheObjectAndCopiesHoldAClone) {
  ObjectRef list = NewList();
  ObjectRef text = NewText("x");
  AsList(list).AddPeloObjectAt(kLast, text.get(), false);
  AsList(list).AddPeloObjectAt(kLast, text.get(), false);
  AsList(list).AddPeloObjectAt(kLast, text.get(), true);
  // One holder is the local reference and two are the shared slots; the third slot holds a clone
  // and does not count.
  EXPECT_EQ(text->ReferenceCount(), 3);
  EXPECT_EQ(AsList(list).Items()[1].Object(), text.get());
  EXPECT_NE(AsList(list).Items()[2].Object(), text.get());
  AsList(list).DeleteItemsAt(1, 1);
  EXPECT_EQ(text->ReferenceCount(), 2);
  AsList(list).ClearList();
  EXPECT_EQ(text->ReferenceCount(), 1);
}

TEST_F(ListTest, AppendingAListToItselfAppendsEachItemOnce) {
  ObjectRef list = ListOf({1, 2, 3});
  // The number of items to append has to be settled before the list grows, or the walk would
  // follow its own additions without end.
  AsList(list).AppendList(&AsList(list), false);
  EXPECT_EQ(Describe(list), "[1 2 3 1 2 3]");
  ASSERT_NE(AsList(list).Items()[0].Object(), nullptr);
  EXPECT_EQ(AsList(list).Items()[0], AsList(list).Items()[3]);
  // Sharing a number kept in its slot first makes an object of it, which both slots then hold. The
  // copying append below instead leaves the new items as numbers in their slots.
  EXPECT_EQ(AsList(list).Items()[0].Object()->ReferenceCount(), 2);
  AsList(list).AppendList(&AsList(list), true);
  EXPECT_EQ(AsList(list).GetCount(), 12);
  EXPECT_NE(AsList(list).Items()[0], AsList(list).Items()[6]);
  EXPECT_TRUE(AsList(list).Items()[6].IsKeptNumber());
}

TEST_F(ListTest, AppendingAnEmptyListLeavesTheListAsItWas) {
  for (bool copy : {false, true}) {
    ObjectRef list = ListOf({1, 2});
    ObjectRef empty = NewList();
    AsList(list).AppendList(&AsList(empty), copy);
    EXPECT_EQ(Describe(list), "[1 2]");
    AsList(empty).AppendList(&AsList(list), copy);
    EXPECT_EQ(Describe(empty), "[1 2]");
  }
}

// A number kept in its slot answers every class operation as the number object does.
TEST_F(ListTest, NumbersKeptInTheirSlotsReadAsNumberObjectsDo) {
  ObjectRef others[] = {ObjectRef(new PeloNumber(&context, 2.4f)), ObjectRef(new PeloNumber(&context, -7)),
                        NewText("2"), ListOf({1})};
  // The values include both zeros, an infinity and a value that is not a number, where a shortcut
  // on the plain float could part from what the number object answers.
  for (float value : {0.0f, -0.0f, 2.5f, -1.25f, 3e38f, -INFINITY, NAN}) {
    SCOPED_TRACE(value);
    ObjectRef kept = ListOf({value});
    ObjectRef boxed = NewList();
    AsList(boxed).AddPeloObjectAt(kLast, ObjectRef(new PeloNumber(&context, value)).get(), false);
    const Item keptItem = AsList(kept).Items()[0];
    const PeloObject& object = *AsList(boxed).Items()[0].Object();
    ASSERT_TRUE(keptItem.IsKeptNumber());
    EXPECT_EQ(kept->GetStorageText(), boxed->GetStorageText());
    EXPECT_EQ(AsList(kept).GetStorage(), AsList(boxed).GetStorage());
    // Compares the bits, since NaN is unequal to itself and -0 equals 0 under the float
    // comparison.
    EXPECT_EQ(std::bit_cast<uint32_t>(AsList(kept).GetNumberAt(1)), std::bit_cast<uint32_t>(value));
    EXPECT_EQ(AsList(kept).GetItemAt(1).TypeCode(), object.GetTypeCode());
    for (const ObjectRef& other : others) {
      EXPECT_EQ(keptItem.Compare(other.get()), object.Compare(other.get())) << other->GetTypeName();
      // The other direction is checked too: the object is asked about the kept number, which takes
      // a different call from asking the kept number about the object.
      EXPECT_EQ(Item::CompareWith(*other, keptItem), other->Compare(&object)) << other->GetTypeName();
    }
  }
}

// Handed out, a number becomes an object in its slot, which every holder shares from then
// on; one that cannot be made within the budget is not handed out.
TEST_F(ListTest, ANumberHandedOutIsOneObjectWhereverItIsHeld) {
  ObjectRef source = ListOf({1, 2.5f});
  // Taken while both numbers are still in their slots, so the later comparison shows that making
  // objects of them does not change the storage text.
  const std::string text = source->GetStorageText();
  ObjectRef shared = NewList();
  AsList(shared).AppendList(&AsList(source), false);
  for (size_t i = 0; i < 2; ++i) {
    const PeloObject* number = AsList(source).Items()[i].Object();
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(AsList(shared).Items()[i].Object(), number);
    EXPECT_EQ(number->ReferenceCount(), 2);
  }
  EXPECT_EQ(source->GetStorageText(), text);

  ObjectRef one = ListOf({7});
  PeloObject* seven = AsList(one).GetObjectAt(1);
  ASSERT_NE(As<PeloNumber>(seven), nullptr);
  EXPECT_EQ(As<PeloNumber>(seven)->Value(), 7);
  EXPECT_EQ(AsList(one).Items()[0].Object(), seven);

  ReportErrors();
  ObjectRef three = ListOf({1, 2, 3});
  ObjectRef refused = NewList();
  // The budget is set after both lists exist and leaves room for two number objects where three
  // are needed. The append must therefore fail as a whole: nothing arrives in the target, and the
  // source's numbers are all still in their slots.
  context.memoryBudget = context.MemoryInUse() + 2 * ObjectCost<PeloNumber>();
  AsList(refused).AppendList(&AsList(three), false);
  EXPECT_EQ(Messages(), "LIST::AppendList Error: Not enough memory.\r");
  EXPECT_EQ(AsList(refused).GetCount(), 0);
  for (const Item item : AsList(three).Items()) EXPECT_TRUE(item.IsKeptNumber());
}

TEST_F(ListTest, CloneIsDeep) {
  ObjectRef inner = ListOf({4});
  ObjectRef list = ListOf({1});
  AsList(list).AddPeloObjectAt(kLast, inner.get(), false);
  ObjectRef copy = list->Clone();
  EXPECT_EQ(Describe(copy), "[1 [4]]");
  EXPECT_NE(AsList(copy).Items()[1].Object(), inner.get());
  // The list shares this inner list and shows the added 5, while the clone has an inner list of
  // its own and does not.
  AsList(inner).AddNumberAt(kLast, 5);
  EXPECT_EQ(Describe(copy), "[1 [4]]");
  EXPECT_EQ(Describe(list), "[1 [4 5]]");
}

TEST_F(ListTest, SetFromObjectCopiesAListAndIgnoresOtherClasses) {
  ObjectRef list = ListOf({1, 2});
  // Setting a list from itself must not clear it before reading it.
  list->SetFromObject(list.get());
  EXPECT_EQ(Describe(list), "[1 2]");
  ObjectRef holder = NewList();
  AsList(holder).AddPeloObjectAt(kLast, list.get(), false);
  // The source holds the list being set, so its items have to be copied before the old ones go;
  // the result is a list around a copy of the former [1 2].
  list->SetFromObject(holder.get());
  EXPECT_EQ(Describe(list), "[[1 2]]");
  list->SetFromObject(NewText("t").get());
  list->SetFromObject(nullptr);
  EXPECT_EQ(Describe(list), "[[1 2]]");
}

TEST_F(ListTest, SharedAddsThatWouldMakeACycleAreRefused) {
  ReportErrors();
  ObjectRef a = NewList();
  ObjectRef b = NewList();
  ObjectRef c = NewList();
  AsList(b).AddPeloObjectAt(kLast, a.get(), false);  // b holds a
  AsList(c).AddPeloObjectAt(kLast, b.get(), false);  // c holds b holds a
  ASSERT_TRUE(c->HoldsObject(a.get()));
  EXPECT_FALSE(a->HoldsObject(c.get()));

  // The three refusals cover the object itself, an object that holds it through another, and an
  // item of an appended list that holds it. In all three the list stays as it was.
  AsList(a).AddPeloObjectAt(kLast, a.get(), false);
  AsList(a).AddPeloObjectAt(1, c.get(), false);
  AsList(a).AppendList(&AsList(c), false);  // would put b, which holds a, into a
  EXPECT_EQ(Describe(a), "[]");
  EXPECT_EQ(Messages(),
            "LIST::AddPeloObjectAt Error: Invalid object.\r"
            "LIST::AddPeloObjectAt Error: Invalid object.\r"
            "LIST::AppendList Error: Invalid object.\r");

  // Copies never make a cycle.
  AsList(a).AddPeloObjectAt(kLast, c.get(), true);
  // With C for the copy of c, [[[]]], the list was [C], so its own copy adds [C]. The append then
  // copies b, which holds the list as it now stands: [[C [C]]].
  AsList(a).AddPeloObjectAt(kLast, a.get(), true);
  AsList(a).AppendList(&AsList(c), true);
  EXPECT_EQ(Describe(a), "[[[[]]] [[[[]]]] [[[[[]]] [[[[]]]]]]]");  // b holds a: its clone holds a copy of a
  EXPECT_FALSE(a->HoldsObject(a.get()));
}

// ---- Storage text ------------------------------------------------------------------

TEST_F(ListTest, StorageTextWritesOneObjectElementPerItem) {
  // The carriage return after the opening tag is written even when no item follows.
  EXPECT_EQ(NewList()->GetStorageText(), "<List>\r</List>");
  EXPECT_EQ(ListOf({2.5f, -1})->GetStorageText(),
            "<List>\r<Object><Number><Value>2.500000</Value></Number></Object>\r"
            "<Object><Number><Value>-1.000000</Value></Number></Object>\r</List>");
}

TEST_F(ListTest, StorageTextRoundTripsNestedItems) {
  ObjectRef list = ListOf({1, 2.25f});
  ObjectRef inner = ListOf({3});
  AsList(inner).AddPeloObjectAt(kLast, NewText("<a&b>").get(), false);
  AsList(inner).AddPeloObjectAt(kLast, NewList().get(), false);
  AsList(list).AddPeloObjectAt(kLast, inner.get(), false);
  // Added at position 1, so the empty text ends up in front of the numbers; it must read back as
  // an empty text and not vanish.
  AsList(list).AddPeloObjectAt(1, NewText("").get(), false);

  const std::string text = list->GetStorageText();
  ObjectRef read = CreateObjectFromString(text, &context);
  ASSERT_TRUE(read);
  EXPECT_EQ(Describe(read), "['' 1 2.25 [3 '<a&b>' []]]");
  EXPECT_EQ(read->GetStorageText(), text);

  // SetFromString replaces every item.
  ObjectRef other = ListOf({7, 8, 9});
  other->SetFromString(text);
  EXPECT_EQ(other->GetStorageText(), text);
}

TEST_F(ListTest, StorageTextEmbedsAnItemsMarkupSoThatItReadsBackUnchanged) {
  ObjectRef list = NewList();
  AsList(list).AddPeloObjectAt(kLast, ObjectRef(new MarkupProbe(&context)).get(), false);
  const std::string text = list->GetStorageText();
  // Ampersands in the item's text are escaped once more, so &amp; becomes &amp;amp; and the bare
  // one becomes &amp;, while the tags stay as markup. Reading takes off one level and gives the
  // probe's text back.
  EXPECT_EQ(text, "<List>\r<Object><Probe><Key>a&amp;amp;b &amp;lt; c</Key>&amp;</Probe></Object>\r</List>");
  std::unique_ptr<LXMLTag> root = ParseMarkup(text, list->GetParseDepth());
  ASSERT_TRUE(root);
  const LXMLTag* object = root->FindChild("Object");
  ASSERT_TRUE(object);
  EXPECT_EQ(object->Content(), MarkupProbe(&context).GetStorageText());
}

TEST_F(ListTest, SetFromStringSkipsUnknownObjectsAndForeignRoots) {
  context.messageReportLevel = 4;
  ObjectRef list = ListOf({5});
  // Drops whatever making the list may have written at this level, so that the comparison sees the
  // output of SetFromString alone.
  context.messages.Clear();
  const std::string text =
      "<List>\r<Object><Bogus></Bogus></Object>\r<Other><Number><Value>4</Value></Number></Other>\r"
      "<Object><Number><Value>1</Value></Number></Object>\r</List>";
  list->SetFromString(text);
  // The element named Other is passed over although it holds a valid number, the unknown class
  // inside Object yields no item, and the old 5 is gone.
  EXPECT_EQ(Describe(list), "[1]");
  EXPECT_EQ(Messages(), text + "\r");

  // A root of another class supplies no items, though its children look like a list's, but the
  // list is emptied all the same.
  list->SetFromString("<Dictionary>\r<Object><Number><Value>1</Value></Number></Object>\r</Dictionary>");
  EXPECT_EQ(Describe(list), "[]");
}

TEST_F(ListTest, GetStorageCountsFourPerItemPlusTheItems) {
  ObjectRef list = ListOf({1, 2});
  AsList(list).AddPeloObjectAt(kLast, ListOf({3}).get(), false);
  // Three slots of 4, two numbers of 4, and the inner list with one slot and one number: 12 + 8 +
  // 8 = 28.
  EXPECT_EQ(list->GetStorage(), 4 * 3 + 4 + 4 + (4 + 4));
}

// ---- Strings -----------------------------------------------------------------------

struct TokenCase {
  const char* label;
  std::string text;
  std::string delimiters;
  const char* expected;
};

class TokenTest : public ListTest, public testing::WithParamInterface<TokenCase> {};

TEST_P(TokenTest, MakesOneTextPerToken) {
  ObjectRef list = ListOf({1});
  // This overload takes a second string whose characters each separate tokens; its order and
  // grouping do not matter.
  AsList(list).SetFromString(GetParam().text.c_str(), GetParam().delimiters.c_str());
  EXPECT_EQ(Describe(list), GetParam().expected);
  EXPECT_EQ(Messages(), "");
}

// Runs of delimiters and those at either end make no empty tokens, so "a,,b," gives two texts. The
// literals of the last row are split because a hex escape takes every hex digit after it: "\xffa"
// would be one character code.
INSTANTIATE_TEST_SUITE_P(
    Strings, TokenTest,
    testing::Values(TokenCase{"TrailingAndDoubled", "a,,b,", ",", "['a' 'b']"},
                    TokenCase{"Leading", ",,a", ",", "['a']"}, TokenCase{"Empty", "", ",", "[]"},
                    TokenCase{"OnlyDelimiters", ",;,", ",;", "[]"},
                    TokenCase{"NoDelimiters", "a b", "", "['a b']"},
                    TokenCase{"Several", "one two\tthree\r", " \t\r", "['one' 'two' 'three']"},
                    TokenCase{"HighBytes", "\xff" "a\xfe\xff" "b", "\xff", "['a\xfe' 'b']"}),
    [](const testing::TestParamInfo<TokenCase>& info) { return info.param.label; });

TEST_F(ListTest, SetFromStringWithoutAStringEmptiesTheListAndReports) {
  ReportErrors();
  ObjectRef list = ListOf({1});
  AsList(list).SetFromString(nullptr, ",");
  AsList(list).SetFromString("a,b", nullptr);
  EXPECT_EQ(Describe(list), "[]");
  EXPECT_EQ(Messages(),
            "LIST::SetFromString Error: Invalid string.\r"
            "LIST::SetFromString Error: Invalid string.\r");
}

// ---- Fills from targets ------------------------------------------------------------

TEST_F(ListTest, SetFromTextTrackMakesOneTextPerSample) {
  ReportErrors();
  player::PlayerMovie movie;
  // The reference points into media that the movie keeps, so it is good for as long as the movie
  // and its track are.
  player::TextTrackMedia& samples = *movie.AddTrack({1, player::TrackKind::kText, "", "", std::nullopt}).Text();
  samples.AddSample(0, 600, "first");
  // An empty sample still makes an item, which keeps the item positions in step with the samples.
  samples.AddSample(600, 600, "");
  samples.AddSample(1200, 600, "third\r");
  movie.AddTrack({2, player::TrackKind::kSprite, "", "", std::nullopt});
  ObjectRef target(new TrackProbe(&context, &movie, 1));
  ObjectRef list = ListOf({1});
  AsList(list).SetFromTextTrack(target.get());
  EXPECT_EQ(Describe(list), "['first' '' 'third\r']");

  ObjectRef sprites(new TrackProbe(&context, &movie, 2));  // not text media: left empty
  AsList(list).SetFromTextTrack(sprites.get());
  EXPECT_EQ(Describe(list), "[]");

  ObjectRef unresolved(new TrackProbe(&context, nullptr, 1));
  // Puts an item in again, so that the emptying by the next call can be seen.
  AsList(list).AddNumberAt(kLast, 1);
  AsList(list).SetFromTextTrack(unresolved.get());
  EXPECT_EQ(Describe(list), "[]");
  // The wrong kind of media and a target that finds no track empty the list without a message; the
  // null object below empties it and is reported.
  EXPECT_EQ(Messages(), "");

  AsList(list).AddNumberAt(kLast, 1);
  AsList(list).SetFromTextTrack(nullptr);
  EXPECT_EQ(Describe(list), "[]");
  EXPECT_EQ(Messages(), "LIST::SetFromTextTrack Error: Invalid object.\r");
}

}  // namespace
}  // namespace pelo

namespace pelo {
namespace {

// A chain of lists built from the top down, each holding the next, as a movie can build
// one shared add at a time. Walks through it stop at the nesting limit.
class DeepChainTest : public ListTest {
 protected:
  static constexpr int kLength = 300000;  // far past the limit, and deep enough to overflow the stack
  std::vector<ObjectRef> chain;

  void SetUp() override {
    for (int i = 0; i < kLength; ++i) chain.push_back(NewList());
    // Linked from the top down, so the list being added is still empty at each step and the check
    // for cycles has nothing to walk. From the bottom up, the added chain would soon pass the
    // nesting limit and be refused.
    for (int i = 0; i + 1 < kLength; ++i) AsList(chain[i]).AddPeloObjectAt(kLast, chain[i + 1].get(), false);
  }
  static size_t CountOf(const std::string& text, std::string_view what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
  }
};

TEST_F(DeepChainTest, WalksStopAtTheNestingLimit) {
  const PeloList& top = AsList(chain[0]);
  // The top list stands outside the count of nested ones, hence the limit plus one.
  EXPECT_EQ(CountOf(top.GetStorageText(), "<List>"), size_t{kMaxObjectNesting + 1});
  // Each list reached has one slot of 4 and holds no number, so the size counts how many lists the
  // walk visited.
  EXPECT_EQ(AsList(chain[0]).GetStorage(), 4 * (kMaxObjectNesting + 1));

  ObjectRef copy = top.Clone();
  EXPECT_EQ(CountOf(AsList(copy).GetStorageText(), "<List>"), size_t{kMaxObjectNesting + 1});
  // What the copy kept reads back whole.
  ObjectRef reread = NewList();
  reread->SetFromString(copy->GetStorageText());
  EXPECT_EQ(reread->GetStorageText(), copy->GetStorageText());
}

TEST_F(DeepChainTest, NothingIsAddedBelowTheLimitAndCyclesStayRefused) {
  ReportErrors();
  // The bottom of the chain cannot take the top: that would close a cycle.
  AsList(chain[kLength - 1]).AddPeloObjectAt(kLast, chain[0].get(), false);
  // The search for the bottom list gives up long before reaching it, 299999 levels down, and an
  // unfinished search has to count as a possible cycle.
  EXPECT_EQ(AsList(chain[kLength - 1]).GetCount(), 0);
  // A new list cannot take the whole chain shared: past the limit it may hold anything.
  ObjectRef holder = NewList();
  AsList(holder).AddPeloObjectAt(kLast, chain[0].get(), false);
  EXPECT_EQ(AsList(holder).GetCount(), 0);
  EXPECT_NE(Messages().find("Invalid object"), std::string::npos);
}

TEST_F(DeepChainTest, DestroyingTheChainDoesNotRecurse) {
  // Only the chain's first list holds the rest once the test lets go of them.
  ObjectRef top = chain[0];
  // Destroys nothing yet: the first list is held by the local reference and every other one by the
  // list before it.
  chain.clear();
  top = nullptr;  // would exhaust the stack if each list destroyed the next one inside itself
  SUCCEED();
}

}  // namespace
}  // namespace pelo

namespace pelo {
namespace {

// ---- Removing the first equal item for each of another list's items -----------------

// The procedure as it reads, on the items as objects (a number kept in its slot taken as
// the number object it stands for): for each unwanted item in order, the first item still
// there whose Compare against it is 0 goes. The items left.
std::vector<Item> ReferenceDeleteObjects(std::span<const Item> items, std::span<const Item> unwanted) {
  // Makes one reference per item, which keeps the objects alive while they are compared. Number
  // objects stand in for the kept numbers, so the lists passed in are not altered.
  auto asObjects = [](std::span<const Item> of) {
    std::vector<ObjectRef> objects;
    for (const Item item : of)
      objects.push_back(item.Object() ? ObjectRef(item.Object()) : ObjectRef(new PeloNumber(nullptr, item.Number())));
    return objects;
  };
  const std::vector<ObjectRef> itemObjects = asObjects(items);
  // Works on positions rather than items, so the items returned are those of the original list and
  // can be compared by identity.
  std::vector<size_t> left(items.size());
  std::iota(left.begin(), left.end(), size_t{0});
  for (const ObjectRef& object : asObjects(unwanted)) {
    auto found = std::find_if(left.begin(), left.end(),
                              [&](size_t i) { return itemObjects[i]->Compare(object.get()) == 0; });
    // An unwanted item takes away at most one item, so two equal unwanted items are needed to
    // remove two equal ones; one that matches nothing is passed over.
    if (found != left.end()) left.erase(found);
  }
  std::vector<Item> kept;
  for (size_t i : left) kept.push_back(items[i]);
  return kept;
}

// Random items of the kinds whose equality is indexed, drawn so that many are equal:
// numbers less than 1 apart and at the float extremes (kept in their slots or as
// objects), texts that begin with each other, lists of few lengths, and dictionaries,
// which are searched one by one.
class RandomItems {
 public:
  RandomItems(ObjectContext* context, unsigned seed) : context_(context), random_(seed) {}

  ItemRef Next() {
    switch (random_() % 5) {
      case 0:
      case 1: {
        static const float kSpecial[] = {0.0f, -0.0f, 0.999f, -0.999f, 1.0f, 3e38f, -3e38f, INFINITY, -INFINITY, NAN};
        // One value in four is an extreme one. The others are multiples of 1/8 from -2.5 to 2.375,
        // which floats hold exactly, so differences of exactly 1 do occur and test the border of
        // equality.
        float value = random_() % 4 == 0 ? kSpecial[random_() % std::size(kSpecial)]
                                         : static_cast<float>(random_() % 40) / 8.0f - 2.5f;
        // The same value may come kept in its slot or as an object, so equality must hold across
        // the two forms.
        if (random_() % 2) return ItemRef::Number(value);
        return ObjectRef(new PeloNumber(context_, value));
      }
      case 2: {
        std::string bytes;
        size_t length = random_() % 4;
        // Lengths 0 to 3 over three bytes give many equal texts and many that begin with one
        // another. The byte 0x80 is negative where char is signed, so signed and unsigned orders
        // differ.
        for (size_t i = 0; i < length; ++i) bytes.push_back("ab\x80"[random_() % 3]);
        auto* text = new PeloText(context_);
        ObjectRef held(text);
        text->AppendText(bytes);
        return held;
      }
      case 3: {
        auto* list = new PeloList(context_);
        ObjectRef held(list);
        // The items are all 1, so lists of the same length, from 0 to 2, are equal.
        for (size_t i = random_() % 3; i > 0; --i) list->Append(ObjectRef(new PeloNumber(context_, 1)));
        return held;
      }
      default: {
        auto* dictionary = new PeloDictionary(context_);
        ObjectRef held(dictionary);
        if (random_() % 2) dictionary->SetObjectForKey("k", ObjectRef(new PeloNumber(context_, 1)).get(), true);
        return held;
      }
    }
  }

 private:
  ObjectContext* context_;
  std::mt19937 random_;
};

// Short lists, and long ones whose numbers each equal more items than a short look
// along their run takes.
TEST_F(ListTest, DeleteObjectsRemovesWhatTheProcedureRemoves) {
  struct Case {
    int items;
    int unwanted;
    unsigned seeds;
  };
  for (const Case& c : {Case{40, 25, 300}, Case{400, 250, 30}}) {
    for (unsigned seed = 1; seed <= c.seeds; ++seed) {
      RandomItems random(&context, seed);
      ObjectRef list = NewList();
      ObjectRef unwanted = NewList();
      // Both lists draw from one generator, the searched one first, so the seed named in a failure
      // is enough to build the pair again.
      for (int i = 0; i < c.items; ++i) AsList(list).Append(random.Next());
      for (int i = 0; i < c.unwanted; ++i) AsList(unwanted).Append(random.Next());
      // Worked out before the deletion changes the list. The items it returns stay valid if the
      // list keeps the same ones, which is what the comparison checks.
      std::vector<Item> expected = ReferenceDeleteObjects(AsList(list).Items(), AsList(unwanted).Items());
      AsList(list).DeleteObjects(As<PeloList>(unwanted.get()));
      std::vector<Item> left(AsList(list).Items().begin(), AsList(list).Items().end());
      ASSERT_EQ(left, expected) << c.items << " items, seed " << seed;
    }
  }
}

}  // namespace
}  // namespace pelo

namespace pelo {
namespace {

// ---- Lists that hold the same list again and again --------------------------------

// Level 0 holds one number; every level above holds the level below twice, so that 30
// levels hold 2^30 numbers through 31 lists. Walks must visit each list once where the
// answer allows it, and stop at their budget where the result itself doubles.
class SharedGraphTest : public ListTest {
 protected:
  static constexpr int kLevels = 30;

  SharedGraphTest() {
    // 4 MiB leaves room for the 31 small lists but not for anything that writes or copies the
    // graph out in full, which would take 2^30 numbers.
    context.memoryBudget = 4 << 20;
    levels.push_back(ListOf({1}));
    for (int level = 1; level <= kLevels; ++level) {
      ObjectRef list = NewList();
      // Both slots hold the same list as shared references, so a level costs one list while the
      // number of paths to the bottom doubles.
      AsList(list).AddPeloObjectAt(kLast, levels.back().get(), false);
      AsList(list).AddPeloObjectAt(kLast, levels.back().get(), false);
      levels.push_back(list);
    }
    ReportErrors();
  }
  PeloList& Top() { return AsList(levels.back()); }

  std::vector<ObjectRef> levels;
};

TEST_F(SharedGraphTest, ContainmentAndStorageSizeVisitEachListOnce) {
  EXPECT_TRUE(Top().HoldsObject(levels[0].get()));
  ObjectRef stranger = NewList();
  // A negative answer needs the whole graph: a search that followed every path would reach the
  // bottom 2^30 times, while one that remembers visited lists looks at 31.
  EXPECT_FALSE(Top().HoldsObject(stranger.get()));
  // A shared add into the bottom would close a cycle, and is refused.
  AsList(levels[0]).AddPeloObjectAt(kLast, levels.back().get(), false);
  EXPECT_NE(Messages().find("LIST::AddPeloObjectAt Error: Invalid object."), std::string::npos);
  // 8 per level of two slots, plus 2^30 numbers of 4 and their slots, in 32 bits.
  uint32_t expected = 4;
  // The unsigned sum wraps as intended. After 30 levels it is (4 + 8) * 2^30 - 8, which is 3 *
  // 2^32 - 8 and leaves 4294967288.
  for (int level = 1; level <= kLevels; ++level) expected = 8 + 2 * expected;
  EXPECT_EQ(static_cast<uint32_t>(Top().GetStorage()), expected);
}

TEST_F(SharedGraphTest, WhatWouldDoubleWithTheGraphStopsAtTheBudgetAndChangesNothing) {
  const std::string before = AsList(levels[3]).GetStorageText();
  EXPECT_EQ(Top().GetAsString(), std::nullopt);
  EXPECT_NE(Messages().find("LIST::GetAsString Error: Not enough memory."), std::string::npos);

  ObjectRef holder = ListOf({5});
  AsList(holder).AddPeloObjectAt(kLast, levels.back().get(), true);  // a deep copy
  AsList(holder).AppendList(&Top(), true);
  // SetFromObject replaces the items, so the copy has to succeed before the old ones go; a failure
  // must leave the 5 in place.
  AsList(holder).SetFromObject(&Top());
  EXPECT_EQ(Describe(holder), "[5]");
  EXPECT_NE(Messages().find("LIST::AddPeloObjectAt Error: Not enough memory."), std::string::npos);
  EXPECT_NE(Messages().find("LIST::AppendList Error: Not enough memory."), std::string::npos);
  EXPECT_NE(Messages().find("LIST::SetFromObject Error: Not enough memory."), std::string::npos);
  // Small parts of the graph still copy and write whole.
  AsList(holder).AddPeloObjectAt(kLast, levels[3].get(), true);
  // Level 3 holds 2^3 = 8 numbers, few enough for the budget, so the refusals above came from size
  // and not from sharing as such.
  EXPECT_EQ(AsList(holder).Items()[1].StorageText(), before);
  // The objects the failed copies made are gone again.
  EXPECT_LT(context.MemoryInUse(), uint64_t{1} << 20);
}

}  // namespace
}  // namespace pelo
