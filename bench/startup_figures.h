#pragma once

// What both start-up benchmarks print alike: medians, the connector's ratio to the bare window with
// the range of the rounds' own ratios, and lists of library names. A figure of 0 is a round that
// gave none.

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

inline double Median(std::vector<double> v) {
  v.erase(std::remove(v.begin(), v.end(), 0.0), v.end());
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

inline double Fastest(const std::vector<double>& v) {
  double least = 0;
  for (const double x : v) {
    if (x > 0 && (least == 0 || x < least)) least = x;
  }
  return least;
}

// The ratio of the medians, the range of the rounds' own ratios, and the ratio of the least figures
// (the starts the machine disturbed least). `mine` and `bare` hold one figure per round, in order.
inline void PrintRatio(const char* what, const std::vector<double>& mine, const std::vector<double>& bare) {
  std::vector<double> rounds;
  for (std::size_t i = 0; i < std::min(mine.size(), bare.size()); ++i) {
    if (mine[i] > 0 && bare[i] > 0) rounds.push_back(mine[i] / bare[i]);
  }
  if (rounds.empty() || Median(bare) <= 0) return;
  std::printf("    %-12s %5.2f   (rounds %.2f-%.2f; least figures %.2f)\n", what, Median(mine) / Median(bare),
              *std::min_element(rounds.begin(), rounds.end()), *std::max_element(rounds.begin(), rounds.end()),
              Fastest(mine) / Fastest(bare));
}

inline void PrintNames(const char* title, const std::set<std::string>& names) {
  std::printf("  %s (%zu):", title, names.size());
  std::size_t column = 100;
  for (const std::string& name : names) {
    if (column + name.size() + 1 > 100) {
      std::printf("\n     ");
      column = 5;
    }
    std::printf(" %s", name.c_str());
    column += name.size() + 1;
  }
  std::printf("\n");
}

// The names in `mine` that `bare` lacks.
inline std::set<std::string> Beyond(const std::set<std::string>& mine, const std::set<std::string>& bare) {
  std::set<std::string> extra;
  for (const std::string& name : mine) {
    if (!bare.count(name)) extra.insert(name);
  }
  return extra;
}
