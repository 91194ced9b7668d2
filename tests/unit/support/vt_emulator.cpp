/*
 * Interprets a terminal's byte stream and keeps the resulting picture: a row-major grid of code
 * points, the cursor, the scroll region and a few counters. feed splits the stream and hands its
 * parts to csi, vt52_escape, put and line_feed; a sequence or character cut off at the end of one
 * call waits in pending_ for the next. Sequences and control bytes it does not handle are recorded
 * in unknown_, so a test can fail on them. Rows and columns count from 1.
 */
#include "support/vt_emulator.hpp"

#include <algorithm>
#include <cstdlib>

namespace newexp::testing {

VtEmulator::VtEmulator(int cols, int rows, Dialect dialect)
    : dialect_(dialect), cols_(cols), rows_(rows), cells_(static_cast<std::size_t>(cols * rows), U' '), bottom_(rows) {}

void VtEmulator::scroll_up(int top, int bottom) {
  auto row_begin = [&](int r) { return cells_.begin() + (r - 1) * cols_; };
  // The ranges overlap, which a forward move allows because the destination starts first. If top
  // equals bottom nothing moves and the row is just blanked.
  std::move(row_begin(top + 1), row_begin(bottom + 1), row_begin(top));
  std::fill(row_begin(bottom), row_begin(bottom + 1), U' ');
}

void VtEmulator::line_feed() {
  wrap_pending_ = false;
  // Scrolling happens at the region's bottom, not the screen's. With region 1 to 24 of 25 rows, a
  // line feed on row 24 scrolls and one on row 25 does nothing. The column stays as it is.
  if (row_ == bottom_) {
    if (top_ == 1 && bottom_ == rows_) ++full_scrolls_;
    scroll_up(top_, bottom_);
  } else if (row_ < rows_) {
    ++row_;
  }
}

void VtEmulator::put(char32_t cp) {
  // The wrap put off by a character in the last column happens here, when another one follows.
  // Eighty characters on an 80-column row followed by CR LF thus advance one row, not two.
  if (wrap_pending_) {
    col_ = 1;
    line_feed();
  }
  cells_[static_cast<std::size_t>((row_ - 1) * cols_ + col_ - 1)] = cp;
  // The dialects differ at the right edge: Ansi stays and remembers the wrap, AnsiImmediateWrap
  // moves on at once, and otherwise the cursor stays and the next character overwrites this cell.
  if (col_ == cols_) {
    if (dialect_ == Dialect::Ansi) wrap_pending_ = true;
    if (dialect_ == Dialect::AnsiImmediateWrap) {
      col_ = 1;
      line_feed();
    }
  } else {
    ++col_;
  }
}

void VtEmulator::csi(std::string_view params, char final) {
  std::vector<int> n;
  bool is_private = !params.empty() && params[0] == '?';
  std::string_view body = is_private ? params.substr(1) : params;
  bool space = !body.empty() && body.back() == ' ';
  if (space) body.remove_suffix(1);
  std::size_t start = 0;
  // The <= gives even an empty body one entry, so n[0] can be read without a check. "" becomes
  // {-1} and "5;" becomes {5, -1}, with -1 marking an omitted number.
  while (start <= body.size()) {
    std::size_t semi = body.find(';', start);
    if (semi == std::string_view::npos) semi = body.size();
    std::string part(body.substr(start, semi - start));
    n.push_back(part.empty() ? -1 : std::atoi(part.c_str()));
    start = semi + 1;
  }
  // Both an omitted number and 0 select the fallback.
  auto arg = [&](std::size_t i, int fallback) { return i < n.size() && n[i] > 0 ? n[i] : fallback; };
  wrap_pending_ = false;
  if (is_private && final == 'l' && n[0] == 25) {
    visible_ = false;
    return;
  }
  if (is_private && final == 'l' && n[0] == 12) return;  // xterm: the cursor stops blinking
  if (is_private && final == 'h' && n[0] == 25) {
    visible_ = true;
    return;
  }
  if (is_private && final == 'c') {
    // The offset keeps these shapes apart from the DECSCUSR styles below: CSI ? 2 c gives 102, CSI
    // 2 q gives 2.
    style_ = 100 + std::max(n[0], 0);
    return;
  }  // Linux console shape
  if (space && final == 'q') {
    style_ = std::max(n[0], 0);
    return;
  }
  // Stops here so that a private sequence is not taken for the plain one with the same final
  // letter in the switch.
  if (is_private || space) {
    unknown_.push_back("CSI " + std::string(params) + final);
    return;
  }
  switch (final) {
    case 'H':
      row_ = std::clamp(arg(0, 1), 1, rows_);
      col_ = std::clamp(arg(1, 1), 1, cols_);
      return;
    case 'r':
      top_ = arg(0, 1);
      bottom_ = arg(1, rows_);
      // Setting the scroll region also homes the cursor, so a sender has to position it again.
      row_ = col_ = 1;
      return;
    case 'K':
      // Only erasing from the cursor to the end of the row is modelled; other forms end up in
      // unknown_.
      if (n[0] > 0) break;
      std::fill(cells_.begin() + (row_ - 1) * cols_ + col_ - 1, cells_.begin() + row_ * cols_, U' ');
      return;
    case 'J':
      if (n[0] == 2) {
        std::fill(cells_.begin(), cells_.end(), U' ');
      } else if (n[0] <= 0) {
        std::fill(cells_.begin() + (row_ - 1) * cols_ + col_ - 1, cells_.end(), U' ');
      } else {
        break;
      }
      return;
    case 'h':
      if (n[0] != 34) break;  // screen's cursor made normal (not very visible)
      return;
    case 'C': col_ = std::min(cols_, col_ + arg(0, 1)); return;
    case 'D': col_ = std::max(1, col_ - arg(0, 1)); return;
    case 'A': row_ = std::max(1, row_ - arg(0, 1)); return;
    case 'B': row_ = std::min(rows_, row_ + arg(0, 1)); return;
    case 'm': return;
    default: break;
  }
  unknown_.push_back("CSI " + std::string(params) + final);
}

// Returns the number of bytes used, ESC included, or 0 when the sequence is still incomplete. The
// caller must ensure that data[i + 1] exists.
std::size_t VtEmulator::vt52_escape(std::string_view data, std::size_t i) {
  switch (data[i + 1]) {
    case 'A': row_ = std::max(1, row_ - 1); return 2;
    case 'B': row_ = std::min(rows_, row_ + 1); return 2;
    case 'C': col_ = std::min(cols_, col_ + 1); return 2;
    case 'D': col_ = std::max(1, col_ - 1); return 2;
    case 'H': row_ = col_ = 1; return 2;
    case 'J': std::fill(cells_.begin() + (row_ - 1) * cols_ + col_ - 1, cells_.end(), U' '); return 2;
    case 'K': std::fill(cells_.begin() + (row_ - 1) * cols_ + col_ - 1, cells_.begin() + row_ * cols_, U' '); return 2;
    case '=':
    case '>': return 2;  // keypad modes
    case 'Y':
      if (i + 3 >= data.size()) return 0;
      // Row and column arrive as one byte each, offset by 31: a space (32) means 1 and '!' (33)
      // means 2.
      row_ = std::clamp(static_cast<unsigned char>(data[i + 2]) - 31, 1, rows_);
      col_ = std::clamp(static_cast<unsigned char>(data[i + 3]) - 31, 1, cols_);
      return 4;
    default: unknown_.push_back("ESC " + std::string(1, data[i + 1])); return 2;
  }
}

void VtEmulator::feed(std::string_view bytes) {
  std::string data = pending_ + std::string(bytes);
  pending_.clear();
  std::size_t i = 0;
  while (i < data.size()) {
    const auto b = static_cast<unsigned char>(data[i]);
    if (b == 0x1b) {
      if (i + 1 >= data.size()) {
        pending_ = data.substr(i);
        return;
      }
      if (dialect_ == Dialect::Vt52) {
        const std::size_t taken = vt52_escape(data, i);
        if (taken == 0) {
          pending_ = data.substr(i);
          return;
        }
        i += taken;
        continue;
      }
      const char kind = data[i + 1];
      if (kind == '7') {
        saved_row_ = row_;
        saved_col_ = col_;
        i += 2;
        continue;
      }
      if (kind == '8') {
        row_ = saved_row_;
        col_ = saved_col_;
        wrap_pending_ = false;
        i += 2;
        continue;
      }
      if (kind != '[') {
        unknown_.push_back("ESC " + std::string(1, kind));
        i += 2;
        continue;
      }
      // Looks for the final byte, 0x40 to 0x7e; what lies before it is passed to csi as
      // parameters.
      std::size_t j = i + 2;
      while (j < data.size() &&
             (static_cast<unsigned char>(data[j]) < 0x40 || static_cast<unsigned char>(data[j]) > 0x7e))
        ++j;
      if (j >= data.size()) {
        pending_ = data.substr(i);
        return;
      }
      csi(std::string_view(data).substr(i + 2, j - i - 2), data[j]);
      i = j + 1;
      continue;
    }
    if (b == '\r') {
      col_ = 1;
      wrap_pending_ = false;
      ++i;
      continue;
    }
    if (b == '\n') {
      line_feed();
      ++i;
      continue;
    }
    if (b == '\b') {
      col_ = std::max(1, col_ - 1);
      wrap_pending_ = false;
      ++i;
      continue;
    }
    if (b == 0x0f) {  // shift in: the character set the renderer uses anyway
      ++i;
      continue;
    }
    if (b == '\a') {
      ++bells_;
      ++i;
      continue;
    }
    if (b < 0x20 || b == 0x7f) {
      unknown_.push_back("control " + std::to_string(b));
      ++i;
      continue;
    }
    if (b < 0x80) {
      put(b);
      ++i;
      continue;
    }
    // The lead byte gives the UTF-8 length and its mask the top bits. For E2 99 A5 the length is
    // 3, and 2, 0x19 and 0x25 combine to U+2665.
    const std::size_t length = b >= 0xf0 ? 4 : b >= 0xe0 ? 3 : 2;
    if (i + length > data.size()) {
      pending_ = data.substr(i);
      return;
    }
    char32_t cp = b & (length == 2 ? 0x1f : length == 3 ? 0x0f : 0x07);
    for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(data[i + k]) & 0x3f);
    put(cp);
    i += length;
  }
}

}  // namespace newexp::testing
