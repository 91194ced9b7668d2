// format_number against the bare library conversion it is built on (to_chars, 16 significant digits),
// over chart-sized whole numbers and over values of every magnitude.
#include "console/number_text.hpp"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <random>
#include <vector>

namespace {

using newexp::Double;
using newexp::NumberKind;

constexpr std::size_t kValueCount = 4096;

// Whole experience values below 10^9, as the chart prints them.
const std::vector<Double>& chart_values() {
  static const std::vector<Double> values = [] {
    std::mt19937_64 engine(1);
    std::uniform_int_distribution<long> whole(1000, 999'999'999);
    std::vector<Double> v(kValueCount);
    for (Double& value : v) value = static_cast<Double>(whole(engine));
    return v;
  }();
  return values;
}

// Seventeen-digit mantissas from 10^-30 to 10^30: mostly exponent notation, all 16 digits in use.
const std::vector<Double>& any_magnitude_values() {
  static const std::vector<Double> values = [] {
    std::mt19937_64 engine(2);
    std::uniform_real_distribution<Double> mantissa(1.0, 10.0);
    std::uniform_int_distribution<int> exponent(-30, 30);
    std::vector<Double> v(kValueCount);
    for (Double& value : v) value = mantissa(engine) * std::pow(10.0, exponent(engine));
    return v;
  }();
  return values;
}

const std::vector<Double>& values_for(const benchmark::State& state) {
  return state.range(0) == 0 ? chart_values() : any_magnitude_values();
}

void BM_BareToChars(benchmark::State& state) {
  const auto& values = values_for(state);
  std::size_t i = 0;
  char buffer[32];
  for (auto _ : state) {
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, values[i++ % kValueCount], std::chars_format::scientific, 15);
    benchmark::DoNotOptimize(result.ptr);
    benchmark::DoNotOptimize(buffer);
  }
}

void BM_FormatNumberDouble(benchmark::State& state) {
  const auto& values = values_for(state);
  std::size_t i = 0;
  for (auto _ : state) {
    auto text = newexp::format_number(values[i++ % kValueCount], NumberKind::DoublePrecision);
    benchmark::DoNotOptimize(text);
  }
}

void BM_FormatNumberSingle(benchmark::State& state) {
  const auto& values = values_for(state);
  std::size_t i = 0;
  for (auto _ : state) {
    auto text = newexp::format_number(static_cast<newexp::Single>(values[i++ % kValueCount]));
    benchmark::DoNotOptimize(text);
  }
}

// Argument 0: chart values; 1: values of every magnitude.
BENCHMARK(BM_BareToChars)->Arg(0)->Arg(1);
BENCHMARK(BM_FormatNumberDouble)->Arg(0)->Arg(1);
BENCHMARK(BM_FormatNumberSingle)->Arg(0)->Arg(1);

}  // namespace
