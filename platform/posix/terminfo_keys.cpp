#include "platform/posix/terminfo_keys.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "vt/escape_sequences.hpp"
#include "vt/key_decoder.hpp"
#include "vt/sequence_keys.hpp"

namespace newexp {
namespace {

constexpr TerminalKey kUnknown = named_key(KeyName::Unknown);

struct Capability {
  const char* name;
  TerminalKey key;
};

constexpr std::array<Capability, 20> kEditingKeys = {{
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
    // Scrolling back and forward: xterm's Shift-Up and Shift-Down.
    {"kri", named_key(KeyName::Up, modifier::Shift)},
    {"kind", named_key(KeyName::Down, modifier::Shift)},
    // The keypad's corners, centre and Enter, for the keys the digits are with Num Lock off.
    {"ka1", named_key(KeyName::Home)},
    {"ka3", named_key(KeyName::PgUp)},
    {"kb2", named_key(KeyName::Begin)},
    {"kbeg", named_key(KeyName::Begin)},
    {"kc1", named_key(KeyName::End)},
    {"kc3", named_key(KeyName::PgDn)},
    {"kent", named_key(KeyName::Enter)},
}};

// The editing keys with modifiers: kLFT is Shift-Left, and xterm's extended names kLFT3 to kLFT8 carry
// its modifier parameter in the digit (kLFT5 is Ctrl-Left).
struct ModifiedStem {
  const char* stem;
  KeyName key;
};
constexpr std::array<ModifiedStem, 11> kModifiedKeys = {{
    {"LFT", KeyName::Left},
    {"RIT", KeyName::Right},
    {"UP", KeyName::Up},
    {"DN", KeyName::Down},
    {"HOM", KeyName::Home},
    {"END", KeyName::End},
    {"DC", KeyName::Del},
    {"IC", KeyName::Ins},
    {"NXT", KeyName::PgDn},
    {"PRV", KeyName::PgUp},
    {"BEG", KeyName::Begin},
}};
constexpr int kFirstModifierParameter = 3, kLastModifierParameter = 8;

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

// xterm's Menu key. The terminals that number their function keys as xterm does send it as CSI 29 ~,
// which rxvt and the Linux console send for Shift-F6 (their F16, which their entries list).
const KeySequence kXtermMenuKey = {"\x1b[29~", kUnknown};

// How an entry numbers its function keys beyond F12, which tells what PC key kf13 and on are.
enum class Numbering {
  Xterm,  // blocks of twelve: Shift, Ctrl, Ctrl-Shift, Alt, Alt-Shift; each string carries its modifier parameter
  Sco,    // blocks of twelve: Shift, Ctrl, Ctrl-Shift (F1 is CSI M)
  Vt220,  // F13-F20, which rxvt and the Linux console send for Shift-F3 to Shift-F10 (F13 is CSI 25 ~)
  Other,  // function keys of their own: beyond F12 no PC key is known for them
};

constexpr std::array<std::uint8_t, 5> kBlockModifiers = {
    modifier::Shift, modifier::Ctrl, modifier::Ctrl | modifier::Shift, modifier::Alt, modifier::Alt | modifier::Shift};
constexpr int kLastFunctionKey = 63;

// Whether `s` carries the modifier parameter of `modifiers`: CSI ... ; m <final>, or SS3 m <final>
// as Konsole sends it.
bool has_modifier_parameter(std::string_view s, std::uint8_t modifiers) {
  // Appended rather than ";" + ...: g++ 12 at -O3 warns falsely of overlapping copies there (its bug 105329).
  std::string parameter = ";";
  parameter += std::to_string(modifier_parameter(modifiers));
  if (s.size() >= parameter.size() + 2 && s.substr(s.size() - 1 - parameter.size(), parameter.size()) == parameter) {
    return true;
  }
  return s.size() == 4 && s.starts_with("\x1bO") && s.substr(2, 1) == parameter.substr(1);
}

Numbering numbering_of(const Terminfo& terminfo) {
  const std::optional<std::string> f13 = terminfo.string_of("kf13");
  if (f13 && has_modifier_parameter(*f13, modifier::Shift)) return Numbering::Xterm;
  if (terminfo.string_of("kf1") == "\x1b[M") return Numbering::Sco;
  if (f13 == "\x1b[25~") return Numbering::Vt220;
  return Numbering::Other;
}

// The key of the entry's function key `entry` (kf<entry>) with the string `bytes`; nothing beyond what
// the numbering tells.
std::optional<TerminalKey> function_key_of(Numbering numbering, int entry, std::string_view bytes) {
  if (entry <= 12) return named_key(function_key(entry));
  const int block = (entry - 13) / 12;
  const int n = (entry - 13) % 12 + 1;
  switch (numbering) {
    case Numbering::Xterm:
      if (has_modifier_parameter(bytes, kBlockModifiers[static_cast<std::size_t>(block)])) {
        return named_key(function_key(n), kBlockModifiers[static_cast<std::size_t>(block)]);
      }
      break;
    case Numbering::Sco:
      if (block < 3) return named_key(function_key(n), kBlockModifiers[static_cast<std::size_t>(block)]);
      break;
    case Numbering::Vt220:
      if (entry <= 20) return named_key(function_key(entry - 10), modifier::Shift);
      break;
    case Numbering::Other: break;
  }
  return std::nullopt;
}

// The one key that the built-in tables read `bytes` as, if they read one.
std::optional<TerminalKey> built_in_key(std::string_view bytes) {
  KeyDecoder built_in;
  built_in.feed(bytes);
  built_in.timeout();
  const std::optional<TerminalInput> first = built_in.next();
  if (!first || built_in.next()) return std::nullopt;
  const TerminalKey* key = std::get_if<TerminalKey>(&*first);
  if (key == nullptr) return std::nullopt;
  return *key;
}

bool same_pc_key(const TerminalKey& a, const TerminalKey& b) {
  const KeyPress pa = pc_key_press(a);
  return pa.kind != KeyPress::Kind::Unrecognised && pa == pc_key_press(b);
}

bool built_in_reads_a_pc_key(std::string_view bytes) {
  const std::optional<TerminalKey> key = built_in_key(bytes);
  return key && pc_key_press(*key).kind != KeyPress::Kind::Unrecognised;
}

// The entry's key strings in the order listed, several keys to a string where the entry names them so.
class KeyList {
 public:
  explicit KeyList(bool dec_keypad) : dec_keypad_(dec_keypad) {}

  void claim(const std::optional<std::string>& bytes, TerminalKey key) {
    // Only escape sequences: a key string such as kdch1 as DEL would take a character away.
    if (!bytes || bytes->size() < 2 || (*bytes)[0] != '\x1b') return;
    // On a DEC keypad its codes are the keys printed on it, which entries name otherwise
    // (sequence_keys.cpp).
    if (dec_keypad_ && is_keypad_application_code(*bytes)) return;
    for (Claims& c : claims_) {
      if (c.bytes == *bytes) {
        c.keys.push_back(key);
        return;
      }
    }
    claims_.push_back({*bytes, {key}});
  }

  // Sequences the entry does not list, added where it leaves them free.
  void add_unclaimed(const KeySequence& sequence) {
    for (const Claims& c : claims_) {
      if (c.bytes == sequence.bytes) return;
    }
    claims_.push_back({sequence.bytes, {sequence.key}});
  }

  // One key for each string. Where the entry names two keys with one string, the one that the built-in
  // tables read it as, if it is one of them, as today's choice: kcbt and SCO's kf14 are both CSI Z,
  // Shift-Tab, not Shift-F2 (as rxvt's Shift-F1 sends F11's bytes and is F11); otherwise the first:
  // the editing keys before their modified forms before the function keys.
  std::vector<KeySequence> sequences() const {
    std::vector<KeySequence> out;
    for (const Claims& c : claims_) {
      TerminalKey chosen = c.keys.front();
      if (c.keys.size() > 1) {
        if (const std::optional<TerminalKey> built_in = built_in_key(c.bytes)) {
          for (const TerminalKey& key : c.keys) {
            if (key == *built_in || same_pc_key(key, *built_in)) {
              chosen = key;
              break;
            }
          }
        }
      }
      out.push_back({c.bytes, chosen});
    }
    return out;
  }

 private:
  struct Claims {
    std::string bytes;
    std::vector<TerminalKey> keys;
  };
  bool dec_keypad_;
  std::vector<Claims> claims_;
};

// Whether the entry's keypad is the DEC keypad: one of its keypad keys sends a DEC keypad code. Entries
// without one (386at, AT&T 4410, news) give some of those codes to real function keys, whose strings win.
bool has_dec_keypad(const Terminfo& terminfo) {
  for (const char* name : {"ka1", "ka3", "kb2", "kc1", "kc3", "kent"}) {
    const std::optional<std::string> bytes = terminfo.string_of(name);
    if (bytes && is_keypad_application_code(*bytes)) return true;
  }
  return false;
}

}  // namespace

std::vector<KeySequence> terminfo_key_sequences(const Terminfo& terminfo) {
  KeyList keys(has_dec_keypad(terminfo));
  for (const Capability& cap : kEditingKeys) keys.claim(terminfo.string_of(cap.name), cap.key);
  for (const ModifiedStem& m : kModifiedKeys) {
    const std::string name = std::string("k") + m.stem;
    keys.claim(terminfo.string_of(name.c_str()), named_key(m.key, modifier::Shift));
    for (int parameter = kFirstModifierParameter; parameter <= kLastModifierParameter; ++parameter) {
      const std::string modified = name + std::to_string(parameter);
      keys.claim(terminfo.string_of(modified.c_str()), named_key(m.key, modifiers_of_parameter(parameter)));
    }
  }
  const Numbering numbering = numbering_of(terminfo);
  for (int entry = 1; entry <= kLastFunctionKey; ++entry) {
    const std::string name = "kf" + std::to_string(entry);
    const std::optional<std::string> bytes = terminfo.string_of(name.c_str());
    if (!bytes) continue;
    if (const std::optional<TerminalKey> key = function_key_of(numbering, entry, *bytes)) {
      keys.claim(bytes, *key);
    } else if (!built_in_reads_a_pc_key(*bytes)) {
      // A function key the PC lacks, or one of a numbering not known here (rxvt's kf23 is Ctrl-F1,
      // as the built-in tables read it): one key without a code, where they would misread it.
      keys.claim(bytes, kUnknown);
    }
  }
  if (numbering == Numbering::Xterm) keys.add_unclaimed(kXtermMenuKey);
  // Added whatever the built-in tables make of them: this terminal means these keys.
  if (is_st(terminfo.name())) {
    for (const KeySequence& sequence : kStKeypadOffKeys) keys.add_unclaimed(sequence);
  }
  return keys.sequences();
}

}  // namespace newexp
