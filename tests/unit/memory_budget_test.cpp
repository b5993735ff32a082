// What the memory budget counts for objects against what they take of the heap. A movie
// holds one object many times in a list and copies the list ('W913'), which makes as
// many copies; the heap those copies take is what the budget counts for them, class by
// class, so that an instance held to its budget holds the process to it too.

#include <functional>
#include <string>
#include <vector>

#include "collections/list.h"
#include "component_fixture.h"
#include "platform/heap.h"

namespace pelo {
namespace {

using component_testing::ComponentFixture;
using component_testing::Parameter;
using platform::FourCC;

constexpr int32_t kHolder = 0x18000001;
constexpr int32_t kCopies = 0x18000002;
constexpr int32_t kText = 0x1D000001;
constexpr int32_t kKey = 0x1D000002;
constexpr int32_t kTarget = 0x12000001;
constexpr int32_t kMovieTarget = 0x12000002;
constexpr int32_t kRegion = 0x19000001;
constexpr int32_t kRectangle = 0x10000001;
constexpr int32_t kDate = 0x1B000001;
constexpr int32_t kInnerList = 0x18000004;
constexpr int32_t kDictionary = 0x15000001;
constexpr int32_t kNumberVariable = 5;
constexpr int kDoublings = 12;  // 4,096 copies

class BudgetFixture : public ComponentFixture {
 public:
  using ComponentFixture::Send;

  void SetNumber(float value) { movie.Sprite(kCallingTrack).SetActionVariable(kNumberVariable, value); }
  // The items of the list under the ID; none when there is no list.
  int32_t CountOf(int32_t id) {
    PeloObject* list = Globals().objects.Find(static_cast<ObjectID>(id));
    return As<PeloList>(list) ? As<PeloList>(list)->GetCount() : 0;
  }

  // The holder holds `source` 2^kDoublings times, shared.
  void HoldManyTimes(int32_t source) {
    Send(FourCC("W91E"), {kHolder, source});
    for (int i = 0; i < kDoublings; ++i) Send(FourCC("W91G"), {kHolder, kHolder});
  }
};

// One class: the commands that make the object held, and whether the holder holds it
// many times or holds numbers of its own.
struct BudgetCase {
  const char* label;
  std::function<void(BudgetFixture&)> build;
};

const BudgetCase kBudgetCases[] = {
    {"Texts",
     [](BudgetFixture& f) {
       f.Send(FourCC("WE11"), {kText, std::string("a text of some forty bytes, as names go")});
       f.HoldManyTimes(kText);
     }},
    {"Targets",
     [](BudgetFixture& f) {
       f.Send(FourCC("W313"), {kTarget, std::string("a track whose name is long")});
       f.Send(FourCC("W319"), {kMovieTarget, std::string("an external movie of a long name")});
       f.Send(FourCC("W31I"), {kTarget, kMovieTarget});
       f.HoldManyTimes(kTarget);
     }},
    {"Regions",
     [](BudgetFixture& f) {
       for (int32_t i = 0; i < 4; ++i) {
         f.Send(FourCC("W111"), {kRectangle, 10 * i, 20 * i, 10 * i + 5, 20 * i + 15});
         f.Send(FourCC("WA14"), {kRegion, kRectangle});
       }
       f.HoldManyTimes(kRegion);
     }},
    {"Dates",
     [](BudgetFixture& f) {
       f.Send(FourCC("WC1H"), {kDate});
       f.HoldManyTimes(kDate);
     }},
    {"Lists",
     [](BudgetFixture& f) {
       for (float value : {1.0f, 2.0f, 3.0f}) {
         f.SetNumber(value);
         f.Send(FourCC("W911"), {kInnerList, kNumberVariable});
       }
       f.HoldManyTimes(kInnerList);
     }},
    {"Dictionaries",
     [](BudgetFixture& f) {
       f.SetNumber(2.5f);
       for (const char* key : {"alpha", "beta", "a key longer than sixteen bytes"}) {
         f.Send(FourCC("WE11"), {kKey, std::string(key)});
         f.Send(FourCC("W612"), {kDictionary, kKey, kNumberVariable});
       }
       f.HoldManyTimes(kDictionary);
     }},
    // Numbers of their own, each once: the holder copies itself onto its end.
    {"Numbers",
     [](BudgetFixture& f) {
       f.SetNumber(0.5f);
       f.Send(FourCC("W911"), {kHolder, kNumberVariable});
       for (int i = 0; i < kDoublings; ++i) f.Send(FourCC("W913"), {kHolder, kHolder});
     }},
};

void PrintTo(const BudgetCase& c, std::ostream* out) { *out << c.label; }

class MemoryBudgetTest : public BudgetFixture, public testing::WithParamInterface<BudgetCase> {};

TEST_P(MemoryBudgetTest, CopiesTakeWhatTheBudgetCountsForThem) {
  GetParam().build(*this);
  ASSERT_EQ(CountOf(kHolder), 1 << kDoublings);
  const uint64_t heap = platform::HeapBytesInUse();
  const uint64_t counted = Context().MemoryInUse();
  Send(FourCC("W913"), {kCopies, kHolder});
  ASSERT_EQ(CountOf(kCopies), 1 << kDoublings);
  const double grown = static_cast<double>(platform::HeapBytesInUse()) - static_cast<double>(heap);
  const double charged = static_cast<double>(Context().MemoryInUse() - counted);
  ASSERT_GT(charged, 0);
  EXPECT_LE(grown / charged, 1.25) << grown / (1 << kDoublings) << " bytes a copy on the heap, "
                                   << charged / (1 << kDoublings) << " counted";
  EXPECT_GE(grown / charged, 0.8) << grown / (1 << kDoublings) << " bytes a copy on the heap, "
                                  << charged / (1 << kDoublings) << " counted";
}

INSTANTIATE_TEST_SUITE_P(Classes, MemoryBudgetTest, testing::ValuesIn(kBudgetCases),
                         [](const testing::TestParamInfo<BudgetCase>& info) { return info.param.label; });

// Copy after copy of a list of texts into lists of their own: the budget refuses the
// copies that would pass it, and what was made stays within it.
TEST_F(BudgetFixture, CopiesStopWithinTheBudget) {
  Send(FourCC("WE11"), {kText, std::string("a text of some forty bytes, as names go")});
  HoldManyTimes(kText);
  constexpr uint64_t kRoom = uint64_t{4} << 20;
  Context().memoryBudget = Context().MemoryInUse() + kRoom;
  const uint64_t heap = platform::HeapBytesInUse();
  int made = 0;
  for (int32_t copies = kCopies; copies < kCopies + 6; ++copies) {
    Send(FourCC("W913"), {copies, kHolder});
    made += CountOf(copies) > 0 ? 1 : 0;
  }
  EXPECT_GE(made, 1);
  EXPECT_LT(made, 6);
  EXPECT_LE(static_cast<double>(platform::HeapBytesInUse() - heap), 1.25 * kRoom);
}

}  // namespace
}  // namespace pelo
