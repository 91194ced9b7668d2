// The charts as plain text, CSV, JSON or Markdown, written to a byte stream.
#pragma once

#include <span>
#include <string_view>

#include "app/chart_data.hpp"
#include "console/io.hpp"

namespace newexp {

// In the order of ChartFormat.
std::span<const std::string_view> format_names();

// Writes every chart of `request` to `out` in its format and returns 0, or 1 where `out` fails (it has
// said why on standard error). The bytes are the same on every system: plain text, JSON and Markdown end
// their lines with LF, as the text tools that read them do, and CSV with CR LF, as its standard says.
int print_charts(const ChartRequest& request, ByteSink& out);

}  // namespace newexp
