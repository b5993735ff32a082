/*
 * Checks the byte-set scans by running them beside plain loops that look at one byte at a time,
 * over many sets and texts. Each test seeds its own generator with a constant, draws sets from
 * SetsToTry and texts from RandomText, then compares the two answers. The parameterised tests
 * repeat this for the portable, SSSE3 and AVX2 paths. The later ones compare the free functions
 * with the portable path, and the checkpoints with a recount from the start of the text.
 */
#include "collections/text_scan.h"

#include <gtest/gtest.h>

#include <array>
#include <bitset>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace pelo {
namespace {

using Members = std::bitset<256>;

// The loop the text counted words and lines with before the scans: one table lookup per
// byte. The scans must count exactly as it does.
int64_t CountRunsByTable(std::string_view bytes, const Members& members, bool afterRun) {
  // Needs no initial value, since the next loop writes all 256 entries.
  std::array<bool, 256> isDelimiter;
  for (size_t byte = 0; byte < isDelimiter.size(); ++byte) isDelimiter[byte] = members.test(byte);
  int64_t count = 0;
  // Starting inside a run means leading non-members continue it and are not counted again. With
  // space as the only member, "ab cd" gives 2 when afterRun is false and 1 when it is true.
  bool inRun = afterRun;
  for (char byte : bytes) {
    // char may be signed, so without the cast a byte such as 0xFF would index before the array.
    const bool delimiter = isDelimiter[static_cast<unsigned char>(byte)];
    // A run is counted at its first byte, so one cut off by the end of the text still counts.
    if (!delimiter && !inRun) ++count;
    inRun = !delimiter;
  }
  return count;
}

int64_t NonMembersByLoop(std::string_view bytes, const Members& members) {
  int64_t count = 0;
  for (char byte : bytes) count += members.test(static_cast<unsigned char>(byte)) ? 0 : 1;
  return count;
}

// The search includes `from` itself. Finding nothing gives the size, as does starting at the size.
size_t FindNextByLoop(std::string_view bytes, const Members& members, size_t from, bool member) {
  for (size_t i = from; i < bytes.size(); ++i)
    if (members.test(static_cast<unsigned char>(bytes[i])) == member) return i;
  return bytes.size();
}

size_t FindPreviousByLoop(std::string_view bytes, const Members& members, size_t before, bool member) {
  // `before` is exclusive. The test looks at i before the decrement, so 0 ends the loop without
  // reading a byte.
  for (size_t i = before; i-- > 0;)
    if (members.test(static_cast<unsigned char>(bytes[i])) == member) return i;
  return kNotFound;
}

// Bytes in a block of exactly their size, so that a scan reading past them trips the
// address sanitizer.
class ExactBytes {
 public:
  explicit ExactBytes(const std::string& bytes) : size_(bytes.size()) {
    // An empty text leaves block_ null, so the zero-length cases hand the scans a null pointer
    // that they must not read through.
    if (size_ == 0) return;
    block_ = std::make_unique<char[]>(size_);
    std::copy(bytes.begin(), bytes.end(), block_.get());
  }
  std::string_view View() const { return {block_.get(), size_}; }
  const uint8_t* Data() const { return reinterpret_cast<const uint8_t*>(block_.get()); }

 private:
  std::unique_ptr<char[]> block_;
  size_t size_;
};

// Random sets of every density, and the ones at the edges.
std::vector<Members> SetsToTry(std::mt19937_64& random) {
  std::vector<Members> sets;
  sets.emplace_back();          // no delimiters
  sets.emplace_back().set();    // every byte
  Members edges;
  // These sit at the ends of the low and high nibble ranges and on both sides of 0x80, where
  // ByteSet passes from its low rows to its high rows.
  for (int byte : {0, 0x0F, 0x10, 0x7F, 0x80, 0x8F, 0xF0, 0xFF}) edges.set(byte);
  sets.push_back(edges);
  sets.push_back(~edges);
  Members spaces;
  for (char byte : std::string_view(" \t\r\n")) spaces.set(static_cast<unsigned char>(byte));
  sets.push_back(spaces);
  // Each density is a chance out of 256 per byte: 128 takes about half of the values, while 1
  // takes one on average and may leave the set empty.
  for (int density : {1, 8, 50, 128, 250}) {
    for (int n = 0; n < 3; ++n) {
      Members set;
      std::uniform_int_distribution<int> pick(0, 255);
      for (int byte = 0; byte < 256; ++byte)
        if (pick(random) < density) set.set(byte);
      sets.push_back(set);
    }
  }
  return sets;
}

// A text mostly of bytes near the set's edges, so that runs are short and long.
std::string RandomText(std::mt19937_64& random, size_t length, const Members& members) {
  std::vector<uint8_t> inside, outside;
  for (int byte = 0; byte < 256; ++byte) (members.test(byte) ? inside : outside).push_back(static_cast<uint8_t>(byte));
  std::uniform_int_distribution<int> coin(0, 99);
  std::uniform_int_distribution<int> anyByte(0, 255);
  // Drawn once per text, so one text may be nearly all non-members, with long runs, and the next
  // an even mix, with short ones.
  const int insideShare = coin(random);
  std::string text(length, '\0');
  for (char& byte : text) {
    const std::vector<uint8_t>& from = coin(random) < insideShare ? inside : outside;
    // The full set has no outside bytes and the empty set no inside ones. Drawing any byte then
    // avoids a remainder by zero.
    byte = static_cast<char>(from.empty() ? anyByte(random) : from[random() % from.size()]);
  }
  return text;
}

// Mostly one below, at and one above multiples of 16, the width of an SSSE3 register, and of 32,
// that of an AVX2 one, so that full blocks and leftovers both occur.
const size_t kLengths[] = {0, 1, 2, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 128, 129, 200, 257};

class ScanPathTest : public testing::TestWithParam<ScanPath> {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so instructions the processor lacks are
    // never reached.
    if (!ScanPathRuns(GetParam())) GTEST_SKIP() << ScanPathName(GetParam()) << " does not run on this processor";
  }
  const ScanFunctions& Scans() const { return ScanFunctionsOf(GetParam()); }
};

TEST_P(ScanPathTest, CountsRunsAsTheTableLoopDoes) {
  std::mt19937_64 random(1);
  for (const Members& members : SetsToTry(random)) {
    const ByteSet set(members);
    for (size_t length : kLengths) {
      const std::string text = RandomText(random, length, members);
      const ExactBytes bytes(text);
      for (bool afterRun : {false, true}) {
        const RunTally tally = Scans().countRuns(bytes.Data(), length, set, afterRun);
        EXPECT_EQ(tally.runs, CountRunsByTable(text, members, afterRun)) << "length " << length;
        // The byte total does not depend on afterRun, so the same value is expected in both
        // rounds.
        EXPECT_EQ(tally.bytesInRuns, NonMembersByLoop(text, members)) << "length " << length;
      }
    }
  }
}

TEST_P(ScanPathTest, CountsLongTextsAsTheTableLoopDoes) {
  std::mt19937_64 random(2);
  for (const Members& members : SetsToTry(random)) {
    // The random extra of 0 to 63 bytes varies the tail, and the length can expose a narrow
    // counter that wraps, which short texts may hide.
    const std::string text = RandomText(random, 100'000 + random() % 64, members);
    const ExactBytes bytes(text);
    EXPECT_EQ(Scans().countRuns(bytes.Data(), text.size(), ByteSet(members), false).runs,
              CountRunsByTable(text, members, false));
  }
}

TEST_P(ScanPathTest, FindsTheNextAndPreviousMemberAndNonMember) {
  std::mt19937_64 random(3);
  for (const Members& members : SetsToTry(random)) {
    const ByteSet set(members);
    for (size_t length : kLengths) {
      const std::string text = RandomText(random, length, members);
      const ExactBytes bytes(text);
      // The end position is included: there findNext must return the length, and findPrevious may
      // read up to the last byte. At 0 findPrevious must return kNotFound.
      for (size_t position = 0; position <= length; ++position) {
        for (bool member : {true, false}) {
          EXPECT_EQ(Scans().findNext(bytes.Data(), length, set, position, member),
                    FindNextByLoop(text, members, position, member))
              << "from " << position << " of " << length << (member ? " member" : " non-member");
          EXPECT_EQ(Scans().findPrevious(bytes.Data(), set, position, member),
                    FindPreviousByLoop(text, members, position, member))
              << "before " << position << " of " << length << (member ? " member" : " non-member");
        }
      }
    }
  }
}

TEST_P(ScanPathTest, ClassifiesABlockOfAnyLength) {
  std::mt19937_64 random(7);
  for (const Members& members : SetsToTry(random)) {
    const ByteSet set(members);
    for (size_t count = 0; count <= 64; ++count) {
      const std::string text = RandomText(random, count, members);
      const ExactBytes bytes(text);
      uint64_t expected = 0;
      // Bit i stands for byte i, so "a b" with space as the member gives 2. The bool is widened
      // before the shift because i reaches 63. Bits from count upwards stay zero, and the scan
      // must leave them so.
      for (size_t i = 0; i < count; ++i) expected |= uint64_t{members.test(static_cast<uint8_t>(text[i]))} << i;
      EXPECT_EQ(Scans().memberMask(bytes.Data(), count, set), expected) << count << " bytes";
    }
  }
}

// The last argument makes the path's name part of the test name, so a failure shows which path
// gave it.
INSTANTIATE_TEST_SUITE_P(AllPaths, ScanPathTest,
                         testing::Values(ScanPath::kPortable, ScanPath::kSSSE3, ScanPath::kAVX2),
                         [](const testing::TestParamInfo<ScanPath>& info) {
                           return std::string(ScanPathName(info.param));
                         });

TEST(ByteSetTest, HoldsExactlyItsMembersInBothForms) {
  std::mt19937_64 random(4);
  for (const Members& members : SetsToTry(random)) {
    const ByteSet set(members);
    for (int byte = 0; byte < 256; ++byte) {
      // The low nibble picks the row and the lower three bits of the high nibble pick the bit.
      // Space, 0x20, is bit 2 of low row 0; 0xA3 is bit 2 of high row 3.
      const uint8_t row = (byte < 128 ? set.LowRows() : set.HighRows())[byte & 0x0F];
      EXPECT_EQ(set.Contains(static_cast<uint8_t>(byte)), members.test(byte)) << byte;
      EXPECT_EQ(((row >> ((byte >> 4) & 7)) & 1) != 0, members.test(byte)) << byte;
    }
  }
}

TEST(ScanTest, TheFastestPathAnswersAsThePortableOne) {
  std::mt19937_64 random(5);
  // The portable path can serve as the reference here because ScanPathTest holds it to the plain
  // loops.
  const ScanFunctions& portable = ScanFunctionsOf(ScanPath::kPortable);
  for (const Members& members : SetsToTry(random)) {
    const ByteSet set(members);
    const std::string text = RandomText(random, 1000, members);
    const auto* data = reinterpret_cast<const uint8_t*>(text.data());
    EXPECT_EQ(CountRuns(text, set, true).runs, portable.countRuns(data, text.size(), set, true).runs);
    for (size_t position : {size_t{0}, size_t{1}, size_t{500}, text.size()}) {
      EXPECT_EQ(FindNextMember(text, set, position), portable.findNext(data, text.size(), set, position, true));
      EXPECT_EQ(FindNextNonMember(text, set, position), portable.findNext(data, text.size(), set, position, false));
      EXPECT_EQ(FindPreviousMember(text, set, position), portable.findPrevious(data, set, position, true));
      EXPECT_EQ(FindPreviousNonMember(text, set, position), portable.findPrevious(data, set, position, false));
    }
  }
}

// Checkpoints.

TEST(RunCheckpointsTest, CountRunsBeforeAnyPositionAsAScanFromTheStart) {
  std::mt19937_64 random(6);
  constexpr size_t kSpacing = RunCheckpoints::kSpacing;
  for (const Members& members : SetsToTry(random)) {
    const ByteSet set(members);
    // The 123 bytes past the fifth spacing let questions fall beyond the last whole one.
    const std::string text = RandomText(random, 5 * kSpacing + 123, members);
    // Made anew for each set and text, since run counts taken for one pair say nothing about
    // another.
    RunCheckpoints checkpoints;
    ASSERT_TRUE(checkpoints.Prepare(text.size()));
    // Far first, then near: checkpoints built for one question serve the later ones.
    std::vector<size_t> positions = {text.size(), 0, 1, kSpacing - 1, kSpacing, kSpacing + 1, 3 * kSpacing,
                                     5 * kSpacing, 5 * kSpacing + 1};
    // The added 1 lets the end of the text be drawn too. The random order makes questions jump
    // back and forth.
    for (int n = 0; n < 20; ++n) positions.push_back(random() % (text.size() + 1));
    for (size_t position : positions)
      EXPECT_EQ(checkpoints.RunsBefore(text, set, position),
                CountRunsByTable(std::string_view(text).substr(0, position), members, false))
          << "before " << position;
  }
}

TEST(RunCheckpointsTest, GrowOnlyAsFarAsTheQuestionsReach) {
  const Members members = Members().set(' ');
  // Words start every 5 bytes and the questions step by 97, which shares no factor with 5, so the
  // cuts fall at each offset within a word. Before 97 there are 20 runs, starting at 0, 5 and so
  // on up to 95.
  std::string text;
  while (text.size() < 3 * RunCheckpoints::kSpacing) text += "word ";
  RunCheckpoints checkpoints;
  ASSERT_TRUE(checkpoints.Prepare(text.size()));
  // Ascending questions, as a walk through the lines asks them.
  for (size_t position = 0; position <= text.size(); position += 97)
    ASSERT_EQ(checkpoints.RunsBefore(text, ByteSet(members), position),
              CountRunsByTable(std::string_view(text).substr(0, position), members, false))
        << "before " << position;
}

TEST(RunCheckpointsTest, CountFromTheStartWhenNeverPrepared) {
  RunCheckpoints checkpoints;
  const std::string text = "ab cd ef";
  // The first 4 bytes are "ab c". The second run counts although the position cuts it, because its
  // first byte lies before the cut.
  EXPECT_EQ(checkpoints.RunsBefore(text, ByteSet(Members().set(' ')), 4), 2);
}

}  // namespace
}  // namespace pelo
