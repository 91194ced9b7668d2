// The page's keyboard: the widget's bytes as PC key presses, the Esc rule, and the waits.
#include "platform/web/web_keyboard.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "console/key_press.hpp"

namespace newexp {
namespace {

// Hands out its chunks one per wait; a wait with none left is a time-out.
class ScriptedBytes final : public KeyBytes {
 public:
  explicit ScriptedBytes(std::vector<std::string> chunks, std::string at_once = "")
      : chunks_(chunks.begin(), chunks.end()), ready_(std::move(at_once)) {}

  std::string take() override { return std::exchange(ready_, std::string()); }
  void wait(int timeout_ms) override {
    waits.push_back(timeout_ms);
    if (chunks_.empty()) return;
    ready_ += chunks_.front();
    chunks_.pop_front();
  }

  std::vector<int> waits;

 private:
  std::deque<std::string> chunks_;
  std::string ready_;
};

KeyPress next(WebKeyboard& keyboard) { return keyboard.next_key(WaitForKey::Yes).value(); }

TEST(WebKeyboard, TheWidgetsKeysArePcKeys) {
  // As xterm.js sends them: Home, End, Ins, Del, Ctrl-Left, Backspace, F1, Alt+a, Ctrl-C.
  ScriptedBytes bytes({},
                      "\x1b[H\x1b[F\x1b[2~\x1b[3~\x1b[1;5D\x7f\x1bOP\x1b"
                      "a\x03");
  WebKeyboard keyboard(bytes);
  const std::vector<KeyPress> expected = {
      KeyPress::extended(key::Home), KeyPress::extended(key::End),      KeyPress::extended(key::Ins),
      KeyPress::extended(key::Del),  KeyPress::extended(key::CtrlLeft), KeyPress::character(8),
      KeyPress::extended(key::F1),   KeyPress::extended(key::AltA),     KeyPress::character(3)};
  for (const KeyPress& key : expected) EXPECT_EQ(next(keyboard), key);
  EXPECT_EQ(keyboard.next_key(WaitForKey::No), std::nullopt);
  EXPECT_TRUE(bytes.waits.empty());
}

TEST(WebKeyboard, ThePauseKeyIsCtrlBreak) {
  ScriptedBytes bytes({}, "\x1b[57362;5u");
  WebKeyboard keyboard(bytes);
  EXPECT_EQ(next(keyboard), KeyPress::ctrl_break());
}

TEST(WebKeyboard, AnEscAloneIsTheEscKeyOnceItsTimeIsUp) {
  ScriptedBytes bytes({}, "\x1b");
  WebKeyboard keyboard(bytes);
  EXPECT_EQ(next(keyboard), KeyPress::character(27));
  ASSERT_EQ(bytes.waits.size(), 1u);
  EXPECT_GT(bytes.waits[0], 0);
  EXPECT_LE(bytes.waits[0], 50);
}

TEST(WebKeyboard, ASequenceSplitAcrossWaitsIsOneKey) {
  ScriptedBytes bytes({"[", "D"}, "\x1b");
  WebKeyboard keyboard(bytes);
  EXPECT_EQ(next(keyboard), KeyPress::extended(key::Left));
}

TEST(WebKeyboard, KeysWaitInTheQueueUntilAsked) {
  // A key typed during the pause is kept; one typed ahead is dropped with the type-ahead.
  ScriptedBytes bytes({"x"}, "");
  WebKeyboard keyboard(bytes);
  keyboard.pause(250);
  EXPECT_EQ(next(keyboard), KeyPress::character('x'));
  keyboard.discard_typeahead();
  keyboard.wait_for_input(1000);
  EXPECT_EQ(bytes.waits.back(), 1000);
  EXPECT_EQ(keyboard.next_key(WaitForKey::No), std::nullopt);
}

TEST(WebKeyboard, AWaitForAKeyHasNoTimeLimit) {
  ScriptedBytes bytes({"y"}, "");
  WebKeyboard keyboard(bytes);
  EXPECT_EQ(next(keyboard), KeyPress::character('y'));
  EXPECT_EQ(bytes.waits, std::vector<int>{-1});
}

}  // namespace
}  // namespace newexp
