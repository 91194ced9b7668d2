#include "vt/terminal_answers.hpp"

#include <algorithm>
#include <array>
#include <optional>

namespace newexp {
namespace {

// The only private mode asked about: xterm's Meta sends Esc.
constexpr int kMetaSendsEscapeMode = 1036;

// The query that `reply` would answer; nothing for a key.
std::optional<Query> query_of(const TerminalInput& reply) {
  if (std::holds_alternative<CursorStyleReply>(reply)) return Query::CursorStyle;
  if (std::holds_alternative<TerminalVersionReply>(reply)) return Query::Version;
  if (std::holds_alternative<KeyboardProtocolReply>(reply)) return Query::KeyboardProtocol;
  if (const auto* mode = std::get_if<ModeReport>(&reply)) {
    if (mode->mode == kMetaSendsEscapeMode) return Query::MetaMode;
    return std::nullopt;
  }
  if (std::holds_alternative<CursorColourReport>(reply)) return Query::CursorColour;
  if (std::holds_alternative<DeviceAttributesReply>(reply)) return Query::DeviceAttributes;
  return std::nullopt;
}

// How each answer begins, as far as the form is fixed.
struct AnswerLead {
  Query query;
  std::string_view lead;
};
constexpr std::array<AnswerLead, 7> kLeads = {{
    {Query::CursorStyle, "\x1bP1$r"},  // terminals disagree on the digit
    {Query::CursorStyle, "\x1bP0$r"},
    {Query::Version, "\x1bP>|"},
    {Query::KeyboardProtocol, "\x1b[?"},
    {Query::MetaMode, "\x1b[?1036;"},
    {Query::CursorColour, "\x1b]12;"},
    {Query::DeviceAttributes, "\x1b[?"},
}};

// Esc and an introducer alone may be typed: the Esc key, or Alt with [, P or ].
constexpr std::size_t kLeastAnswerStart = 3;

}  // namespace

bool TerminalAnswers::take(const TerminalInput& reply) {
  const std::optional<Query> query = query_of(reply);
  if (!query) return false;
  const auto found = std::find(open_.begin(), open_.end(), *query);
  if (found == open_.end()) return false;
  open_.erase(open_.begin(), found + 1);
  return true;
}

bool TerminalAnswers::may_be_answer(std::string_view partial) const {
  if (partial.size() < kLeastAnswerStart) return false;
  return std::any_of(kLeads.begin(), kLeads.end(), [&](const AnswerLead& a) {
    const bool open = std::find(open_.begin(), open_.end(), a.query) != open_.end();
    return open && (a.lead.starts_with(partial) || partial.starts_with(a.lead));
  });
}

}  // namespace newexp
