#include "vt/answer_sequences.hpp"

#include <cstddef>
#include <string>
#include <vector>

#include "vt/sequence_parameters.hpp"

namespace newexp {
namespace {

// The longest text taken from an answer that holds the terminal's own words (its colour, its name);
// X colour specifications and the names that terminals give are shorter.
constexpr std::size_t kMaxAnswerText = 64;

bool is_printable_text(std::string_view text) {
  if (text.empty() || text.size() > kMaxAnswerText) return false;
  for (const char c : text) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

// The version answer (XTVERSION): ">|" and the terminal's name and version.
std::optional<TerminalInput> version_answer(std::string_view payload) {
  const std::string_view text = payload.substr(2);
  if (!is_printable_text(text)) return std::nullopt;
  return TerminalVersionReply{std::string(text)};
}

}  // namespace

std::optional<TerminalInput> private_csi_answer(std::string_view params, char final) {
  // The primary device attributes are one of ours, whatever the terminal's attributes.
  if (params[0] == '?' && final == 'c') return DeviceAttributesReply{};
  if (params[0] == '?' && final == 'u') {
    const std::vector<int> flags = parameter_numbers(params.substr(1));
    return KeyboardProtocolReply{flags.empty() ? 0 : flags[0]};
  }
  return std::nullopt;
}

std::optional<TerminalInput> mode_answer(std::string_view params) {
  if (params.size() < 2 || params[0] != '?') return std::nullopt;
  const std::vector<int> p = parameter_numbers(params.substr(1));
  if (p.size() != 2 || p[0] < 0 || p[1] < 0) return std::nullopt;
  return ModeReport{p[0], p[1]};
}

// The cursor-style answer (DECRQSS): "Ps $ r <style> SP q", or "Ps $ r" alone when the terminal
// does not know the request. Terminals disagree on the meaning of Ps, so the text decides.
std::optional<TerminalInput> device_control_answer(std::string_view payload) {
  if (payload.starts_with(">|")) return version_answer(payload);
  if (payload.size() < 3 || (payload[0] != '0' && payload[0] != '1') || payload.substr(1, 2) != "$r") {
    return std::nullopt;
  }
  const std::string_view setting = payload.substr(3);
  if (setting.empty()) return CursorStyleReply{0, false};
  if (!setting.ends_with(" q")) return std::nullopt;
  const std::string_view style = setting.substr(0, setting.size() - 2);
  if (style.size() > 3 || (!style.empty() && !all_digits(style))) return std::nullopt;
  const int n = parameter_at(parameter_numbers(style), 0);
  return CursorStyleReply{n < 0 ? 0 : n, true};
}

// The cursor colour answer: "12;<colour>". The colour is kept only as printable ASCII, since it may
// be sent back to the terminal at the end; "?" is the query itself, echoed by a terminal that ignored it.
std::optional<TerminalInput> operating_system_answer(std::string_view payload) {
  constexpr std::string_view kCursorColour = "12;";
  if (!payload.starts_with(kCursorColour)) return std::nullopt;
  const std::string_view colour = payload.substr(kCursorColour.size());
  if (colour == "?" || !is_printable_text(colour)) return std::nullopt;
  return CursorColourReport{std::string(colour)};
}

}  // namespace newexp
