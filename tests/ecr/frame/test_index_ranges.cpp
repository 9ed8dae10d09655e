// Index ranges that restrict a receive, and the walk a driver makes over them.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "ecr/frame/config.h"
#include "ecr/frame/connection.h"
#include "ecr/frame/index_ranges.h"

using namespace ecr;

namespace {

using Ranges = std::vector<std::pair<uint32_t, uint32_t>>;

// Reads through the index accessors without sorting, so a comparison checks the order of the
// ranges as well as their bounds.
Ranges Content(const CIndexRanges& ranges) {
    Ranges out;
    for (int i = 0; i < ranges.GetCount(); ++i) out.emplace_back(ranges.GetStart(i), ranges.GetEnd(i));
    return out;
}

// The configuration is built on the connection and the ranges on the configuration, so the members
// must stay declared in this order.
struct RangesFixture : ::testing::Test {
    CEcrConnection connection;
    CEcrConfig config{connection};
    CIndexRanges ranges{config};
};

}  // namespace

using IndexRanges = RangesFixture;

TEST_F(IndexRanges, SortedAddsMergeOverlapsAndNeighbours) {
    struct Case { Ranges added; Ranges result; };
    // An end below its start is raised to the start, so 7 to 3 becomes 7 to 7. Ranges with the
    // same start stay apart in the order added. In the longest case 2 to 35 overlaps 1 to 5,
    // swallows 10 to 12 and reaches into 30 to 40, which leaves 1 to 40.
    const Case cases[] = {
        {{{7, 3}}, {{7, 7}}},
        {{{10, 20}, {15, 30}}, {{10, 30}}},
        {{{1, 2}, {3, 5}}, {{1, 5}}},
        {{{20, 22}, {1, 2}}, {{1, 2}, {20, 22}}},
        {{{5, 10}, {5, 20}}, {{5, 10}, {5, 20}}},
        {{{5, 20}, {5, 10}}, {{5, 20}, {5, 10}}},
        {{{1, 3}, {10, 12}, {4, 9}}, {{1, 12}}},
        {{{30, 40}, {1, 5}, {10, 12}, {2, 35}}, {{1, 40}}},
        {{{0xFFFFFFF0, 0xFFFFFFFF}, {1, 0xFFFFFFFF}}, {{1, 0xFFFFFFFF}}},
    };
    for (const auto& c : cases) {
        ranges.Reset();
        for (const auto& [from, to] : c.added) ranges.AddRange(from, to);
        EXPECT_EQ(Content(ranges), c.result);
    }
}

TEST_F(IndexRanges, UnsortedKeepsTheOrderAdded) {
    // With sorting off nothing is merged either: 1 to 2 and 2 to 30 share index 2 and still stay
    // two ranges.
    config.SetSortIndex(false);
    ranges.AddRange(20, 22);
    ranges.AddRange(1, 2);
    ranges.AddRange(2, 30);
    EXPECT_EQ(Content(ranges), (Ranges{{20, 22}, {1, 2}, {2, 30}}));
}

TEST_F(IndexRanges, TextsReadLeniently) {
    ranges.AddRangeText("12", "15");
    ranges.AddRangeText("abc", "");
    ranges.AddRangeText("-5", "99999999999");
    // Text without digits counts as 0. The last range swallows 12 to 15, but 0 to 0 stays because
    // it has the same start.
    EXPECT_EQ(Content(ranges), (Ranges{{0, 0}, {0, 0xFFFFFFFF}})) << "a negative start is held at 0, the huge end at the top";
}

TEST_F(IndexRanges, EmptyListAnswers) {
    EXPECT_EQ(ranges.GetFirstStart(), 0u);
    EXPECT_EQ(ranges.GetFirstEnd(), 1u);
    EXPECT_EQ(ranges.GetFirstLength(), 1u);
    EXPECT_TRUE(ranges.IsAtLast());
    EXPECT_TRUE(ranges.IsExhausted());
    // Reading the flag clears it, so the second call answers false.
    EXPECT_TRUE(ranges.TakeMoreFlag());
    EXPECT_FALSE(ranges.TakeMoreFlag());
    EXPECT_EQ(ranges.Next(true), 1u);
    ranges.PopRange();
    EXPECT_EQ(ranges.GetCurrent(), 0u);
}

TEST_F(IndexRanges, WalkSkipsGapsAndEnds) {
    ranges.AddRange(1, 2);
    ranges.AddRange(5, 5);
    EXPECT_EQ(ranges.GetFirstLength(), 2u);
    ranges.TakeMoreFlag();
    // Index 2 ends the first range, so the next step drops that range and jumps over 3 and 4 to 5.
    // The list is not exhausted yet because a second range waits.
    ranges.SetCurrent(2);
    EXPECT_FALSE(ranges.IsExhausted());
    EXPECT_EQ(ranges.Next(true), 5u);
    EXPECT_TRUE(ranges.TakeMoreFlag()) << "a range remains";
    EXPECT_TRUE(ranges.IsAtLast());
    // 0 means the walk is over, and the last range has been removed by then.
    EXPECT_EQ(ranges.Next(true), 0u);
    EXPECT_FALSE(ranges.TakeMoreFlag());
    EXPECT_EQ(ranges.GetCount(), 0);

    // A fresh walk starts below the first range and jumps to it.
    ranges.AddRange(10, 11);
    ranges.SetCurrent(0);
    std::vector<uint32_t> visited;
    for (uint32_t i = ranges.Next(true); i != 0; i = ranges.Next(true)) visited.push_back(i);
    EXPECT_EQ(visited, (std::vector<uint32_t>{10, 11}));
}

TEST_F(IndexRanges, RangeEndingAtTheTopIndex) {
    // "0" to a huge number is how a host asks for everything from 0 on.
    ranges.AddRangeText("0", "99999999999");
    // The range from 0 to 0xFFFFFFFF holds one index more than 32 bits can count.
    EXPECT_EQ(ranges.GetFirstLength(), 0xFFFFFFFFu) << "held at the top, not wrapped to 0";

    // The walk over a range that ends at the highest index stops there instead of starting
    // the range again from its first index.
    ranges.Reset();
    ranges.AddRange(0xFFFFFFFE, 0xFFFFFFFF);
    ranges.SetCurrent(0xFFFFFFFD);
    std::vector<uint32_t> visited;
    // The size limit ends the loop even if the walk were to start over at the top index.
    for (uint32_t i = ranges.Next(true); i != 0 && visited.size() < 5; i = ranges.Next(true))
        visited.push_back(i);
    EXPECT_EQ(visited, (std::vector<uint32_t>{0xFFFFFFFE, 0xFFFFFFFF}));
    EXPECT_EQ(ranges.GetCount(), 0);
}

TEST_F(IndexRanges, NextWithoutSkipJustCounts) {
    ranges.AddRange(5, 6);
    ranges.SetCurrent(6);
    // Without skipping, the index moves past the end at 6 to 7 and the range stays in the list.
    EXPECT_EQ(ranges.Next(false), 7u);
    EXPECT_TRUE(ranges.IsExhausted());
    EXPECT_EQ(ranges.GetCount(), 1);
}
