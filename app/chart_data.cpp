#include "app/chart_data.hpp"

namespace newexp {

std::vector<Chart> charts_of(const ChartRequest& request) {
  std::vector<Chart> charts;
  for (const int class_number : request.classes) {
    for (const int race_number : request.races) {
      charts.push_back({class_number, race_number, request.first_level, request.last_level});
    }
  }
  return charts;
}

Single chart_factor(const Chart& chart) {
  return experience_factor(class_multiplier(chart.class_number), race_modifier(chart.race_number));
}

std::vector<ChartRow> chart_rows(const Chart& chart) {
  const Single factor = chart_factor(chart);
  std::vector<ChartRow> rows;
  for (int level = chart.first_level; level <= chart.last_level; ++level) {
    rows.push_back({level, static_cast<std::int64_t>(experience_for_level(factor, level))});
  }
  return rows;
}

}  // namespace newexp
