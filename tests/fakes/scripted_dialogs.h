// The options dialog for tests: plays a list of inputs through the shared
// state machine, as the terminal dialog plays the keys it reads, or answers
// a fixed outcome. Until told either it answers that no dialog could be
// made. Records what it was shown.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "core/dialog/dialog_keys.h"
#include "core/ports/options_dialog_backend.h"

namespace limesifter::testing {

class ScriptedDialogs final : public DialogBackend {
 public:
  ScriptedDialogs() = default;
  explicit ScriptedDialogs(std::vector<DialogInput> inputs) { Play(std::move(inputs)); }
  explicit ScriptedDialogs(DialogOutcome fixed) { Answer(fixed); }

  // The user's inputs for every run from now on.
  void Play(std::vector<DialogInput> inputs) {
    inputs_ = std::move(inputs);
    fixed_.reset();
  }
  void Answer(DialogOutcome fixed) { fixed_ = fixed; inputs_.reset(); }

  DialogOutcome RunOptionsDialog(void* parent, bool checked) override {
    ++runs_;
    parent_ = parent;
    shown_checked_ = checked;
    if (fixed_) return *fixed_;
    if (!inputs_) return DialogOutcome{};
    OptionsDialogState state = OpenOptionsDialog(checked);
    // Every input is played, also after the dialog has closed: a closed
    // dialog must take no more.
    for (DialogInput input : *inputs_) state = ApplyInput(state, input);
    closed_ = state.Closed();
    if (!closed_) return DialogOutcome{};
    return DialogOutcome{state.result, state.checked};
  }

  int runs() const { return runs_; }
  void* parent() const { return parent_; }
  bool shown_checked() const { return shown_checked_; }
  // Whether the inputs of the last run closed the dialog.
  bool closed() const { return closed_; }

 private:
  std::optional<std::vector<DialogInput>> inputs_;
  std::optional<DialogOutcome> fixed_;
  int runs_ = 0;
  void* parent_ = nullptr;
  bool shown_checked_ = false;
  bool closed_ = false;
};

}  // namespace limesifter::testing
