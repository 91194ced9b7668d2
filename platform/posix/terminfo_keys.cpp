#include "platform/posix/terminfo_keys.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "vt/escape_sequences.hpp"
#include "vt/key_decoder.hpp"

namespace newexp {
namespace {

struct Capability {
  const char* name;
  TerminalKey key;
};

constexpr std::array<Capability, 18> kEditingKeys = {{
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
    // The keypad's corners, centre and Enter, for the keys the digits are with Num Lock off.
    {"ka1", named_key(KeyName::Home)},
    {"ka3", named_key(KeyName::PgUp)},
    {"kb2", named_key(KeyName::Begin)},
    {"kbeg", named_key(KeyName::Begin)},
    {"kc1", named_key(KeyName::End)},
    {"kc3", named_key(KeyName::PgDn)},
    {"kent", named_key(KeyName::Enter)},
}};

// st's editing keys while keypad transmit is off, which its terminfo entry does not list (it lists
// the forms sent after smkx): the Shift and Ctrl forms of its key table. CSI P is F1 in other
// terminals and in kitty's keyboard protocol, so these are taken only where the entry is st's.
const std::array<KeySequence, 9> kStKeypadOffKeys = {{
    {"\x1b[4h", named_key(KeyName::Ins)},
    {"\x1b[4l", named_key(KeyName::Ins, modifier::Shift)},
    {"\x1b[L", named_key(KeyName::Ins, modifier::Ctrl)},
    {"\x1b[P", named_key(KeyName::Del)},
    {"\x1b[2K", named_key(KeyName::Del, modifier::Shift)},
    {"\x1b[M", named_key(KeyName::Del, modifier::Ctrl)},
    {"\x1b[J", named_key(KeyName::End, modifier::Ctrl)},
    {"\x1b[K", named_key(KeyName::End, modifier::Shift)},
    {"\x1b[2J", named_key(KeyName::Home, modifier::Shift)},
}};

bool is_st(const std::string& name) { return name == "st" || name.starts_with("st-"); }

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
  // Appended rather than ";" + ...: g++ 12 at -O3 warns falsely of overlapping copies there (its bug 105329).
  std::string parameter = ";";
  parameter += std::to_string(modifier_parameter(modifiers));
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
  // Added whatever the built-in tables make of them: this terminal means these keys.
  if (is_st(terminfo.name())) keys.insert(keys.end(), kStKeypadOffKeys.begin(), kStKeypadOffKeys.end());
  return keys;
}

}  // namespace newexp
