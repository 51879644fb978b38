#include "platform/posix/terminal_dialog.h"

#include <curses.h>
#include <langinfo.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <new>

#include "core/text/cp932.h"

namespace limesifter::posix {
namespace {

// Characters a line must not start with, and ones it must not end with.
constexpr wchar_t kNoLineStart[] =
    L"、。，．・：；？！ー―〜）］｝」』】〕〉》"
    L"ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ々ゝゞヽヾ";
constexpr wchar_t kNoLineEnd[] = L"（［｛「『【〔〈《";

// Dialog units to cells: four horizontal units a column, eight vertical
// units a row, rounded to the nearest edge.
int UnitsToColumns(int x) { return (x + 2) / 4; }
int UnitsToRows(int y) { return (y + 4) / 8; }

// The width of the check box's mark and the space after it: "[x] ".
constexpr int kCheckMarkWidth = 4;

// The close box in the caption row: its first column and width.
constexpr int kCloseBoxWidth = 3;  // "[X]"
int CloseBoxColumn(const TerminalLayout& layout) {
  return layout.width - kCloseBoxWidth;
}

// The cells the dialog takes on the screen, its frame included.
struct ScreenSize {
  int columns = 0, rows = 0;
};
ScreenSize DialogScreenSize(const TerminalLayout& layout) {
  return {layout.width + 2, layout.height + 2};
}

int CharWidth(wchar_t c) {
  int w = ::wcwidth(c);
  return w < 0 ? 1 : w;
}

bool IsSpace(wchar_t c) { return c == L' ' || c == L'\t'; }

// Whether a line may end between `a` and `b`.
bool CanBreakBetween(wchar_t a, wchar_t b) {
  if (IsSpace(b)) return false;  // spaces stay with the line they end
  if (IsSpace(a)) return true;
  if (CharWidth(a) < 2 && CharWidth(b) < 2) return false;  // inside a word
  if (std::wcschr(kNoLineStart, b) != nullptr) return false;
  if (std::wcschr(kNoLineEnd, a) != nullptr) return false;
  return true;
}

std::wstring TrimTrailingSpaces(std::wstring line) {
  while (!line.empty() && IsSpace(line.back())) line.pop_back();
  return line;
}

// UTF-8 to wide characters; glibc's wchar_t holds the code point.
std::wstring Utf8ToWide(const std::string& text) {
  std::wstring out;
  for (std::size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    wchar_t code = extra == 0 ? c : c & (0x3F >> extra);
    std::size_t k = 1;
    for (; k <= static_cast<std::size_t>(extra) && i + k < text.size(); ++k) {
      code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    out += code;
    i += k;
  }
  return out;
}

// Code page 932 to wide characters; bytes that do not convert show as \xNN.
std::wstring Cp932ToWide(const std::string& text) {
  return Utf8ToWide(Cp932ToUtf8Lossy(text));
}

bool Contains(const CellRect& outer, const CellRect& inner) {
  return inner.left >= outer.left && inner.top >= outer.top &&
         inner.Right() <= outer.Right() && inner.Bottom() <= outer.Bottom();
}

bool RowsOverlap(const CellRect& a, const CellRect& b) {
  return a.top < b.Bottom() && b.top < a.Bottom();
}

// Where the text of control `i` must end at the latest (exclusive): inside
// the border of the group box around it, or one column before the
// dialog's edge, and before any control to its right.
int RightLimit(const TerminalLayout& layout, std::size_t i) {
  const CellRect& rect = layout.controls[i].rect;
  int limit = layout.width - 1;
  int frame_area = -1;
  for (std::size_t j = 0; j < layout.controls.size(); ++j) {
    if (j == i) continue;
    const LaidOutControl& other = layout.controls[j];
    if (other.control->kind == ControlKind::kGroupBox &&
        Contains(other.rect, rect)) {
      int area = other.rect.width * other.rect.height;
      if (frame_area < 0 || area < frame_area) {
        frame_area = area;
        limit = std::min(layout.width - 1, other.rect.Right() - 1);
      }
    }
  }
  for (std::size_t j = 0; j < layout.controls.size(); ++j) {
    const CellRect& other = layout.controls[j].rect;
    if (j == i || Contains(other, rect)) continue;
    if (other.left >= rect.Right() && RowsOverlap(other, rect)) {
      limit = std::min(limit, other.left);
    }
  }
  return limit;
}

// Adds `rows` rows below control `i`: what starts below it moves down, what
// reaches across its bottom edge grows.
void InsertRowsBelow(TerminalLayout& layout, std::size_t i, int rows) {
  const int edge = layout.controls[i].rect.Bottom();
  for (std::size_t j = 0; j < layout.controls.size(); ++j) {
    CellRect& rect = layout.controls[j].rect;
    if (j == i) {
      rect.height += rows;
    } else if (rect.top >= edge) {
      rect.top += rows;
    } else if (rect.Bottom() > edge) {
      rect.height += rows;
    }
  }
  layout.height += rows;
}

}  // namespace

CellRect CellsOf(int x, int y, int width, int height) {
  CellRect rect;
  rect.left = UnitsToColumns(x);
  rect.top = UnitsToRows(y);
  rect.width = std::max(1, UnitsToColumns(x + width) - rect.left);
  rect.height = std::max(1, UnitsToRows(y + height) - rect.top);
  return rect;
}

int TextWidth(const std::wstring& text) {
  int width = 0;
  for (wchar_t c : text) width += CharWidth(c);
  return width;
}

std::vector<std::wstring> WrapText(const std::wstring& text, int width) {
  std::vector<std::wstring> lines;
  const std::size_t n = text.size();
  std::size_t start = 0;
  while (start < n) {
    std::size_t end = start;  // the line is [start, end)
    std::size_t last_break = start;
    int used = 0;
    bool hard_break = false;
    while (end < n) {
      wchar_t c = text[end];
      if (c == L'\n') {
        hard_break = true;
        break;
      }
      // Spaces may hang past the edge: they vanish at the break.
      if (!IsSpace(c) && used + CharWidth(c) > width) break;
      used += CharWidth(c);
      ++end;
      if (end < n && CanBreakBetween(text[end - 1], text[end])) {
        last_break = end;
      }
    }
    std::size_t next;
    if (end == n || hard_break) {
      next = hard_break ? end + 1 : end;
    } else if (last_break > start) {
      end = last_break;
      next = last_break;
    } else {
      // One word fills the line: it breaks where the line is full, and a
      // line holds one character at least.
      if (end == start) ++end;
      next = end;
    }
    lines.push_back(TrimTrailingSpaces(text.substr(start, end - start)));
    start = next;
    if (!hard_break) {
      while (start < n && IsSpace(text[start])) ++start;
    }
  }
  return lines;
}

TerminalLayout LayOutDialog(const DialogTemplate& dialog) {
  TerminalLayout layout;
  layout.width = UnitsToColumns(dialog.width);
  layout.height = UnitsToRows(dialog.height);
  layout.caption = Cp932ToWide(dialog.caption);
  for (std::size_t i = 0; i < dialog.controlCount; ++i) {
    const DialogControl& c = dialog.controls[i];
    LaidOutControl control;
    control.control = &c;
    control.rect = CellsOf(c.x, c.y, c.width, c.height);
    layout.controls.push_back(control);
  }
  for (std::size_t i = 0; i < layout.controls.size(); ++i) {
    LaidOutControl& control = layout.controls[i];
    std::wstring text = Cp932ToWide(control.control->text);
    if (control.control->kind == ControlKind::kLeftText) {
      control.lines = WrapText(text, control.rect.width);
    } else {
      control.lines = {text};
    }
    if (control.control->kind == ControlKind::kAutoCheckBox) {
      int need = kCheckMarkWidth + TextWidth(text);
      if (need > control.rect.width) {
        int room = RightLimit(layout, i) - control.rect.left;
        control.rect.width = std::max(control.rect.width, std::min(need, room));
      }
    }
  }
  // Rows for the statics' extra lines, top to bottom.
  std::vector<std::size_t> order(layout.controls.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return layout.controls[a].rect.top < layout.controls[b].rect.top;
  });
  for (std::size_t i : order) {
    const LaidOutControl& control = layout.controls[i];
    if (control.control->kind != ControlKind::kLeftText) continue;
    int missing = static_cast<int>(control.lines.size()) - control.rect.height;
    if (missing > 0) InsertRowsBelow(layout, i, missing);
  }
  return layout;
}

std::optional<DialogInput> InputForKey(int key) {
  switch (key) {
    case '\t':
      return DialogInput::kTab;
    case KEY_BTAB:
      return DialogInput::kShiftTab;
    case ' ':
      return DialogInput::kSpace;
    case '\r':
    case '\n':
    case KEY_ENTER:
      return DialogInput::kEnter;
    case 27:  // Esc
    case 3:   // Ctrl-C, a key in raw mode
      return DialogInput::kEscape;
    default:
      return std::nullopt;
  }
}

std::optional<DialogInput> InputForClick(const TerminalLayout& layout, int col,
                                         int row) {
  if (row == -1) {
    int close = CloseBoxColumn(layout);
    if (col >= close && col < close + kCloseBoxWidth) return DialogInput::kClose;
    return std::nullopt;
  }
  for (const LaidOutControl& control : layout.controls) {
    const CellRect& r = control.rect;
    if (col < r.left || col >= r.Right() || row < r.top || row >= r.Bottom()) {
      continue;
    }
    switch (control.control->kind) {
      case ControlKind::kDefPushButton:
        return DialogInput::kClickOk;
      case ControlKind::kAutoCheckBox:
        return DialogInput::kClickBox;
      default:
        break;
    }
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// The terminal session.

namespace {

volatile std::sig_atomic_t g_signal = 0;

extern "C" void RecordDialogSignal(int signal) { g_signal = signal; }

// Signals that end the dialog, and ones ncurses may take over while it runs.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kCursesSignals[] = {SIGWINCH, SIGTSTP};

// Takes the ending signals (those the process does not ignore) before
// ncurses starts, so that ncurses leaves them alone; puts every disposition
// back as it was.
class SignalGuard {
 public:
  SignalGuard() {
    g_signal = 0;
    for (std::size_t i = 0; i < kEndingCount; ++i) {
      struct sigaction current {};
      ::sigaction(kEndingSignals[i], nullptr, &current);
      saved_[i] = current;
      if (current.sa_handler == SIG_IGN) continue;
      struct sigaction record {};
      record.sa_handler = RecordDialogSignal;
      sigemptyset(&record.sa_mask);
      record.sa_flags = 0;  // no SA_RESTART: a read returns
      installed_[i] = ::sigaction(kEndingSignals[i], &record, nullptr) == 0;
    }
    for (std::size_t i = 0; i < kCursesCount; ++i) {
      ::sigaction(kCursesSignals[i], nullptr, &saved_curses_[i]);
    }
  }
  ~SignalGuard() {
    for (std::size_t i = 0; i < kCursesCount; ++i) {
      ::sigaction(kCursesSignals[i], &saved_curses_[i], nullptr);
    }
    for (std::size_t i = 0; i < kEndingCount; ++i) {
      if (installed_[i]) ::sigaction(kEndingSignals[i], &saved_[i], nullptr);
    }
  }
  SignalGuard(const SignalGuard&) = delete;
  SignalGuard& operator=(const SignalGuard&) = delete;

 private:
  static constexpr std::size_t kEndingCount = std::size(kEndingSignals);
  static constexpr std::size_t kCursesCount = std::size(kCursesSignals);
  struct sigaction saved_[kEndingCount] {};
  bool installed_[kEndingCount] = {};
  struct sigaction saved_curses_[kCursesCount] {};
};

// Wide characters need a locale that has them: the user's, or C.UTF-8 where
// the user's is plain ASCII. Puts the process's LC_CTYPE back.
class LocaleGuard {
 public:
  LocaleGuard() {
    if (const char* current = std::setlocale(LC_CTYPE, nullptr)) {
      saved_ = current;
      has_saved_ = true;
    }
    const char* chosen = std::setlocale(LC_CTYPE, "");
    if (chosen == nullptr || IsAscii()) std::setlocale(LC_CTYPE, "C.UTF-8");
  }
  ~LocaleGuard() {
    if (has_saved_) std::setlocale(LC_CTYPE, saved_.c_str());
  }
  LocaleGuard(const LocaleGuard&) = delete;
  LocaleGuard& operator=(const LocaleGuard&) = delete;

 private:
  static bool IsAscii() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset == nullptr || std::strcmp(codeset, "ANSI_X3.4-1968") == 0 ||
           std::strcmp(codeset, "ASCII") == 0;
  }
  std::string saved_;
  bool has_saved_ = false;
};

// One ncurses screen on standard input and output, ended and freed on
// every path.
class CursesScreen {
 public:
  CursesScreen() {
    std::fflush(stdout);
    screen_ = newterm(nullptr, stdout, stdin);
    if (screen_ == nullptr) return;
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    escdelay_ = get_escdelay();
    set_escdelay(25);  // a lone Esc answers at once
    wtimeout(stdscr, 100);  // look at the signals between keys
    mouseinterval(0);
    mouse_ = mousemask(BUTTON1_PRESSED, nullptr) != 0;
    cursor_ = curs_set(0);
  }
  ~CursesScreen() {
    if (screen_ == nullptr) return;
    if (mouse_) mousemask(0, nullptr);
    if (cursor_ != ERR) curs_set(cursor_);
    set_escdelay(escdelay_);  // the process's own, for its own screens
    endwin();
    delscreen(screen_);
  }
  CursesScreen(const CursesScreen&) = delete;
  CursesScreen& operator=(const CursesScreen&) = delete;

  bool ok() const { return screen_ != nullptr; }

 private:
  SCREEN* screen_ = nullptr;
  bool mouse_ = false;
  int cursor_ = ERR;
  int escdelay_ = 0;
};

// Where the dialog stands on the screen this time it is drawn.
struct Placement {
  int client_col = 0, client_row = 0;  // the client area's top-left cell
};

// Draws `text` from (row, col), no further than `limit` (exclusive) nor the
// screen's edge; a full-width character that does not fit stays out.
void PutText(int row, int col, const std::wstring& text, int limit,
             attr_t attr = A_NORMAL) {
  if (row < 0 || row >= LINES) return;
  limit = std::min(limit, COLS);
  std::wstring shown;
  int at = col;
  for (wchar_t c : text) {
    int w = CharWidth(c);
    if (at + w > limit) break;
    if (at >= 0) shown += c;
    at += w;
  }
  if (shown.empty() || col < 0) return;
  attrset(attr);
  mvaddwstr(row, col, shown.c_str());
  attrset(A_NORMAL);
}

void DrawFrame(int top, int left, int height, int width) {
  if (width < 2 || height < 2) return;
  mvaddch(top, left, ACS_ULCORNER);
  mvhline(top, left + 1, ACS_HLINE, width - 2);
  mvaddch(top, left + width - 1, ACS_URCORNER);
  mvvline(top + 1, left, ACS_VLINE, height - 2);
  mvvline(top + 1, left + width - 1, ACS_VLINE, height - 2);
  mvaddch(top + height - 1, left, ACS_LLCORNER);
  mvhline(top + height - 1, left + 1, ACS_HLINE, width - 2);
  mvaddch(top + height - 1, left + width - 1, ACS_LRCORNER);
}

bool ScreenHolds(const ScreenSize& needed) {
  return COLS >= needed.columns && LINES >= needed.rows;
}

// What stands in the dialog's place while the screen is too small for it.
void DrawSizeNotice(const ScreenSize& needed) {
  erase();
  const std::wstring notice =
      L"The terminal is too small for the dialog: it needs " +
      std::to_wstring(needed.columns) + L" x " + std::to_wstring(needed.rows) +
      L", this one is " + std::to_wstring(COLS) + L" x " +
      std::to_wstring(LINES) + L". Enlarge it, or press Esc to cancel.";
  int row = 0;
  for (const std::wstring& line : WrapText(notice, std::max(1, COLS))) {
    PutText(row++, 0, line, COLS);
  }
  refresh();
}

Placement Draw(const TerminalLayout& layout, const OptionsDialogState& state) {
  erase();
  const int outer_width = layout.width + 2;
  const int outer_height = layout.height + 2;
  Placement at;
  int left = std::max(0, (COLS - outer_width) / 2);
  int top = std::max(0, (LINES - outer_height) / 2);
  at.client_col = left + 1;
  at.client_row = top + 1;
  DrawFrame(top, left, outer_height, outer_width);
  const int close_col = at.client_col + CloseBoxColumn(layout);
  PutText(top, left + 2, L" " + layout.caption + L" ", close_col - 1, A_BOLD);
  PutText(top, close_col, L"[X]", close_col + kCloseBoxWidth);

  int cursor_row = -1, cursor_col = -1;
  for (const LaidOutControl& control : layout.controls) {
    const CellRect& r = control.rect;
    const int row = at.client_row + r.top;
    const int col = at.client_col + r.left;
    const int right = at.client_col + r.Right();
    const std::wstring text = control.lines.empty() ? L"" : control.lines[0];
    switch (control.control->kind) {
      case ControlKind::kLeftText:
        for (std::size_t k = 0;
             k < control.lines.size() && static_cast<int>(k) < r.height; ++k) {
          PutText(row + static_cast<int>(k), col, control.lines[k], right);
        }
        break;
      case ControlKind::kGroupBox:
        DrawFrame(row, col, r.height, r.width);
        PutText(row, col + 1, text, right - 1);
        break;
      case ControlKind::kAutoCheckBox: {
        const bool focused = state.focus == OptionsFocus::kOmitMarkers;
        PutText(row, col, state.checked ? L"[x]" : L"[ ]", right);
        PutText(row, col + kCheckMarkWidth, text, right,
                focused ? A_REVERSE : A_NORMAL);
        if (focused) {
          cursor_row = row;
          cursor_col = col + 1;
        }
        break;
      }
      case ControlKind::kDefPushButton: {
        const bool focused = state.focus == OptionsFocus::kOk;
        const int inner = std::max(0, r.width - 2 - TextWidth(text));
        std::wstring face = L"[" + std::wstring(inner / 2, L' ') + text +
                            std::wstring(inner - inner / 2, L' ') + L"]";
        const int face_row = row + (r.height - 1) / 2;
        // The default button is bold; the focus shows in reverse.
        PutText(face_row, col, face, right,
                A_BOLD | (focused ? A_REVERSE : A_NORMAL));
        if (focused) {
          cursor_row = face_row;
          cursor_col = col + 1 + inner / 2;
        }
        break;
      }
    }
  }
  if (cursor_row >= 0 && cursor_row < LINES && cursor_col < COLS) {
    move(cursor_row, cursor_col);
  }
  refresh();
  return at;
}

OptionsDialogState RunSession(const TerminalLayout& layout, bool checked) {
  OptionsDialogState state = OpenOptionsDialog(checked);
  while (!state.Closed()) {
    if (g_signal != 0) {
      state.result = kDialogCancel;
      break;
    }
    const bool fits = ScreenHolds(DialogScreenSize(layout));
    Placement at;
    if (fits) {
      at = Draw(layout, state);
    } else {
      DrawSizeNotice(DialogScreenSize(layout));
    }
    const int key = getch();
    if (key == ERR || key == KEY_RESIZE) continue;
    std::optional<DialogInput> input;
    if (!fits) {
      // Nothing of the dialog is on the screen to be clicked or typed at.
      if (InputForKey(key) == DialogInput::kEscape) input = DialogInput::kEscape;
    } else if (key == KEY_MOUSE) {
      MEVENT event{};
      if (getmouse(&event) == OK && (event.bstate & BUTTON1_PRESSED) != 0) {
        input = InputForClick(layout, event.x - at.client_col,
                              event.y - at.client_row);
      }
    } else {
      input = InputForKey(key);
    }
    if (input) state = ApplyInput(state, *input);
  }
  return state;
}

}  // namespace

DialogOutcome TerminalDialogs::RunOptionsDialog(void* /*parent*/, bool checked) {
  DialogOutcome outcome;  // kDialogFailed
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) return outcome;
  int pending_signal = 0;
  try {
    LocaleGuard locale;
    const TerminalLayout layout = LayOutDialog(OptionsDialogTemplate());
    SignalGuard signals;
    const ScreenSize needed = DialogScreenSize(layout);
    std::optional<ScreenSize> too_small;
    {
      CursesScreen screen;
      if (screen.ok() && !ScreenHolds(needed)) {
        too_small = ScreenSize{COLS, LINES};
      } else if (screen.ok()) {
        OptionsDialogState state = RunSession(layout, checked);
        outcome.result = state.result;
        outcome.checked = state.checked;
      }
    }
    // Said once the screen is gone, where it stays readable.
    if (too_small) {
      const std::string& caption = module_.ApplicationName();
      std::fprintf(stderr,
                   "%s%sthe options dialog needs a terminal of %d x %d "
                   "cells; this one is %d x %d\n",
                   Cp932ToUtf8Lossy(caption).c_str(), caption.empty() ? "" : ": ",
                   needed.columns, needed.rows, too_small->columns,
                   too_small->rows);
    }
    pending_signal = g_signal;
  } catch (const std::bad_alloc&) {
    outcome = DialogOutcome{};
    pending_signal = g_signal;
  }
  // The terminal and the dispositions are back: the signal now does what
  // the process asked of it.
  if (pending_signal != 0) std::raise(pending_signal);
  return outcome;
}

}  // namespace limesifter::posix
