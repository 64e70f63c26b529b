// The order of a track's requests at the drive's pace, as places round the
// track give it.
#include <gtest/gtest.h>

#include "driver/track_pace.h"

namespace sx::driver {
namespace {

using Pieces = std::vector<TrackPiece>;

struct RoundCase {
  const char* name;
  TrackRound round;
  std::size_t next;
  Pieces pieces;
  std::size_t nextAfter;
};

class PacingARound : public ::testing::TestWithParam<RoundCase> {};

TEST_P(PacingARound, MovesEverySectorOnceInTheOrderTheyPass) {
  const RoundCase& c = GetParam();
  std::size_t next = c.next;
  EXPECT_EQ(PaceRound(c.round, next), c.pieces);
  EXPECT_EQ(next, c.nextAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Rounds, PacingARound,
    ::testing::Values(
        // In number order from the index: one request, and the next track
        // can start at its first place, after the index's gap.
        RoundCase{"NumberOrderFromTheIndex", {0, 1, 2, 3, 4, 5}, 0, {{0, 6}}, 0},
        // From the sector under the head to the end, then from the first up
        // to there: the second starts after the index.
        RoundCase{"NumberOrderFromTheHead", {0, 1, 2, 3, 4, 5}, 4, {{4, 2}, {0, 4}}, 5},
        // Interleaved 2:1: the places in turn, a place between requests;
        // the last ends at the index.
        RoundCase{"Interleaved",
                  {0, 3, 1, 4, 2, 5},
                  0,
                  {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}},
                  0},
        // An odd count goes round twice without a wait.
        RoundCase{"InterleavedOddCount", {0, 5, 1, 6, 2, 7, 3, 8, 4}, 0,
                  {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1}}, 0},
        // Places the work does not move are passed over, and part no run.
        RoundCase{"WithAPlaceOfNoSector", {0, -1, 1, 2}, 3, {{2, 1}, {0, 1}, {1, 1}}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PacingARound, WhatIsLeftOfATrackGoesInNumberOrderRuns) {
  EXPECT_EQ(Unmoved({true, false, false, true, false}), (Pieces{{1, 2}, {4, 1}}));
  EXPECT_TRUE(Unmoved({true, true}).empty());
}

TEST(PacingARound, ARequestARevolutionLateHasFallenBehind) {
  // 18 sectors a track, 200 ms a revolution at the slowest: 11.1 ms each.
  EXPECT_FALSE(FellBehind(2 * 11111 + 1000, 1, 18)) << "on time";
  EXPECT_FALSE(FellBehind(100000, 1, 18)) << "half a revolution late is not yet behind";
  EXPECT_TRUE(FellBehind(200000 + 11111, 1, 18)) << "waited a revolution for its sector";
  EXPECT_FALSE(FellBehind(200000 + 11111, 18, 18)) << "a whole track takes that";
}

}  // namespace
}  // namespace sx::driver
