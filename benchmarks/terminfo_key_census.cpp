// For every entry of the system's terminfo database that can position the cursor (`cup`): how many of
// its key strings that start with Esc the keyboard decoder reads as the key the entry names, with the
// entry's own key list added as the program adds it.
//
// Usage: terminfo_key_census [--list] [--entry NAME]... [DIRECTORY...]
//   DIRECTORY: terminfo trees to walk (by default /etc/terminfo, /lib/terminfo and /usr/share/terminfo,
//   in the order ncurses searches them); --list prints every string read as another key; --entry prints
//   the rows of the entry NAME's DEC keypad codes: the capability, the string, the key the capability
//   names, the key printed on the keypad, and the key it is read as.
//
// The key an entry names is this program's reading of the capability, written out here on its own:
// the editing keys and their shifted forms (kLFT, kri ...), xterm's extended names with the modifier
// parameter in the digit (kLFT5 is Ctrl-Left), F1-F12, and kf13 on for the numberings of function keys
// that say which PC key they are: xterm's blocks of twelve (each string carries its modifier parameter),
// SCO's blocks of twelve (F1 is CSI M) and the VT220's F13-F20, Shift-F3 to Shift-F10 in rxvt and the
// Linux console (F13 is CSI 25 ~). Other function keys beyond F12 name no PC key and are not counted.
// The DEC keypad's application codes (SS3 p to y, n, M and the operators) are the keys printed on the
// keypad, Num Lock off, whatever capability the entry gives them, where the entry's keypad is the DEC
// keypad (one of ka1 ... kc3 or kent is such a code): they are counted on their own, against that key.
// Elsewhere they are the entry's own function keys and counted as those. A string decodes to its key when
// it is read as exactly one key that is the named key, or that gives the same recognised PC key press (the
// grey keys ignore Shift, so kind and kcud1 may share a string).
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "console/pc_key_model.hpp"
#include "platform/posix/terminfo.hpp"
#include "platform/posix/terminfo_keys.hpp"
#include "vt/key_decoder.hpp"

namespace {

using newexp::KeyName;
using newexp::named_key;
using newexp::TerminalKey;
namespace modifier = newexp::modifier;

// The capabilities counted, in groups: the ones read since the start, and those read since keys of
// the entry win.
enum class Group { Editing, Modified, Function, BeyondF12, Keypad };
constexpr std::size_t kGroups = 5;
constexpr const char* kGroupNames[kGroups] = {
    "editing and keypad keys (kcuu1 ... kent, 18 names)",
    "shifted and modified editing keys (kri, kind, kLFT, kLFT3 ...)", "F1-F12", "function keys beyond F12",
    "DEC keypad codes (SS3 p-y, n, M, j k l m o X), as the keys printed on them"};

struct NamedKey {
  std::string capability;
  TerminalKey key;
  Group group = Group::Editing;
};

// xterm's modifier parameter: 1 + the Shift (1), Alt (2) and Ctrl (4) bits.
std::uint8_t modifiers_of(int parameter) { return static_cast<std::uint8_t>((parameter - 1) & 7); }

std::vector<NamedKey> editing_keys() {
  std::vector<NamedKey> keys = {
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
      {"kri", named_key(KeyName::Up, modifier::Shift), Group::Modified},
      {"kind", named_key(KeyName::Down, modifier::Shift), Group::Modified},
      {"ka1", named_key(KeyName::Home)},
      {"ka3", named_key(KeyName::PgUp)},
      {"kb2", named_key(KeyName::Begin)},
      {"kbeg", named_key(KeyName::Begin)},
      {"kc1", named_key(KeyName::End)},
      {"kc3", named_key(KeyName::PgDn)},
      {"kent", named_key(KeyName::Enter)},
  };
  const std::vector<std::pair<std::string, KeyName>> modified = {
      {"LFT", KeyName::Left}, {"RIT", KeyName::Right}, {"UP", KeyName::Up},    {"DN", KeyName::Down},
      {"HOM", KeyName::Home}, {"END", KeyName::End},   {"DC", KeyName::Del},   {"IC", KeyName::Ins},
      {"NXT", KeyName::PgDn}, {"PRV", KeyName::PgUp},  {"BEG", KeyName::Begin}};
  for (const auto& [suffix, name] : modified) {
    keys.push_back({"k" + suffix, named_key(name, modifier::Shift), Group::Modified});
    for (int parameter = 3; parameter <= 8; ++parameter) {
      keys.push_back(
          {"k" + suffix + std::to_string(parameter), named_key(name, modifiers_of(parameter)), Group::Modified});
    }
  }
  return keys;
}

// The DEC keypad's application codes and the keys printed on the keypad, Num Lock off.
struct KeypadCode {
  std::string_view bytes;
  TerminalKey key;
};
const KeypadCode kKeypadCodes[] = {
    {"\x1bOp", named_key(KeyName::Ins)},    {"\x1bOq", named_key(KeyName::End)},
    {"\x1bOr", named_key(KeyName::Down)},   {"\x1bOs", named_key(KeyName::PgDn)},
    {"\x1bOt", named_key(KeyName::Left)},   {"\x1bOu", named_key(KeyName::Begin)},
    {"\x1bOv", named_key(KeyName::Right)},  {"\x1bOw", named_key(KeyName::Home)},
    {"\x1bOx", named_key(KeyName::Up)},     {"\x1bOy", named_key(KeyName::PgUp)},
    {"\x1bOn", named_key(KeyName::Del)},    {"\x1bOM", named_key(KeyName::Enter)},
    {"\x1bOj", newexp::character_key('*')}, {"\x1bOk", newexp::character_key('+')},
    {"\x1bOl", newexp::character_key(',')}, {"\x1bOm", newexp::character_key('-')},
    {"\x1bOo", newexp::character_key('/')}, {"\x1bOX", newexp::character_key('=')},
};

std::optional<TerminalKey> keypad_key(std::string_view bytes) {
  for (const KeypadCode& code : kKeypadCodes) {
    if (code.bytes == bytes) return code.key;
  }
  return std::nullopt;
}

std::optional<std::string> string_of(const newexp::Terminfo& terminfo, const std::string& capability) {
  return terminfo.string_of(capability.c_str());
}

bool ends_with_parameter(std::string_view s, int parameter) {
  // CSI ... ; m <final> or SS3 m <final>. Appended: g++ 12 at -O3 warns falsely of ";" + ... (its bug 105329).
  std::string csi = ";";
  csi += std::to_string(parameter);
  if (s.size() < 3) return false;
  const std::string_view body = s.substr(0, s.size() - 1);
  return body.ends_with(csi) || (s.size() == 4 && s.substr(0, 2) == "\x1bO" && s[2] == '0' + parameter);
}

// The function keys an entry names: F1-F12, and beyond them where the numbering says which key it is.
std::vector<NamedKey> function_keys(const newexp::Terminfo& terminfo) {
  std::vector<NamedKey> keys;
  const auto fkey = [&keys](int entry, int n, std::uint8_t modifiers) {
    keys.push_back({"kf" + std::to_string(entry), named_key(newexp::function_key(n), modifiers),
                    entry <= 12 ? Group::Function : Group::BeyondF12});
  };
  for (int n = 1; n <= 12; ++n) fkey(n, n, 0);
  const std::optional<std::string> f1 = string_of(terminfo, "kf1");
  const std::optional<std::string> f13 = string_of(terminfo, "kf13");
  if (!f13) return keys;
  if (ends_with_parameter(*f13, 2)) {
    // xterm: Shift, Ctrl, Ctrl-Shift, Alt, Alt-Shift; each string carries its block's parameter.
    constexpr std::uint8_t kBlocks[] = {modifier::Shift, modifier::Ctrl, modifier::Ctrl | modifier::Shift,
                                        modifier::Alt, modifier::Alt | modifier::Shift};
    for (int block = 0; block < 5; ++block) {
      for (int n = 1; n <= 12 && 13 + 12 * block + n - 1 <= 63; ++n) {
        const int entry = 13 + 12 * block + n - 1;
        const std::optional<std::string> s = string_of(terminfo, "kf" + std::to_string(entry));
        if (s && ends_with_parameter(*s, 1 + kBlocks[block])) fkey(entry, n, kBlocks[block]);
      }
    }
  } else if (f1 == "\x1b[M") {
    // SCO: Shift, Ctrl, Ctrl-Shift.
    constexpr std::uint8_t kBlocks[] = {modifier::Shift, modifier::Ctrl, modifier::Ctrl | modifier::Shift};
    for (int block = 0; block < 3; ++block) {
      for (int n = 1; n <= 12; ++n) fkey(13 + 12 * block + n - 1, n, kBlocks[block]);
    }
  } else if (f13 == "\x1b[25~") {
    for (int n = 3; n <= 10; ++n) fkey(10 + n, n, modifier::Shift);
  }
  return keys;
}

// The one key that the decoder, set up as the program sets it up for this entry, reads `bytes` as.
std::optional<TerminalKey> read_as(const std::vector<newexp::KeySequence>& terminal_keys, const std::string& bytes) {
  newexp::KeyDecoder decoder;
  for (const newexp::KeySequence& sequence : terminal_keys) decoder.add_sequence(sequence.bytes, sequence.key);
  decoder.feed(bytes);
  decoder.timeout();
  const std::optional<newexp::TerminalInput> first = decoder.next();
  if (!first || decoder.next()) return std::nullopt;
  const TerminalKey* key = std::get_if<TerminalKey>(&*first);
  if (key == nullptr) return std::nullopt;
  return *key;
}

bool same_key(const TerminalKey& key, const TerminalKey& named) {
  if (key == named) return true;
  const newexp::KeyPress press = newexp::pc_key_press(key);
  return press.kind != newexp::KeyPress::Kind::Unrecognised && press == newexp::pc_key_press(named);
}

// A key as the PC gives it: a character, or an extended key's code (0/79 is End), named where known.
std::string described(const std::optional<TerminalKey>& key) {
  if (!key) return "no single key";
  const newexp::KeyPress press = newexp::pc_key_press(*key);
  switch (press.kind) {
    case newexp::KeyPress::Kind::Character: {
      if (press.code == 13) return "Enter 13";
      return std::string("'") + static_cast<char>(press.code) + "'";
    }
    case newexp::KeyPress::Kind::Extended: {
      static const std::map<int, std::string> kNames = {{71, "Home"},  {72, "Up"},  {73, "PgUp"}, {75, "Left"},
                                                        {77, "Right"}, {79, "End"}, {80, "Down"}, {81, "PgDn"},
                                                        {82, "Ins"},   {83, "Del"}, {133, "F11"}, {134, "F12"}};
      // Appended rather than "F" + ...: g++ 12 at -O3 warns falsely of overlapping copies (its bug 105329).
      std::string text;
      const auto name = kNames.find(press.code);
      if (name != kNames.end()) {
        text = name->second + " ";
      } else if (press.code >= 59 && press.code <= 68) {
        text = "F";
        text += std::to_string(press.code - 58);
        text += " ";
      }
      text += "0/";
      text += std::to_string(press.code);
      return text;
    }
    case newexp::KeyPress::Kind::Break: return "Ctrl-Break";
    case newexp::KeyPress::Kind::Unrecognised: break;
  }
  return "nothing";
}

std::string visible(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b == 0x1b) {
      out += "\\E";
    } else if (b < 0x20 || b >= 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", b);
      out += hex;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  bool list = false;
  std::set<std::string> shown_entries;
  std::vector<std::filesystem::path> trees;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--list") {
      list = true;
    } else if (std::string_view(argv[i]) == "--entry" && i + 1 < argc) {
      shown_entries.insert(argv[++i]);
    } else {
      trees.emplace_back(argv[i]);
    }
  }
  if (trees.empty()) trees = {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"};

  // Every name, from the first tree that has it; an entry's aliases are the same compiled file.
  std::map<std::string, std::filesystem::path> files;
  for (const std::filesystem::path& tree : trees) {
    std::error_code error;
    for (const auto& file : std::filesystem::recursive_directory_iterator(tree, error)) {
      if (file.is_regular_file()) files.emplace(file.path().filename().string(), file.path());
    }
  }
  std::set<std::string> seen_contents;
  const std::vector<NamedKey> editing = editing_keys();
  int entries = 0, entries_all_right = 0;
  int strings[kGroups] = {}, right[kGroups] = {};
  int keypad_named_otherwise = 0, keypad_as_own_function_keys = 0;
  std::set<std::string> entries_naming_keypad_otherwise, entries_with_keypad_function_keys;
  for (const auto& [name, path] : files) {
    std::ifstream in(path, std::ios::binary);
    std::string contents{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!seen_contents.insert(std::move(contents)).second) continue;
    std::optional<newexp::Terminfo> terminfo = newexp::Terminfo::load(name.c_str(), -1);
    if (!terminfo || terminfo->name() != name || !terminfo->string_of("cup")) continue;
    ++entries;
    const std::vector<newexp::KeySequence> terminal_keys = newexp::terminfo_key_sequences(*terminfo);
    std::vector<NamedKey> named = editing;
    const std::vector<NamedKey> fkeys = function_keys(*terminfo);
    named.insert(named.end(), fkeys.begin(), fkeys.end());
    // An entry that gives no keypad capability a DEC keypad code, but gives one to a function key, names
    // a function key of its own that sends it (F9 of the AT&T 386 console is SS3 X).
    bool dec_keypad = false;
    for (const char* corner : {"ka1", "ka3", "kb2", "kc1", "kc3", "kent"}) {
      const std::optional<std::string> bytes = string_of(*terminfo, corner);
      dec_keypad = dec_keypad || (bytes && keypad_key(*bytes));
    }
    bool all_right = true;
    const bool show = shown_entries.count(name) > 0;
    if (show) std::printf("%s: capability=string, the key it names, the key printed, read as\n", name.c_str());
    for (const NamedKey& key : named) {
      const std::optional<std::string> bytes = string_of(*terminfo, key.capability);
      if (!bytes || bytes->empty() || (*bytes)[0] != '\x1b') continue;
      const std::optional<TerminalKey> code = keypad_key(*bytes);
      const std::optional<TerminalKey> printed = dec_keypad ? code : std::nullopt;
      const TerminalKey wanted = printed.value_or(key.key);
      const auto group = static_cast<std::size_t>(printed ? Group::Keypad : key.group);
      ++strings[group];
      const std::optional<TerminalKey> got = read_as(terminal_keys, *bytes);
      if (code && !same_key(*code, key.key)) {
        ++keypad_named_otherwise;
        entries_naming_keypad_otherwise.insert(name);
        if (!dec_keypad && key.capability.starts_with("kf")) {
          ++keypad_as_own_function_keys;
          entries_with_keypad_function_keys.insert(name);
        }
      }
      if (show && printed) {
        std::printf("  %s=%s  %s  %s  %s\n", key.capability.c_str(), visible(*bytes).c_str(),
                    described(key.key).c_str(), described(*printed).c_str(), described(got).c_str());
      }
      if (got && same_key(*got, wanted)) {
        ++right[group];
      } else {
        all_right = false;
        if (list) std::printf("%s %s=%s\n", name.c_str(), key.capability.c_str(), visible(*bytes).c_str());
      }
    }
    if (all_right) ++entries_all_right;
  }
  int all_strings = 0, all_right = 0;
  for (std::size_t group = 0; group < kGroups; ++group) {
    std::printf("  %s: %d of %d\n", kGroupNames[group], right[group], strings[group]);
    all_strings += strings[group];
    all_right += right[group];
  }
  std::printf("%d entries with cup: %d of %d key strings that start with Esc decode to their key (%d do not)\n",
              entries, all_right, all_strings, all_strings - all_right);
  std::printf("%d entries have every such string decode to its key\n", entries_all_right);
  std::printf("%d DEC keypad codes, in %zu entries, are named by the entry for another key than the one printed\n",
              keypad_named_otherwise, entries_naming_keypad_otherwise.size());
  std::printf(
      "%d of them, in %zu entries that give no keypad key (ka1 ... kent) such a code, are function keys,"
      " read as those\n",
      keypad_as_own_function_keys, entries_with_keypad_function_keys.size());
  return 0;
}
