// The terminal's answers: the version answer decoded, which partial sequences can only be an answer
// still to come, and the known terminals that draw the cursor styles.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "vt/key_decoder.hpp"
#include "vt/known_terminals.hpp"
#include "vt/terminal_answers.hpp"

namespace newexp {
namespace {

std::optional<std::string> version_of(const std::string& bytes) {
  KeyDecoder decoder;
  decoder.feed(bytes);
  decoder.timeout();
  const std::optional<TerminalInput> event = decoder.next();
  if (!event || decoder.next()) return std::nullopt;
  const auto* version = std::get_if<TerminalVersionReply>(&*event);
  if (version == nullptr) return std::nullopt;
  return version->text;
}

TEST(TerminalAnswers, TheVersionAnswerIsTheTerminalsOwnText) {
  EXPECT_EQ(version_of("\x1bP>|XTerm(379)\x1b\\"), "XTerm(379)");
  EXPECT_EQ(version_of("\x1bP>|tmux 3.3a\x1b\\"), "tmux 3.3a");
  EXPECT_EQ(version_of("\x1bP>|kitty(0.26.5)\x07"), "kitty(0.26.5)");
  // Nothing from an empty, an overlong or a non-ASCII text: the program keeps only what it can read.
  EXPECT_EQ(version_of("\x1bP>|\x1b\\"), std::nullopt);
  EXPECT_EQ(version_of("\x1bP>|" + std::string(65, 'a') + "\x1b\\"), std::nullopt);
  EXPECT_EQ(version_of("\x1bP>|caf\xc3\xa9\x1b\\"), std::nullopt);
}

TEST(TerminalAnswers, OnlyAPartialThatCanOnlyBeAnOpenAnswerWaitsForItsRest) {
  TerminalAnswers all;
  for (Query q : {Query::CursorStyle, Query::Version, Query::KeyboardProtocol, Query::MetaMode, Query::CursorColour,
                  Query::DeviceAttributes}) {
    all.asked(q);
  }
  for (const char* partial : {"\x1b[?", "\x1b[?62;2", "\x1bP1", "\x1bP0$r2 q", "\x1bP>|XTe", "\x1b]1", "\x1b]12;rgb"}) {
    EXPECT_TRUE(all.may_be_answer(partial)) << partial;
  }
  // The Esc key and Alt with [, P or ] begin so; a key sequence, or another string, is no answer.
  for (const char* partial : {"\x1b", "\x1b[", "\x1bP", "\x1b]", "\x1b[1;5", "\x1bP2", "\x1b]11;", "\x1b]2;"}) {
    EXPECT_FALSE(all.may_be_answer(partial)) << partial;
  }
  TerminalAnswers colour_only;
  colour_only.asked(Query::CursorColour);
  EXPECT_TRUE(colour_only.may_be_answer("\x1b]12"));
  EXPECT_FALSE(colour_only.may_be_answer("\x1b[?62"));
  EXPECT_TRUE(colour_only.take(CursorColourReport{"rgb:0/0/0"}));
  EXPECT_FALSE(colour_only.awaited());
  EXPECT_FALSE(colour_only.may_be_answer("\x1b]12"));
  EXPECT_FALSE(colour_only.take(CursorColourReport{"rgb:0/0/0"}));  // answered already
}

TEST(KnownTerminals, TheVersionAnswerNamesATerminalThatDrawsTheStyles) {
  for (const char* answer : {"XTerm(379)", "kitty(0.26.5)", "foot(1.16.2)", "tmux 3.3a", "tmux"}) {
    EXPECT_TRUE(version_draws_cursor_styles(answer)) << answer;
  }
  for (const char* answer : {"XTermina(1)", "tmuxx 1", "WezTerm 20230712", "screen", ""}) {
    EXPECT_FALSE(version_draws_cursor_styles(answer)) << answer;
  }
}

TEST(KnownTerminals, TermAndTheEnvironmentShowTheTerminalUnderItsOwnTerm) {
  struct Case {
    const char* term;
    std::map<std::string, std::string> environment;
    bool draws;
  };
  const Case cases[] = {
      {"rxvt-unicode-256color", {}, true},
      {"rxvt-unicode", {}, true},
      {"xterm-kitty", {}, true},
      {"alacritty", {}, true},
      {"foot-extra", {}, true},
      {"rxvt", {}, false},
      {"xterm-256color", {}, false},
      {"xterm-256color", {{"KITTY_WINDOW_ID", "1"}}, true},
      {"xterm-256color", {{"VTE_VERSION", "6800"}}, true},
      {"xterm-256color", {{"VTE_VERSION", "3803"}}, false},  // before VTE 0.39
      {"xterm-256color", {{"VTE_VERSION", "3899"}}, false},
      {"vte-256color", {{"VTE_VERSION", "3900"}}, true},
      {"konsole", {{"KONSOLE_VERSION", "180799"}}, false},
      {"xterm-256color", {{"VTE_VERSION", "new"}}, false},
      {"xterm-256color", {{"KONSOLE_VERSION", "220401"}}, true},
      {"konsole-256color", {{"KONSOLE_VERSION", "180800"}}, true},
      {"xterm-256color", {{"KONSOLE_VERSION", "170400"}}, false},
      {"xterm-256color", {{"TERM_PROGRAM", "iTerm.app"}}, true},
      {"xterm-256color", {{"TERM_PROGRAM", "tmux"}}, false},
      // Under a multiplexer, the Linux console or another terminal's TERM, an inherited variable
      // tells of another terminal: GNU screen keeps its own behaviour.
      {"screen-256color", {{"KITTY_WINDOW_ID", "1"}, {"VTE_VERSION", "6800"}}, false},
      {"tmux-256color", {{"KITTY_WINDOW_ID", "1"}}, false},
      {"linux", {{"VTE_VERSION", "6800"}}, false},
      {"vt100", {{"KITTY_WINDOW_ID", "1"}}, false},
  };
  for (const Case& c : cases) {
    const EnvironmentLookup environment = [&c](std::string_view name) -> std::optional<std::string_view> {
      const auto found = c.environment.find(std::string(name));
      if (found == c.environment.end()) return std::nullopt;
      return std::string_view(found->second);
    };
    EXPECT_EQ(identity_draws_cursor_styles(c.term, environment), c.draws)
        << c.term << " with " << c.environment.size() << " variables";
  }
}

}  // namespace
}  // namespace newexp
