#include "app/chart_formats.hpp"

#include <array>
#include <string>

#include "app/chart_names.hpp"
#include "console/console.hpp"

namespace newexp {
namespace {

constexpr std::array<std::string_view, 4> kFormatNames = {"text", "csv", "json", "markdown"};

std::string_view class_of(const Chart& chart) {
  return class_names()[static_cast<std::size_t>(chart.class_number - 1)];
}
std::string_view race_of(const Chart& chart) { return race_names()[static_cast<std::size_t>(chart.race_number - 1)]; }

// The console's printing to a stream, as plain text lines: its CR LF line ends become LF, and the blank
// that follows every printed number, at the end of each row, is left out.
class PlainLines final : public ByteSink {
 public:
  explicit PlainLines(ByteSink& out) : out_(out) {}

  void write(std::string_view bytes) override {
    line_.append(bytes);
    if (bytes.empty() || bytes.back() != '\n') return;  // lines are taken when a write ends one
    for (std::size_t end; (end = line_.find("\r\n")) != std::string::npos; line_.erase(0, end + 2)) {
      std::string_view line(line_.data(), end);
      while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
      out_.write(line);
      out_.write("\n");
    }
  }
  void flush() override { out_.flush(); }

 private:
  ByteSink& out_;
  std::string line_;
};

// Each chart as the screen shows it, printed by the screen's own chart printing, under a line that names
// its class and race; a blank line between charts.
void write_text(std::span<const Chart> charts, ByteSink& out) {
  PlainLines lines(out);
  ConsoleSetup setup;
  setup.stream = &lines;
  Console console(setup);
  for (const Chart& chart : charts) {
    if (&chart != &charts.front()) console.print_text("", Ending::EndLine);
    const std::string naming = std::string(class_of(chart)) + " (class " + std::to_string(chart.class_number) + "), " +
                               std::string(race_of(chart)) + " (race " + std::to_string(chart.race_number) + ")";
    // The chart begins with a blank line: its line end ends this line instead, right above the header.
    console.print_text(naming, Ending::ContinueLine);
    print_chart(console, chart_factor(chart), static_cast<Single>(chart.first_level),
                static_cast<Single>(chart.last_level));
  }
}

// No name holds a comma, a quote or a line end, so no CSV field is quoted and no JSON string escaped.

void write_csv(std::span<const Chart> charts, ByteSink& out) {
  out.write("class,race,level,experience\r\n");
  for (const Chart& chart : charts) {
    const std::string names = std::string(class_of(chart)) + "," + std::string(race_of(chart)) + ",";
    for (const ChartRow& row : chart_rows(chart)) {
      out.write(names + std::to_string(row.level) + "," + std::to_string(row.experience) + "\r\n");
    }
  }
}

void write_json(std::span<const Chart> charts, ByteSink& out) {
  out.write("[");
  for (const Chart& chart : charts) {
    out.write(&chart == &charts.front() ? "\n" : ",\n");
    out.write("  {\"class\": \"" + std::string(class_of(chart)) + "\", \"race\": \"" + std::string(race_of(chart)) +
              "\", \"rows\": [\n");
    const std::vector<ChartRow> rows = chart_rows(chart);
    for (const ChartRow& row : rows) {
      out.write("    {\"level\": " + std::to_string(row.level) + ", \"experience\": " + std::to_string(row.experience) +
                (&row == &rows.back() ? "}\n" : "},\n"));
    }
    out.write("  ]}");
  }
  out.write("\n]\n");
}

void write_markdown(std::span<const Chart> charts, ByteSink& out) {
  out.write("| Class | Race | Level | Experience |\n| --- | --- | ---: | ---: |\n");
  for (const Chart& chart : charts) {
    const std::string names = "| " + std::string(class_of(chart)) + " | " + std::string(race_of(chart)) + " | ";
    for (const ChartRow& row : chart_rows(chart)) {
      out.write(names + std::to_string(row.level) + " | " + std::to_string(row.experience) + " |\n");
    }
  }
}

}  // namespace

std::span<const std::string_view> format_names() { return kFormatNames; }

int print_charts(const ChartRequest& request, ByteSink& out) {
  const std::vector<Chart> charts = charts_of(request);
  try {
    switch (request.format) {
      case ChartFormat::PlainText: write_text(charts, out); break;
      case ChartFormat::Csv: write_csv(charts, out); break;
      case ChartFormat::Json: write_json(charts, out); break;
      case ChartFormat::Markdown: write_markdown(charts, out); break;
    }
    out.flush();
  } catch (const ProgramEnd& end) {
    return end.status;
  }
  return 0;
}

}  // namespace newexp
