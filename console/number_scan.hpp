// Reading one typed number from an entry item.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "console/extended.hpp"
#include "console/types.hpp"

namespace newexp {

enum class ScanFailure { None, Overflow, TypeMismatch };

struct ScanResult {
  ScanFailure failure = ScanFailure::None;
  Single value = 0;     // valid when failure is None
  std::size_t end = 0;  // index of the first character after the number and its type character
};

// Pure: skips leading blanks at `start`, reads one number (decimal, &H hex, &O / & octal, with an
// optional type character) and converts it to a Single. Never fails for malformed text: it reads
// what forms a number, possibly nothing (the value 0), and says where it stopped.
ScanResult scan_number(std::string_view text, std::size_t start = 0);

// The message shown for a failure: "Overflow" or "Type mismatch" ("" for None).
const char* failure_message(ScanFailure failure);

// The factors that scale a decimal significand: the Extended nearest to 10^power for power = ±1..±7,
// ±8b (b = 1..7) and ±64c (c = 1..5).
struct PowerOfTen {
  int power;
  Extended value;
};
std::span<const PowerOfTen> power_of_ten_table();

}  // namespace newexp
