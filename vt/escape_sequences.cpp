#include "vt/escape_sequences.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "vt/answer_sequences.hpp"
#include "vt/sequence_keys.hpp"

namespace newexp {
namespace {

// What a sequence means: a key, an answer, or nothing for the program (a report it never asked for).
using Meaning = std::optional<TerminalInput>;

Meaning as_meaning(std::optional<TerminalKey> key) {
  if (!key) return std::nullopt;
  return *key;
}

constexpr bool is_parameter(std::uint8_t c) { return c >= 0x30 && c <= 0x3F; }
constexpr bool is_intermediate(std::uint8_t c) { return c >= 0x20 && c <= 0x2F; }
constexpr bool is_final(std::uint8_t c) { return c >= 0x40 && c <= 0x7E; }
constexpr bool is_digit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// Plain: the parameters are well formed and no intermediate byte came; only keys and our answers are.
enum class Form { Plain, Other };

Meaning interpret_csi(std::string_view params, Form form, char final) {
  // A private marker (< = > ?) only comes in answers.
  if (!params.empty() && params[0] >= '<' && params[0] <= '?') {
    return form == Form::Plain ? private_csi_answer(params, final) : std::nullopt;
  }
  if (form != Form::Plain) return kUnknownKey;
  return as_meaning(csi_key(params, final));
}

// ESC [ parameters intermediates final. `s` starts with ESC [.
Scan scan_csi(std::string_view s) {
  if (s.size() < 3) return Scan::needs_more();
  if (s[2] == '[') {  // the Linux console's F1-F5: ESC [ [ A to E
    if (s.size() < 4) return Scan::needs_more();
    const auto c = static_cast<std::uint8_t>(s[3]);
    if (c >= 'A' && c <= 'E') return Scan::complete(4, named_key(function_key(c - 'A' + 1)));
    return is_final(c) ? Scan::complete(4, kUnknownKey) : Scan::typed();
  }
  std::size_t params_end = std::string_view::npos;
  bool malformed = false;
  for (std::size_t i = 2; i < s.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(s[i]);
    const std::size_t end = params_end == std::string_view::npos ? i : params_end;
    if (is_parameter(c)) {
      malformed |= params_end != std::string_view::npos;  // a parameter after an intermediate
    } else if (is_intermediate(c)) {
      // rxvt's Shift with the editing and function keys: CSI n $, complete at the '$'.
      if (c == '$' && params_end == std::string_view::npos && all_digits(s.substr(2, i - 2))) {
        return Scan::complete(i + 1, interpret_csi(s.substr(2, i - 2), Form::Plain, '$'));
      }
      if (params_end == std::string_view::npos) params_end = i;
    } else if (is_final(c)) {
      const std::string_view params = s.substr(2, end - 2);
      if (!malformed && c == 'y' && s.substr(end, i - end) == "$") return Scan::complete(i + 1, mode_answer(params));
      const Form form = !malformed && params_end == std::string_view::npos ? Form::Plain : Form::Other;
      return Scan::complete(i + 1, interpret_csi(params, form, static_cast<char>(c)));
    } else {
      return Scan::typed();
    }
  }
  return Scan::needs_more();
}

// ESC O [[n ;] m] final, m the modifier: SS3 5 w is Ctrl with keypad Home, and mlterm sends it as
// SS3 0 ; 5 w. Parameters in another form (more than two digits to a number, more than two numbers)
// show that the bytes were typed. `s` starts with ESC O.
Scan scan_ss3(std::string_view s) {
  constexpr std::size_t kMostDigits = 2;
  std::size_t digits = 0;
  bool separated = false;
  for (std::size_t i = 2; i < s.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(s[i]);
    if (is_digit(c)) {
      if (++digits > kMostDigits) return Scan::typed();
      continue;
    }
    if (c == ';') {
      if (separated) return Scan::typed();
      separated = true;
      digits = 0;
      continue;
    }
    if (!is_final(c)) return Scan::typed();
    const std::vector<int> parameters = parameter_numbers(s.substr(2, i - 2));
    const int modifier = parameters.empty() ? -1 : parameters.back();
    return Scan::complete(i + 1, ss3_key(modifier, static_cast<char>(c)));
  }
  return Scan::needs_more();
}

// A control string: DCS (ESC P), OSC (ESC ]), SOS (ESC X), PM (ESC ^) or APC (ESC _), ended by ST
// (ESC \) or BEL. Any other control byte, or an Esc that is not ST, shows it was typed, not sent.
Scan scan_control_string(std::string_view s) {
  for (std::size_t i = 2; i < s.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(s[i]);
    std::size_t length = 0;
    if (c == 0x07) {
      length = i + 1;
    } else if (c == 0x1b) {
      if (i + 1 == s.size()) return Scan::needs_more();
      if (s[i + 1] != '\\') return Scan::typed();
      length = i + 2;
    } else if (c < 0x20 || c == 0x7F) {
      return Scan::typed();
    } else {
      continue;
    }
    const std::string_view payload = s.substr(2, i - 2);
    if (s[1] == 'P') return Scan::complete(length, device_control_answer(payload));
    if (s[1] == ']') return Scan::complete(length, operating_system_answer(payload));
    return Scan::complete(length, std::nullopt);
  }
  return Scan::needs_more();
}

bool is_string_introducer(char c) { return c == 'P' || c == ']' || c == 'X' || c == '^' || c == '_'; }

}  // namespace

bool is_sequence_introducer(char c) { return c == '[' || c == 'O' || is_string_introducer(c); }

Scan scan_escape_sequence(std::string_view s) {
  const std::string_view window = s.substr(0, kMaxSequence);
  Scan scan = s[1] == '[' ? scan_csi(window) : s[1] == 'O' ? scan_ss3(window) : scan_control_string(window);
  if (scan.status == Scan::Status::NeedsMore && s.size() > kMaxSequence) return Scan::typed();
  return scan;
}

}  // namespace newexp
