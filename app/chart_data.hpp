// The charts as data: a chart is a class and a race over a range of levels, and its rows come from the
// very functions that give the screen's chart its numbers, so that no figure can differ from it.
#pragma once

#include <cstdint>
#include <vector>

#include "app/chart.hpp"
#include "console/types.hpp"

namespace newexp {

enum class ChartFormat { PlainText, Csv, Json, Markdown };

// What a command line asks for: every chart of these classes with these races, over these levels.
struct ChartRequest {
  std::vector<int> classes;  // menu numbers, in menu order
  std::vector<int> races;
  int first_level = kFirstLevel;
  int last_level = kLastLevel;
  ChartFormat format = ChartFormat::PlainText;
};

struct Chart {
  int class_number = 1;
  int race_number = 1;
  int first_level = kFirstLevel;
  int last_level = kLastLevel;
};

struct ChartRow {
  int level = 0;
  std::int64_t experience = 0;  // a whole number far below 2^53: exact
};

// Class by class in menu order, each with its races in menu order.
std::vector<Chart> charts_of(const ChartRequest& request);

Single chart_factor(const Chart& chart);
std::vector<ChartRow> chart_rows(const Chart& chart);

}  // namespace newexp
