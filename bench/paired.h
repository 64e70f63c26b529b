// Paired timing: a piece of work and its baseline run alternately, round
// after round in one run, so that whatever else the machine does falls on
// both alike. The figure is the spread of the per-round ratios rather than
// a ratio of two medians taken apart.
#pragma once

#include <functional>
#include <vector>

namespace sx::bench {

struct Spread {
  double p10 = 0, p50 = 0, p90 = 0;
};

// The 10th, 50th and 90th percentiles of `values` (nearest rank).
Spread SpreadOf(std::vector<double> values);

// What one run of a piece of work cost: wall-clock seconds, and the CPU
// seconds (user and system) spent on it, which other load on the machine
// disturbs far less.
struct Cost {
  double wall = 0;
  double cpu = 0;
};

struct PairFigures {
  Spread wallRatio;  // work / baseline, per round
  Spread cpuRatio;
  Cost work;  // medians of one run
  Cost baseline;
  int rounds = 0;
};

// One warm-up pair, then `rounds` rounds of work, baseline, baseline, work;
// a round's ratio is that of its two works to its two baselines.
PairFigures RunPaired(int rounds, const std::function<Cost()>& work,
                      const std::function<Cost()>& baseline);

// What `f` costs this process once.
Cost Measure(const std::function<void()>& f);

}  // namespace sx::bench
