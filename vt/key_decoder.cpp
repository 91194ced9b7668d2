#include "vt/key_decoder.hpp"

#include <bitset>
#include <deque>
#include <string>
#include <vector>

#include "vt/escape_sequences.hpp"
#include "vt/utf8_input.hpp"

namespace newexp {
namespace {

constexpr char kEsc = '\x1b';

// Esc before a key adds Alt to it.
Scan with_alt(Scan scan) {
  if (scan.input) {
    if (auto* key = std::get_if<TerminalKey>(&*scan.input)) key->modifiers |= modifier::Alt;
  }
  return scan;
}

Scan after_esc(Scan scan) {
  ++scan.length;
  return scan;
}

}  // namespace

struct KeyDecoder::Impl {
  std::vector<KeySequence> added;
  std::bitset<256> added_first_bytes;
  bool utf8 = true;
  std::string held;  // the start of a sequence that is not complete yet
  std::deque<TerminalInput> ready;

  // `s` runs to the end of the bytes held.
  Scan decode(std::string_view s, Timeout timeout) const {
    if (added_first_bytes[static_cast<std::uint8_t>(s[0])]) {
      const KeySequence* best = nullptr;
      for (const KeySequence& a : added) {
        if (s.starts_with(a.bytes)) {
          if (best == nullptr || a.bytes.size() > best->bytes.size()) best = &a;
        } else if (timeout == Timeout::NotYet && std::string_view(a.bytes).starts_with(s)) {
          return Scan::needs_more();
        }
      }
      if (best != nullptr) {
        return answer_beyond(s, best->bytes.size(), timeout).value_or(Scan::complete(best->bytes.size(), best->key));
      }
    }
    if (s[0] == kEsc) return decode_escape(s, timeout);
    return decode_text(s, timeout);
  }

  // An answer to a query that a key string of the terminal begins (xterm-hp's Del and vt52's PF1 are
  // Esc P, the start of a device control string): while the bytes may still grow into one they wait,
  // as a lone Esc does, and a whole answer is the answer. Nothing when the key string stands.
  static std::optional<Scan> answer_beyond(std::string_view s, std::size_t key_length, Timeout timeout) {
    if (s.size() < 2 || s[0] != kEsc || !is_sequence_introducer(s[1])) return std::nullopt;
    Scan answer = scan_escape_sequence(s);
    if (answer.status == Scan::Status::NeedsMore) {
      if (timeout == Timeout::NotYet) return answer;
      return std::nullopt;
    }
    if (answer.status != Scan::Status::Complete || answer.length <= key_length) return std::nullopt;
    if (answer.input && std::holds_alternative<TerminalKey>(*answer.input)) return std::nullopt;
    return answer;
  }

  Scan decode_text(std::string_view s, Timeout timeout) const {
    const auto b = static_cast<std::uint8_t>(s[0]);
    if (b < 0x80 || !utf8) return Scan::complete(1, key_of_byte(b));
    return scan_utf8_character(s, timeout);
  }

  Scan decode_escape(std::string_view s, Timeout timeout) const {
    if (s.size() == 1) {
      return timeout == Timeout::Passed ? Scan::complete(1, named_key(KeyName::Escape)) : Scan::needs_more();
    }
    const char introducer = s[1];
    if (introducer == kEsc) return decode_escape_escape(s, timeout);
    if (!is_sequence_introducer(introducer)) {
      // Esc before a key is Alt with that key; before a character the PC set lacks, or a malformed
      // one, an Alt key without a code.
      const Scan key = decode_text(s.substr(1), timeout);
      if (key.status == Scan::Status::NeedsMore) return key;
      if (!key.input) return Scan::complete(1 + key.length, named_key(KeyName::Unknown));
      return after_esc(with_alt(key));
    }
    const Scan sequence = scan_escape_sequence(s);
    if (sequence.status == Scan::Status::Complete) return sequence;
    if (sequence.status == Scan::Status::NeedsMore && timeout == Timeout::NotYet) return sequence;
    // Taken as typed: Alt with the introducer's key; the bytes after it are read afresh.
    return Scan::complete(2, character_key(static_cast<std::uint8_t>(introducer), modifier::Alt));
  }

  // Esc Esc: Alt with the sequence that follows (rxvt's Alt with cursor and function keys), or Alt-Esc.
  Scan decode_escape_escape(std::string_view s, Timeout timeout) const {
    const TerminalKey alt_esc = named_key(KeyName::Escape, modifier::Alt);
    if (s.size() == 2) return timeout == Timeout::Passed ? Scan::complete(2, alt_esc) : Scan::needs_more();
    if (s[2] != '[' && s[2] != 'O') return Scan::complete(2, alt_esc);
    const Scan inner = decode(s.substr(1), timeout);
    if (inner.status == Scan::Status::NeedsMore) return inner;
    return after_esc(with_alt(inner));
  }

  void drain(Timeout timeout) {
    const std::string_view bytes = held;
    std::size_t at = 0;
    while (at < bytes.size()) {
      const Scan scan = decode(bytes.substr(at), timeout);
      if (scan.status == Scan::Status::NeedsMore) break;
      at += scan.length;
      if (scan.input) ready.push_back(*scan.input);
    }
    held.erase(0, at);
  }
};

KeyDecoder::KeyDecoder() : impl_(std::make_unique<Impl>()) {}
KeyDecoder::~KeyDecoder() = default;

void KeyDecoder::add_sequence(std::string_view bytes, TerminalKey key) {
  if (bytes.empty() || bytes.size() > kMaxSequence) return;
  for (KeySequence& a : impl_->added) {
    if (a.bytes == bytes) {
      a.key = key;
      return;
    }
  }
  impl_->added.push_back({std::string(bytes), key});
  impl_->added_first_bytes.set(static_cast<std::uint8_t>(bytes[0]));
}

void KeyDecoder::set_utf8(bool utf8) { impl_->utf8 = utf8; }

void KeyDecoder::feed(std::string_view bytes) {
  impl_->held.append(bytes);
  impl_->drain(Timeout::NotYet);
}

std::optional<TerminalInput> KeyDecoder::next() {
  if (impl_->ready.empty()) return std::nullopt;
  TerminalInput event = impl_->ready.front();
  impl_->ready.pop_front();
  return event;
}

bool KeyDecoder::has_partial() const { return !impl_->held.empty(); }

std::string_view KeyDecoder::partial() const { return impl_->held; }

void KeyDecoder::timeout() { impl_->drain(Timeout::Passed); }

}  // namespace newexp
