#include "platform/terminfo_keys.hpp"

#include <array>
#include <string>
#include <string_view>

#include <term.h>

namespace newexp {
namespace {

struct Capability {
  const char* name;
  KeyPress key;
};

constexpr std::array<Capability, 11> kEditingKeys = {{
    {"kcuu1", KeyPress::extended(key::Up)},
    {"kcud1", KeyPress::extended(key::Down)},
    {"kcub1", KeyPress::extended(key::Left)},
    {"kcuf1", KeyPress::extended(key::Right)},
    {"khome", KeyPress::extended(key::Home)},
    {"kend", KeyPress::extended(key::End)},
    {"kpp", KeyPress::extended(key::PgUp)},
    {"knp", KeyPress::extended(key::PgDn)},
    {"kich1", KeyPress::extended(key::Ins)},
    {"kdch1", KeyPress::extended(key::Del)},
    {"kcbt", KeyPress::extended(key::ShiftTab)},
}};

// xterm numbers its modified function keys in blocks of twelve: kf13-kf24 with Shift, kf25-kf36
// with Ctrl, kf49-kf60 with Alt. Each string carries its modifier parameter (";2", ";5", ";3"),
// which tells this numbering from rxvt's and the Linux console's, where kf13 is Shift-F3.
struct FunctionKeyBlock {
  int first_entry;
  char modifier_parameter;  // 0: the plain keys
  std::uint8_t f1;
  std::uint8_t f11;
};

constexpr std::array<FunctionKeyBlock, 4> kFunctionKeyBlocks = {{
    {1, 0, key::F1, key::F11},
    {13, '2', key::ShiftF1, key::ShiftF11},
    {25, '5', key::CtrlF1, key::CtrlF11},
    {49, '3', key::AltF1, key::AltF11},
}};

std::string_view terminfo_string(const std::string& name) {
  const char* value = tigetstr(name.c_str());
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return value;
}

bool has_modifier_parameter(std::string_view s, char parameter) {
  return parameter == 0 || (s.size() >= 4 && s[s.size() - 3] == ';' && s[s.size() - 2] == parameter);
}

// Whether the built-in tables already read `bytes` as one recognised key. They win a conflict: a
// terminal's list may give a second name to a sequence (rxvt's Shift-F1 is F11).
bool built_in_key(std::string_view bytes) {
  KeyDecoder built_in;
  built_in.feed(bytes);
  built_in.timeout();
  const std::optional<DecodedEvent> first = built_in.next();
  if (!first || built_in.next()) return false;
  const KeyPress* key = std::get_if<KeyPress>(&*first);
  return key != nullptr && key->kind != KeyPress::Kind::Unrecognised;
}

void add_key(KeyDecoder& decoder, std::string_view bytes, KeyPress key) {
  // Only escape sequences: a key string such as kdch1 as DEL would take a character away.
  if (bytes.empty() || bytes[0] != '\x1b' || built_in_key(bytes)) return;
  decoder.add_sequence(bytes, key);
}

}  // namespace

void add_terminfo_keys(KeyDecoder& decoder) {
  for (const Capability& cap : kEditingKeys) add_key(decoder, terminfo_string(cap.name), cap.key);
  for (const FunctionKeyBlock& block : kFunctionKeyBlocks) {
    for (int n = 1; n <= 12; ++n) {
      const std::string_view bytes = terminfo_string("kf" + std::to_string(block.first_entry + n - 1));
      if (!has_modifier_parameter(bytes, block.modifier_parameter)) continue;
      const auto code = static_cast<std::uint8_t>(n <= 10 ? block.f1 + n - 1 : block.f11 + n - 11);
      add_key(decoder, bytes, KeyPress::extended(code));
    }
  }
}

}  // namespace newexp
