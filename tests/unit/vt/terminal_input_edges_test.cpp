// The edges of what a terminal sends: answers whose text holds any printable byte, and control
// sequences with an intermediate byte but no parameter.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "vt/escape_sequences.hpp"
#include "vt/key_decoder.hpp"

namespace newexp {
namespace {

// Every event that `bytes` decode to, the Esc timeout at the end.
std::vector<TerminalInput> decode(const std::string& bytes) {
  KeyDecoder decoder;
  decoder.feed(bytes);
  decoder.timeout();
  std::vector<TerminalInput> events;
  while (std::optional<TerminalInput> event = decoder.next()) events.push_back(*event);
  return events;
}

// The printable bytes, space to tilde, in pieces no longer than an answer's text may be.
std::vector<std::string> printable_pieces() {
  std::string all;
  for (char c = ' '; c <= '~'; ++c) all += c;
  return {all.substr(0, 48), all.substr(48)};
}

TEST(TerminalInputEdges, AnAnswersTextHoldsAnyPrintableByte) {
  for (const std::string& text : printable_pieces()) {
    SCOPED_TRACE(text);
    for (const char* end : {"\x1b\\", "\x07"}) {
      const std::vector<TerminalInput> version = decode("\x1bP>|" + text + end);
      ASSERT_EQ(version.size(), 1u);
      ASSERT_TRUE(std::holds_alternative<TerminalVersionReply>(version[0]));
      EXPECT_EQ(std::get<TerminalVersionReply>(version[0]).text, text);
      const std::vector<TerminalInput> colour = decode("\x1b]12;" + text + end);
      ASSERT_EQ(colour.size(), 1u);
      ASSERT_TRUE(std::holds_alternative<CursorColourReport>(colour[0]));
      EXPECT_EQ(std::get<CursorColourReport>(colour[0]).text, text);
    }
  }
  // The longest text kept: 64 bytes.
  const std::vector<TerminalInput> longest = decode("\x1bP>|" + std::string(64, '~') + "\x1b\\");
  ASSERT_EQ(longest.size(), 1u);
  EXPECT_EQ(std::get<TerminalVersionReply>(longest[0]).text, std::string(64, '~'));
}

// Such a sequence is taken whole, as a key without a PC key (or, in the form of an answer, as nothing),
// and the byte behind it is the next key: none of its bytes is typed.
TEST(TerminalInputEdges, AnIntermediateByteWithoutAParameterIsOneSequence) {
  for (const std::string sequence : {"\x1b[$x", "\x1b[$~", "\x1b[$y", "\x1b[!p", "\x1b[ q", "\x1b[\"q", "\x1b[$ x"}) {
    SCOPED_TRACE(sequence.substr(1));
    const Scan scan = scan_escape_sequence(sequence + "a");
    EXPECT_EQ(scan.status, Scan::Status::Complete);
    EXPECT_EQ(scan.length, sequence.size());
    if (scan.input) {
      ASSERT_TRUE(std::holds_alternative<TerminalKey>(*scan.input));
      EXPECT_EQ(std::get<TerminalKey>(*scan.input), named_key(KeyName::Unknown));
    }
    const std::vector<TerminalInput> events = decode(sequence + "a");
    ASSERT_FALSE(events.empty());
    ASSERT_LE(events.size(), 2u);
    EXPECT_EQ(std::get<TerminalKey>(events.back()), character_key('a'));
  }
}

}  // namespace
}  // namespace newexp
