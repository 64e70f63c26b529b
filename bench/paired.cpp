// Alternating pairs and their percentiles.
#include "bench/paired.h"

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace sx::bench {
namespace {

// Times a piece of work against its baseline and reduces the rounds to percentiles. Measure takes
// the wall and CPU cost of one call, RunPaired collects such costs from both sides in alternating
// order, and SpreadOf turns the lists into spreads and medians. The CPU clock read here is that of
// the whole process with all its threads, but not of child processes, so a cost for a child has to
// come from elsewhere.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// A baseline too short to register gives 0 instead of a division by zero.
double Ratio(double a, double b) { return b > 0 ? a / b : 0.0; }

Cost operator+(const Cost& a, const Cost& b) { return {a.wall + b.wall, a.cpu + b.cpu}; }

}  // namespace

// Takes a copy, because it sorts. No values give a spread of zeros.
Spread SpreadOf(std::vector<double> values) {
  if (values.empty()) return {};
  std::sort(values.begin(), values.end());
  auto at = [&](double q) {
    // Nearest rank, counted from 1: of five values the ranks are ceil(0.5) = 1, ceil(2.5) = 3 and
    // ceil(4.5) = 5. The clamp keeps the index inside the list.
    const auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
  };
  return {at(0.1), at(0.5), at(0.9)};
}

Cost Measure(const std::function<void()>& f) {
  const auto start = std::chrono::steady_clock::now();
  const double cpu = CpuSeconds();
  f();
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
          CpuSeconds() - cpu};
}

PairFigures RunPaired(int rounds, const std::function<Cost()>& work,
                      const std::function<Cost()>& baseline) {
  // The costs of this first pair are dropped, since it pays for cold caches and first allocations.
  work();
  baseline();
  std::vector<double> wallRatios, cpuRatios, works, workCpus, baselines, baselineCpus;
  for (int r = 0; r < rounds; ++r) {
    // Work, baseline, baseline, work: whatever the one leaves behind for the
    // next (caches, freed memory) falls on both sides alike.
    const Cost w1 = work();
    const Cost b1 = baseline();
    const Cost b2 = baseline();
    const Cost w2 = work();
    const Cost w = w1 + w2, b = b1 + b2;
    // Halved to give the cost of one run; the ratios below need no halving, as both sums hold two
    // runs.
    works.push_back(w.wall / 2);
    workCpus.push_back(w.cpu / 2);
    baselines.push_back(b.wall / 2);
    baselineCpus.push_back(b.cpu / 2);
    wallRatios.push_back(Ratio(w.wall, b.wall));
    cpuRatios.push_back(Ratio(w.cpu, b.cpu));
  }
  PairFigures f;
  f.wallRatio = SpreadOf(wallRatios);
  f.cpuRatio = SpreadOf(cpuRatios);
  // Wall and CPU medians are taken separately, so they may come from different rounds.
  f.work = {SpreadOf(works).p50, SpreadOf(workCpus).p50};
  f.baseline = {SpreadOf(baselines).p50, SpreadOf(baselineCpus).p50};
  f.rounds = rounds;
  return f;
}

}  // namespace sx::bench
