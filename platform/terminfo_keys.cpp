#include "platform/terminfo_keys.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/escape_sequences.hpp"
#include "platform/key_decoder.hpp"

namespace newexp {
namespace {

struct Capability {
  const char* name;
  TerminalKey key;
};

constexpr std::array<Capability, 11> kEditingKeys = {{
    {"kcuu1", named_key(KeyName::Up)},
    {"kcud1", named_key(KeyName::Down)},
    {"kcub1", named_key(KeyName::Left)},
    {"kcuf1", named_key(KeyName::Right)},
    {"khome", named_key(KeyName::Home)},
    {"kend", named_key(KeyName::End)},
    {"kpp", named_key(KeyName::PgUp)},
    {"knp", named_key(KeyName::PgDn)},
    {"kich1", named_key(KeyName::Ins)},
    {"kdch1", named_key(KeyName::Del)},
    {"kcbt", named_key(KeyName::Tab, modifier::Shift)},
}};

// xterm numbers its modified function keys in blocks of twelve: kf13-kf24 with Shift, kf25-kf36
// with Ctrl, kf49-kf60 with Alt. Each string carries its modifier parameter (";2", ";5", ";3"),
// which tells this numbering from rxvt's and the Linux console's, where kf13 is Shift-F3.
struct FunctionKeyBlock {
  int first_entry;
  std::uint8_t modifiers;
};

constexpr std::array<FunctionKeyBlock, 4> kFunctionKeyBlocks = {{
    {1, 0},
    {13, modifier::Shift},
    {25, modifier::Ctrl},
    {49, modifier::Alt},
}};

bool has_modifier_parameter(std::string_view s, std::uint8_t modifiers) {
  if (modifiers == 0) return true;
  const std::string parameter = ";" + std::to_string(modifier_parameter(modifiers));
  return s.size() >= parameter.size() + 2 && s.substr(s.size() - 1 - parameter.size(), parameter.size()) == parameter;
}

// Whether the built-in tables already read `bytes` as one recognised key. They win a conflict: a
// terminal's list may give a second name to a sequence (rxvt's Shift-F1 is F11).
bool built_in_key(std::string_view bytes) {
  KeyDecoder built_in;
  built_in.feed(bytes);
  built_in.timeout();
  const std::optional<TerminalInput> first = built_in.next();
  if (!first || built_in.next()) return false;
  const TerminalKey* key = std::get_if<TerminalKey>(&*first);
  return key != nullptr && pc_key_press(*key).kind != KeyPress::Kind::Unrecognised;
}

void add_key(std::vector<KeySequence>& keys, const std::optional<std::string>& bytes, TerminalKey key) {
  // Only escape sequences: a key string such as kdch1 as DEL would take a character away.
  if (!bytes || bytes->empty() || (*bytes)[0] != '\x1b' || built_in_key(*bytes)) return;
  keys.push_back({*bytes, key});
}

}  // namespace

std::vector<KeySequence> terminfo_key_sequences(const Terminfo& terminfo) {
  std::vector<KeySequence> keys;
  for (const Capability& cap : kEditingKeys) add_key(keys, terminfo.string_of(cap.name), cap.key);
  for (const FunctionKeyBlock& block : kFunctionKeyBlocks) {
    for (int n = 1; n <= 12; ++n) {
      const std::string name = "kf" + std::to_string(block.first_entry + n - 1);
      const std::optional<std::string> bytes = terminfo.string_of(name.c_str());
      if (!bytes || !has_modifier_parameter(*bytes, block.modifiers)) continue;
      add_key(keys, bytes, named_key(function_key(n), block.modifiers));
    }
  }
  return keys;
}

}  // namespace newexp
