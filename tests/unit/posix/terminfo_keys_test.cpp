// The terminals' own key lists, from the system's terminfo database: the entry's key strings win over
// the built-in decoding for the keys it lists, and the built-in forms still read what it leaves free.
#include "platform/posix/terminfo_keys.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "support/terminfo_fixture.hpp"
#include "vt/key_decoder.hpp"

namespace newexp {
namespace {

KeyPress ext(std::uint8_t code) { return KeyPress::extended(code); }
KeyPress chr(std::uint8_t code) { return KeyPress::character(code); }
const KeyPress kUnrecognised = KeyPress::unrecognised();

// Esc and the bytes after it, where they start with a hexadecimal digit.
std::string esc(std::string_view rest) { return "\x1b" + std::string(rest); }

std::string text(const KeyPress& key) {
  switch (key.kind) {
    case KeyPress::Kind::Character: return "char " + std::to_string(key.code);
    case KeyPress::Kind::Extended: return "ext " + std::to_string(key.code);
    case KeyPress::Kind::Break: return "Ctrl-Break";
    case KeyPress::Kind::Unrecognised: return "unrecognised";
  }
  return "?";
}

std::vector<std::string> texts(const std::vector<KeyPress>& keys) {
  std::vector<std::string> out;
  for (const KeyPress& key : keys) out.push_back(text(key));
  return out;
}

// The decoder of a keyboard on the terminal of `terminfo`, as the program sets it up.
void add_terminal_keys(KeyDecoder& decoder, const Terminfo& terminfo) {
  for (const KeySequence& sequence : terminfo_key_sequences(terminfo)) {
    decoder.add_sequence(sequence.bytes, sequence.key);
  }
}

// What `bytes` decode to, with the Esc timeout after them: the PC key presses, and the replies by name.
std::vector<std::string> read_input(KeyDecoder& decoder, std::string_view bytes) {
  decoder.feed(bytes);
  decoder.timeout();
  std::vector<std::string> out;
  while (const std::optional<TerminalInput> input = decoder.next()) {
    if (const auto* key = std::get_if<TerminalKey>(&*input)) {
      out.push_back(text(pc_key_press(*key)));
    } else if (const auto* style = std::get_if<CursorStyleReply>(&*input)) {
      out.push_back("cursor style " + std::to_string(style->style));
    } else if (const auto* version = std::get_if<TerminalVersionReply>(&*input)) {
      out.push_back("version " + version->text);
    } else {
      out.push_back("another reply");
    }
  }
  return out;
}

// ---- Every key string of an entry ----

// How the entry numbers its function keys beyond F12 (kf13 on).
enum class Numbering { Xterm, Vt220, Sco, Unknown };

struct NamedKey {
  std::string capability;
  TerminalKey key;
};

// The key that each capability names, written out here on its own.
std::vector<NamedKey> named_keys(Numbering numbering) {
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
      {"kri", named_key(KeyName::Up, modifier::Shift)},
      {"kind", named_key(KeyName::Down, modifier::Shift)},
      {"kent", named_key(KeyName::Enter)},
      {"ka1", named_key(KeyName::Home)},
      {"ka3", named_key(KeyName::PgUp)},
      {"kb2", named_key(KeyName::Begin)},
      {"kbeg", named_key(KeyName::Begin)},
      {"kc1", named_key(KeyName::End)},
      {"kc3", named_key(KeyName::PgDn)},
  };
  // kLFT is Shift-Left; the digit of kLFT3 to kLFT8 is xterm's modifier parameter, 1 + the bits of
  // Shift (1), Alt (2) and Ctrl (4).
  const std::vector<std::pair<std::string, KeyName>> stems = {
      {"LFT", KeyName::Left}, {"RIT", KeyName::Right}, {"UP", KeyName::Up},    {"DN", KeyName::Down},
      {"HOM", KeyName::Home}, {"END", KeyName::End},   {"DC", KeyName::Del},   {"IC", KeyName::Ins},
      {"NXT", KeyName::PgDn}, {"PRV", KeyName::PgUp},  {"BEG", KeyName::Begin}};
  for (const auto& [stem, name] : stems) {
    keys.push_back({"k" + stem, named_key(name, modifier::Shift)});
    for (int digit = 3; digit <= 8; ++digit) {
      keys.push_back({"k" + stem + std::to_string(digit), named_key(name, static_cast<std::uint8_t>(digit - 1))});
    }
  }
  const auto add = [&keys](int entry, int n, std::uint8_t modifiers) {
    keys.push_back({"kf" + std::to_string(entry), named_key(function_key(n), modifiers)});
  };
  for (int n = 1; n <= 12; ++n) add(n, n, 0);
  const std::uint8_t blocks[] = {modifier::Shift, modifier::Ctrl, modifier::Ctrl | modifier::Shift, modifier::Alt,
                                 modifier::Alt | modifier::Shift};
  switch (numbering) {
    case Numbering::Xterm:
      for (int entry = 13; entry <= 63; ++entry) add(entry, (entry - 13) % 12 + 1, blocks[(entry - 13) / 12]);
      break;
    case Numbering::Sco:
      for (int entry = 13; entry <= 48; ++entry) add(entry, (entry - 13) % 12 + 1, blocks[(entry - 13) / 12]);
      break;
    case Numbering::Vt220:
      for (int n = 3; n <= 10; ++n) add(10 + n, n, modifier::Shift);  // F13-F20
      break;
    case Numbering::Unknown: break;
  }
  return keys;
}

// The DEC keypad's application codes with the keys printed on the keypad, Num Lock off: what they are
// on every terminal, whatever the entry's capability calls them.
const std::vector<std::pair<std::string, TerminalKey>> kKeypadCodes = {
    {"\x1bOp", named_key(KeyName::Ins)},   {"\x1bOq", named_key(KeyName::End)},  {"\x1bOr", named_key(KeyName::Down)},
    {"\x1bOs", named_key(KeyName::PgDn)},  {"\x1bOt", named_key(KeyName::Left)}, {"\x1bOu", named_key(KeyName::Begin)},
    {"\x1bOv", named_key(KeyName::Right)}, {"\x1bOw", named_key(KeyName::Home)}, {"\x1bOx", named_key(KeyName::Up)},
    {"\x1bOy", named_key(KeyName::PgUp)},  {"\x1bOn", named_key(KeyName::Del)},  {"\x1bOM", named_key(KeyName::Enter)},
    {"\x1bOj", character_key('*')},        {"\x1bOk", character_key('+')},       {"\x1bOl", character_key(',')},
    {"\x1bOm", character_key('-')},        {"\x1bOo", character_key('/')},       {"\x1bOX", character_key('=')},
};

std::optional<TerminalKey> keypad_key(const std::string& bytes) {
  for (const auto& [code, key] : kKeypadCodes) {
    if (code == bytes) return key;
  }
  return std::nullopt;
}

// The key the decoder reads the whole of `bytes` as, if one.
std::optional<TerminalKey> one_key(KeyDecoder& decoder, std::string_view bytes) {
  decoder.feed(bytes);
  decoder.timeout();
  std::optional<TerminalInput> first = decoder.next();
  if (!first || decoder.next() || !std::holds_alternative<TerminalKey>(*first)) return std::nullopt;
  return std::get<TerminalKey>(*first);
}

bool same_key(const TerminalKey& a, const TerminalKey& b) {
  const KeyPress pa = pc_key_press(a);
  return a == b || (pa.kind != KeyPress::Kind::Unrecognised && pa == pc_key_press(b));
}

struct Entry {
  const char* term;
  Numbering numbering;
  bool built_in_reads_all;  // the built-in tables alone read every string of the entry as its key
};

void PrintTo(const Entry& entry, std::ostream* out) { *out << entry.term; }

class EveryKeyString : public ::testing::TestWithParam<Entry> {};

// Every string decodes to the key its capability names, but the DEC keypad's codes, which are the keys
// printed on the keypad.
TEST_P(EveryKeyString, DecodesToItsKey) {
  const std::optional<Terminfo> terminfo = testing::terminfo_entry(GetParam().term);
  if (!terminfo) GTEST_SKIP() << "no terminfo entry for " << GetParam().term;
  KeyDecoder with_terminfo;
  add_terminal_keys(with_terminfo, *terminfo);
  const std::vector<NamedKey> keys = named_keys(GetParam().numbering);
  int checked = 0;
  for (const NamedKey& named : keys) {
    const std::optional<std::string> bytes = terminfo->string_of(named.capability.c_str());
    if (!bytes || bytes->size() < 2 || (*bytes)[0] != '\x1b') continue;
    SCOPED_TRACE(named.capability);
    const std::optional<TerminalKey> got = one_key(with_terminfo, *bytes);
    ASSERT_TRUE(got);
    if (const std::optional<TerminalKey> printed = keypad_key(*bytes)) {
      EXPECT_TRUE(same_key(*got, *printed)) << "a keypad code read as " << text(pc_key_press(*got));
      ++checked;
      continue;
    }
    // A string that the entry gives two keys is read as one of them.
    const bool named_so = std::any_of(keys.begin(), keys.end(), [&](const NamedKey& other) {
      return same_key(*got, other.key) && terminfo->string_of(other.capability.c_str()) == bytes;
    });
    EXPECT_TRUE(named_so) << "read as " << text(pc_key_press(*got));
    // The Linux console's Esc Tab for Shift-Tab is the one string the built-in tables read otherwise.
    if (GetParam().built_in_reads_all && *bytes != "\x1b\t") {
      KeyDecoder built_in;
      const std::optional<TerminalKey> alone = one_key(built_in, *bytes);
      EXPECT_TRUE(alone && same_key(*alone, named.key));
    }
    ++checked;
  }
  EXPECT_GE(checked, 10);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, EveryKeyString,
    ::testing::Values(Entry{"xterm-256color", Numbering::Xterm, true}, Entry{"tmux-256color", Numbering::Xterm, true},
                      Entry{"screen", Numbering::Unknown, true}, Entry{"rxvt-unicode", Numbering::Vt220, true},
                      Entry{"linux", Numbering::Vt220, true}, Entry{"st-256color", Numbering::Xterm, true},
                      Entry{"xterm-kitty", Numbering::Xterm, true}, Entry{"vt52", Numbering::Unknown, false},
                      Entry{"xterm-vt52", Numbering::Unknown, false}, Entry{"putty-sco", Numbering::Sco, false},
                      Entry{"xterm-sco", Numbering::Sco, false}, Entry{"scoansi", Numbering::Sco, false},
                      Entry{"cons25", Numbering::Sco, false}, Entry{"teken-sc", Numbering::Sco, false},
                      Entry{"ms-vt100+", Numbering::Unknown, false}, Entry{"ms-vt-utf8", Numbering::Unknown, false},
                      Entry{"hpterm", Numbering::Unknown, false}, Entry{"xterm-hp", Numbering::Vt220, false},
                      Entry{"mlterm2", Numbering::Xterm, false}, Entry{"nsterm-build309", Numbering::Vt220, false},
                      Entry{"vt100", Numbering::Unknown, false}, Entry{"vt102", Numbering::Unknown, false},
                      Entry{"putty", Numbering::Vt220, false}, Entry{"mlterm", Numbering::Unknown, false}),
    [](const auto& param_info) {
      std::string name = param_info.param.term;
      std::erase_if(name, [](char c) { return c == '-' || c == '+'; });
      return name;
    });

// ---- The entry wins ----

struct Typed {
  const char* name;
  std::string bytes;
  KeyPress key;
};

// In each terminal, each string followed by x decodes to its key and the x.
void expect_in_terminals(const std::vector<const char*>& terms, const std::vector<Typed>& cases) {
  for (const char* term : terms) {
    SCOPED_TRACE(term);
    const std::optional<Terminfo> terminfo = testing::terminfo_entry(term);
    ASSERT_TRUE(terminfo) << "no terminfo entry for " << term << " (Debian's ncurses-term has it)";
    for (const Typed& c : cases) {
      SCOPED_TRACE(c.name);
      KeyDecoder decoder;
      add_terminal_keys(decoder, *terminfo);
      EXPECT_EQ(read_input(decoder, c.bytes + "x"), texts({c.key, chr('x')}));
    }
  }
}

TEST(TerminfoKeyList, Vt52ArrowsAndPfKeysAreNotAltLetters) {
  expect_in_terminals({"vt52", "xterm-vt52"}, {
                                                  {"Up", esc("A"), ext(key::Up)},
                                                  {"Down", esc("B"), ext(key::Down)},
                                                  {"Right", esc("C"), ext(key::Right)},
                                                  {"Left", esc("D"), ext(key::Left)},
                                                  {"PF1", "\x1bP", ext(key::F1)},
                                                  {"PF2", "\x1bQ", ext(key::F1 + 1)},
                                                  {"PF3", "\x1bR", ext(key::F1 + 2)},
                                                  // What the entry leaves free reads as before.
                                                  {"Alt-A", esc("a"), ext(key::AltA)},
                                                  {"Alt-P", "\x1bp", ext(key::AltP)},
                                                  {"an xterm Up", "\x1b[A", ext(key::Up)},
                                              });
}

TEST(TerminfoKeyList, TheDecKeypadIsTheKeysPrintedOnItWhateverTheEntryCallsThem) {
  // These entries give the keypad's codes to ka1 ... kc3 in the VT100's arrangement of the keypad, and
  // vt100's and vt102's to kf5-kf10 too. Num Lock off, keypad 7 is Home, 1 End, 0 Ins, . Del, 5 nothing.
  expect_in_terminals({"vt100", "vt102", "putty", "mlterm", "xterm-256color"},
                      {
                          {"keypad 1, End (ka1)", "\x1bOq", ext(key::End)},
                          {"keypad 0, Ins (kc1)", "\x1bOp", ext(key::Ins)},
                          {"keypad ., Del (kc3)", "\x1bOn", ext(key::Del)},
                          {"keypad 3, PgDn (ka3)", "\x1bOs", ext(key::PgDn)},
                          {"keypad 2, Down (kb2)", "\x1bOr", ext(key::Down)},
                          {"keypad 7, Home (vt100's kf9)", "\x1bOw", ext(key::Home)},
                          {"keypad 4, Left (kf5)", "\x1bOt", ext(key::Left)},
                          {"keypad 5, nothing (kf6)", "\x1bOu", kUnrecognised},
                          {"keypad 6, Right (kf7)", "\x1bOv", ext(key::Right)},
                          {"keypad 8, Up (kf10)", "\x1bOx", ext(key::Up)},
                          {"keypad 9, PgUp (kf0)", "\x1bOy", ext(key::PgUp)},
                          {"keypad , (kf8)", "\x1bOl", chr(',')},
                          {"keypad -", "\x1bOm", chr('-')},
                          {"keypad Enter (kent)", "\x1bOM", chr(13)},
                      });
  // Their other strings still win: vt100's PF1-PF4 are its F1-F4.
  expect_in_terminals({"vt100", "vt102"}, {{"PF1", "\x1bOP", ext(key::F1)}, {"PF4", "\x1bOS", ext(key::F1 + 3)}});
  // Consoles whose keypad keys send no DEC code give some of those codes to function keys of their own.
  expect_in_terminals({"386at", "qansi", "news-unk"}, {{"F9", "\x1bOX", ext(key::F1 + 8)}});
  expect_in_terminals({"att5420"}, {{"F8", "\x1bOj", ext(key::F1 + 7)}});
}

TEST(TerminfoKeyList, ScoFunctionKeysAreNotTheCursorFinals) {
  expect_in_terminals({"putty-sco", "xterm-sco", "scoansi", "cons25", "teken-sc"},
                      {
                          {"F1", "\x1b[M", ext(key::F1)},
                          {"F4", "\x1b[P", ext(key::F1 + 3)},
                          {"F5", "\x1b[Q", ext(key::F1 + 4)},
                          {"F6", "\x1b[R", ext(key::F1 + 5)},
                          {"F7", "\x1b[S", ext(key::F1 + 6)},
                          {"F12", "\x1b[X", ext(key::F12)},
                          {"PgUp", "\x1b[I", ext(key::PgUp)},
                          {"PgDn", "\x1b[G", ext(key::PgDn)},
                          {"Ins", "\x1b[L", ext(key::Ins)},
                          {"Up", "\x1b[A", ext(key::Up)},
                          {"an xterm F1", "\x1bOP", ext(key::F1)},
                      });
  // Beyond F12 in blocks of twelve: Shift, Ctrl, Ctrl-Shift. CSI Z is Shift-Tab (kcbt) before
  // Shift-F2 (kf14), which the built-in tables read it as.
  expect_in_terminals({"putty-sco", "xterm-sco", "cons25"}, {
                                                                {"Shift-F1", "\x1b[Y", ext(key::ShiftF1)},
                                                                {"Shift-Tab", "\x1b[Z", ext(key::ShiftTab)},
                                                                {"Shift-F3", "\x1b[a", ext(key::ShiftF1 + 2)},
                                                                {"Ctrl-F1", "\x1b[k", ext(key::CtrlF1)},
                                                                {"Ctrl-Shift-F12", "\x1b[{", ext(key::CtrlF12)},
                                                            });
}

TEST(TerminfoKeyList, WindowsTelnetKeysAreNotAltLetters) {
  expect_in_terminals({"ms-vt100+", "ms-vt-utf8"},
                      {
                          {"Home", "\x1bh", ext(key::Home)},
                          {"End", "\x1bk", ext(key::End)},
                          {"Ins", "\x1b+", ext(key::Ins)},
                          {"Del", "\x1b-", ext(key::Del)},
                          {"PgUp", "\x1b?", ext(key::PgUp)},
                          {"F1", esc("1"), ext(key::F1)},
                          {"F9", esc("9"), ext(key::F1 + 8)},
                          {"F10", esc("0"), ext(key::F1 + 9)},
                          {"F11", "\x1b!", ext(key::F11)},
                          {"F12", "\x1b@", ext(key::F12)},
                          {"Alt-Q", "\x1bq", ext(key::AltQ)},
                          // Its function keys beyond F12 are one key each, without a PC code here.
                          {"F13", "\x1b\x13" + esc("1"), kUnrecognised},
                      });
}

TEST(TerminfoKeyList, HpKeysAreNotAltLetters) {
  expect_in_terminals({"hpterm", "xterm-hp"}, {
                                                  {"Up", esc("A"), ext(key::Up)},
                                                  {"Left", esc("D"), ext(key::Left)},
                                                  {"Home", "\x1bh", ext(key::Home)},
                                                  {"Ins", "\x1bQ", ext(key::Ins)},
                                                  {"Del", "\x1bP", ext(key::Del)},
                                                  {"F1", "\x1bp", ext(key::F1)},
                                                  {"F8", "\x1bw", ext(key::F1 + 7)},
                                                  {"Alt-Z", "\x1bz", ext(key::AltZ)},
                                              });
}

TEST(TerminfoKeyList, ModifiedKeyCapabilitiesAreRead) {
  expect_in_terminals({"mlterm2"}, {
                                       {"Shift-Up (kUP)", "\x1bO1;2A", ext(key::Up)},
                                       {"Shift-Left (kLFT)", "\x1bO1;2D", ext(key::Left)},
                                       {"Ctrl-Left (kLFT5)", "\x1bO1;5D", ext(key::CtrlLeft)},
                                       {"Ctrl-Right (kRIT5)", "\x1bO1;5C", ext(key::CtrlRight)},
                                       {"Alt-Down (kDN3)", "\x1bO1;3B", kUnrecognised},
                                       {"Ctrl-PgDn (kNXT5)", "\x1b[6;5~", ext(key::CtrlPgDn)},
                                   });
  expect_in_terminals({"nsterm-build309"}, {{"Ctrl-Left (kLFT5)", "\x1b[5D", ext(key::CtrlLeft)}});
  // nsterm's Alt-Left and Alt-Right are Esc b and Esc f: not Alt-B and Alt-F there.
  expect_in_terminals({"nsterm"}, {
                                      {"Alt-Left (kLFT3)", esc("b"), kUnrecognised},
                                      {"Alt-Right (kRIT3)", esc("f"), kUnrecognised},
                                      {"Alt-N", "\x1bn", ext(key::AltZ + 5)},
                                  });
  // Strings that the built-in tables do not know, so that only the capability's name gives the key.
  const testing::CompiledTerminfo entries(
      "newexp-modified|modified key strings,\n"
      "\tkHOM5=\\E[99H, kEND5=\\E[98F, kNXT5=\\E[97~, kPRV5=\\E[96~, kLFT6=\\E[95D, kRIT=\\E[94C,\n"
      "\tkDC=\\E[93~, kIC=\\E[92~, kcbt=\\E[91~, kUP7=\\E[90A,\n");
  if (!entries.compiled()) GTEST_SKIP() << "no tic";
  expect_in_terminals({"newexp-modified"}, {
                                               {"Ctrl-Home", "\x1b[99H", ext(key::CtrlHome)},
                                               {"Ctrl-End", "\x1b[98F", ext(key::CtrlEnd)},
                                               {"Ctrl-PgDn", "\x1b[97~", ext(key::CtrlPgDn)},
                                               {"Ctrl-PgUp", "\x1b[96~", ext(key::CtrlPgUp)},
                                               {"Ctrl-Shift-Left", "\x1b[95D", ext(key::CtrlLeft)},
                                               {"Shift-Right", "\x1b[94C", ext(key::Right)},
                                               {"Shift-Del", "\x1b[93~", ext(key::Del)},
                                               {"Shift-Ins", "\x1b[92~", ext(key::Ins)},
                                               {"Shift-Tab", "\x1b[91~", ext(key::ShiftTab)},
                                               {"Ctrl-Alt-Up", "\x1b[90A", kUnrecognised},
                                           });
}

TEST(TerminfoKeyList, Csi29IsTheMenuKeyInXtermsFamilyAndShiftF6Elsewhere) {
  const Typed menu = {"Menu", "\x1b[29~", kUnrecognised};
  const Typed shift_f6 = {"Shift-F6", "\x1b[29~", ext(key::ShiftF1 + 5)};
  expect_in_terminals({"xterm-256color", "tmux-256color", "xterm-kitty", "st-256color"},
                      {menu, {"xterm's Shift-F6", "\x1b[17;2~", ext(key::ShiftF1 + 5)}});
  expect_in_terminals({"rxvt-unicode", "linux", "putty", "screen"}, {shift_f6});
}

TEST(TerminfoKeyList, OneStringForTwoKeysAndFunctionKeysBeyondTheNumbering) {
  const testing::CompiledTerminfo entries(
      "newexp-conflict|conflicting key strings,\n"
      "\tkhome=\\E[5~, kend=\\E[99~, kdch1=\\177, kcbt=\\E\\t,\n"
      "\tkich1=\\E[Z, kf12=\\E[Z, kLFT=\\E[15~, kf5=\\E[15~, kcud1=\\E[B, kind=\\E[B,\n"
      "\tkf13=\\E[23;2~, kf14=\\E[97~, kf25=\\E[98;5~,\n");
  if (!entries.compiled()) GTEST_SKIP() << "no tic";
  expect_in_terminals({"newexp-conflict"},
                      {
                          {"Home over the built-in PgUp", "\x1b[5~", ext(key::Home)},
                          {"End, unknown to the built-in tables", "\x1b[99~", ext(key::End)},
                          {"a single byte is never taken", "\x7f", chr(8)},
                          {"Shift-Tab", "\x1b\t", ext(key::ShiftTab)},
                          // One string, two keys: the one the built-in tables read it as, else the first.
                          {"Ins before F12 (neither is Shift-Tab)", "\x1b[Z", ext(key::Ins)},
                          {"F5 before Shift-Left, as the built-in tables read it", "\x1b[15~", ext(key::F1 + 4)},
                          {"Down or Shift-Down, the same PC key", "\x1b[B", ext(key::Down)},
                          // kf13 with ";2": xterm's numbering, in which kf13 is Shift-F1 and kf25 Ctrl-F1.
                          {"Shift-F1 over the built-in Shift-F11", "\x1b[23;2~", ext(key::ShiftF1)},
                          {"kf14 without the parameter: a key the PC lacks", "\x1b[97~", kUnrecognised},
                          {"Ctrl-F1", "\x1b[98;5~", ext(key::CtrlF1)},
                          {"the built-in Shift-F11", "\x1b[23$", ext(key::ShiftF11)},
                      });
}

TEST(TerminfoKeyList, AnAnswerThatAKeyStringBeginsIsStillAnAnswer) {
  // xterm-hp's Del is Esc P, which also begins the device control strings of the answers.
  const std::optional<Terminfo> terminfo = testing::terminfo_entry("xterm-hp");
  ASSERT_TRUE(terminfo);
  KeyDecoder decoder;
  add_terminal_keys(decoder, *terminfo);
  EXPECT_EQ(read_input(decoder, "\x1bP1$r2 q\x1b\\x"), (std::vector<std::string>{"cursor style 2", text(chr('x'))}));
  EXPECT_EQ(read_input(decoder, "\x1bP>|XTerm(390)\x1b\\x"),
            (std::vector<std::string>{"version XTerm(390)", text(chr('x'))}));
  // Split across reads, the answer is read as in one.
  decoder.feed("\x1bP");
  EXPECT_TRUE(decoder.has_partial());
  EXPECT_EQ(read_input(decoder, "1$r4 q\x1b\\"), (std::vector<std::string>{"cursor style 4"}));
  // Del waits, as a lone Esc does, for the next byte or the Esc timeout.
  EXPECT_EQ(read_input(decoder, "\x1bP"), texts({ext(key::Del)}));
  EXPECT_EQ(read_input(decoder, "\x1bPab\r"), texts({ext(key::Del), chr('a'), chr('b'), chr(13)}));
  EXPECT_EQ(read_input(decoder, "\x1bP\x1bP"), texts({ext(key::Del), ext(key::Del)}));
}

TEST(TerminfoKeyList, StsKeysWithoutKeypadTransmitAreReadOnlyInSt) {
  const std::string keys = "\x1b[4h\x1b[4l\x1b[L\x1b[P\x1b[2K\x1b[M\x1b[J\x1b[K\x1b[2J\x1bOP\x1b[1;2P";
  const std::optional<Terminfo> st = testing::terminfo_entry("st-256color");
  if (!st) GTEST_SKIP() << "no terminfo entry for st-256color";
  KeyDecoder in_st;
  add_terminal_keys(in_st, *st);
  EXPECT_EQ(read_input(in_st, keys), texts({
                                         ext(key::Ins),      // Ins
                                         ext(key::Ins),      // Shift-Ins
                                         kUnrecognised,      // Ctrl-Ins
                                         ext(key::Del),      // Del
                                         ext(key::Del),      // Shift-Del
                                         kUnrecognised,      // Ctrl-Del
                                         ext(key::CtrlEnd),  // Ctrl-End
                                         ext(key::End),      // Shift-End
                                         ext(key::Home),     // Shift-Home
                                         ext(key::F1),       // F1
                                         ext(key::ShiftF1),  // Shift-F1
                                     }));
  // Elsewhere CSI P is F1, as kitty's keyboard protocol sends it.
  expect_in_terminals({"xterm-256color"}, {{"F1", "\x1b[P", ext(key::F1)}});
}

}  // namespace
}  // namespace newexp
