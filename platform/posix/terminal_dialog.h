// The options dialog on a terminal (ncursesw): the template's controls
// mapped to character cells, driven by the shared key state machine.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/dialog/dialog_keys.h"
#include "core/ports/module_resources.h"
#include "core/ports/options_dialog_backend.h"

namespace limesifter::posix {

struct CellRect {
  int left = 0, top = 0, width = 0, height = 0;
  int Right() const { return left + width; }    // exclusive
  int Bottom() const { return top + height; }   // exclusive
  friend bool operator==(const CellRect& a, const CellRect& b) {
    return a.left == b.left && a.top == b.top && a.width == b.width &&
           a.height == b.height;
  }
};

// The cells a rectangle in dialog units covers; at least one each way.
CellRect CellsOf(int x, int y, int width, int height);

// Cells a text takes: wcwidth, so two for a full-width character (needs a
// locale that knows them, such as C.UTF-8). Non-printing characters take one.
int TextWidth(const std::wstring& text);

// The lines a left-aligned static control shows its text in, `width` cells
// wide: Latin words break at spaces (the spaces at a break vanish), and a
// line may break between any two characters where one is full-width, except
// before closing punctuation or small kana and after an opening bracket. A
// word wider than the line breaks where the line is full.
std::vector<std::wstring> WrapText(const std::wstring& text, int width);

struct LaidOutControl {
  const DialogControl* control = nullptr;
  CellRect rect;                    // cells of the client area
  std::vector<std::wstring> lines;  // the text as drawn
};

struct TerminalLayout {
  int width = 0, height = 0;  // the client area in cells
  std::wstring caption;
  std::vector<LaidOutControl> controls;  // in the template's order
};

// The template on a terminal. Character cells are coarser than the
// proportional font the template was made for, so where a text needs more
// room than its rectangle has it gets it without hiding anything: a static
// text wraps inside its width and rows are added below it for the lines
// that do not fit (everything below moves down, a group box around it
// grows); a check box's one-line label runs on to the right inside the frame
// that encloses it.
TerminalLayout LayOutDialog(const DialogTemplate& dialog);

// The input a key read by ncurses means, if any: Tab, Shift-Tab
// (KEY_BTAB), Space, Enter (CR, LF, KEY_ENTER), Esc and Ctrl-C (cancel).
std::optional<DialogInput> InputForKey(int key);

// What a mouse click at a cell of the client area (row -1: the caption
// row, where the close box is) means, if anything.
std::optional<DialogInput> InputForClick(const TerminalLayout& layout, int col,
                                         int row);

// Shows the dialog on the process's terminal. kDialogFailed when standard
// input or output is not a terminal or ncurses cannot set it up, and when
// the terminal is smaller than the dialog: that is said on standard error,
// with the size needed, rather than drawing a part of the dialog. A terminal
// that shrinks while the dialog is open shows the size needed until it is
// large enough again. SIGINT,
// SIGTERM and SIGHUP end the dialog as cancelled; the terminal, the locale
// and the signal dispositions are restored, then the signal is raised again
// for the process's own disposition.
// Its caption on standard error, when the terminal is too small, is the
// module's application name.
class TerminalDialogs final : public DialogBackend {
 public:
  explicit TerminalDialogs(const ModuleResources& module) : module_(module) {}
  DialogOutcome RunOptionsDialog(void* parent, bool checked) override;

 private:
  const ModuleResources& module_;
};

}  // namespace limesifter::posix
