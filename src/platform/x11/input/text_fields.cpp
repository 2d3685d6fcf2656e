#include "platform/x11/input/text_fields.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "platform/x11/input/clipboard.h"
#include "platform/x11/input/edit_keys.h"
#include "platform/x11/input/input_method.h"
#include "platform/x11/input/line_edit.h"
#include "platform/x11/latin1.h"
#include "platform/x11/valid_utf8.h"

namespace x11 {

namespace {

// One key press, read: what it does and the text it typed.
struct Typed {
  EditKey key;
  std::string text;
  Time time;
};

// The key's text and keysym through the input method's context, or straight from the
// keymap where there is no method. A method's text comes from another program, which may
// send any bytes: they are made UTF-8 here, where they come in.
std::string lookUp(XIC context, XKeyEvent& key, KeySym& keysym) {
  keysym = NoSymbol;
  char buffer[64];
  if (context == nullptr) {
    const int length = XLookupString(&key, buffer, sizeof buffer, &keysym, nullptr);
    return utf8FromLatin1(std::string_view(buffer, static_cast<std::size_t>(std::max(length, 0))));
  }
  Status status = XLookupNone;
  int length = Xutf8LookupString(context, &key, buffer, sizeof buffer, &keysym, &status);
  std::string text(buffer, static_cast<std::size_t>(std::max(length, 0)));
  // A server may commit more than a key's worth at once; the same call with room for
  // it returns it all.
  if (status == XBufferOverflow) {
    text.resize(static_cast<std::size_t>(length));
    length = Xutf8LookupString(context, &key, text.data(), length, &keysym, &status);
    text.resize(static_cast<std::size_t>(std::max(length, 0)));
  }
  if (status != XLookupKeySym && status != XLookupBoth) {
    keysym = NoSymbol;
  }
  if (status != XLookupChars && status != XLookupBoth) {
    return {};
  }
  return wellFormedUtf8(text);
}

}  // namespace

struct TextFields::State {
  State(Connection& c, Clipboard& b, InputMethod& m, Window w)
      : connection(c), clipboard(b), inputMethod(m), window(w) {}

  struct Field {
    LineEdit edit;
    bool alive = true;
  };

  Connection& connection;
  Clipboard& clipboard;
  InputMethod& inputMethod;
  Window window;
  // In tab order; a handle names its field by place, so a field that goes stays dead.
  std::vector<Field> fields;
  std::size_t focused = 0;
  // Keys pressed while a paste is on its way wait for it, so they land after its text.
  bool pasting = false;
  std::deque<Typed> waiting;
};

namespace {

using State = TextFields::State;

class FieldHandle final : public ui::NativeEdit {
 public:
  FieldHandle(std::weak_ptr<State> state, std::size_t index)
      : state_(std::move(state)), index_(index) {}
  ~FieldHandle() override {
    if (const auto state = state_.lock()) {
      state->fields[index_].alive = false;
    }
  }
  FieldHandle(const FieldHandle&) = delete;
  FieldHandle& operator=(const FieldHandle&) = delete;

  void setText(std::string_view utf8) override {
    if (const auto state = state_.lock()) {
      state->fields[index_].edit.setText(utf8);
    }
  }
  std::string text() const override {
    const auto state = state_.lock();
    return state ? state->fields[index_].edit.text() : std::string();
  }
  void focus() override {
    if (const auto state = state_.lock()) {
      state->focused = index_;
    }
  }

 private:
  std::weak_ptr<State> state_;
  std::size_t index_;
};

// Round the ring of fields from the focused one, past those that have gone.
void moveFocus(State& state, bool backwards) {
  const std::size_t count = state.fields.size();
  for (std::size_t step = 1; step <= count; ++step) {
    const std::size_t next = (state.focused + (backwards ? count - step : step)) % count;
    if (state.fields[next].alive) {
      state.focused = next;
      state.fields[next].edit.selectAll();
      return;
    }
  }
}

void apply(const std::shared_ptr<State>& state, Typed typed);

void paste(const std::shared_ptr<State>& state, Time time) {
  state->pasting = true;
  const std::size_t into = state->focused;
  state->clipboard.paste(time, [weak = std::weak_ptr<State>(state), into](std::string text) {
    const auto held = weak.lock();
    if (!held) {
      return;
    }
    held->pasting = false;
    held->fields[into].edit.paste(text);
    while (!held->pasting && !held->waiting.empty()) {
      Typed next = std::move(held->waiting.front());
      held->waiting.pop_front();
      apply(held, std::move(next));
    }
  });
}

void apply(const std::shared_ptr<State>& state, Typed typed) {
  if (state->pasting) {
    state->waiting.push_back(std::move(typed));
    return;
  }
  if (state->focused >= state->fields.size() || !state->fields[state->focused].alive) {
    return;
  }
  LineEdit& edit = state->fields[state->focused].edit;
  const bool extend = typed.key.extend;
  switch (typed.key.command) {
    case EditCommand::Nothing:
      break;
    case EditCommand::Type:
      edit.type(typed.text);
      break;
    case EditCommand::EraseBackward:
      edit.eraseBackward();
      break;
    case EditCommand::EraseForward:
      edit.eraseForward();
      break;
    case EditCommand::Left:
      edit.move(LineEdit::Motion::Left, extend);
      break;
    case EditCommand::Right:
      edit.move(LineEdit::Motion::Right, extend);
      break;
    case EditCommand::WordLeft:
      edit.move(LineEdit::Motion::WordLeft, extend);
      break;
    case EditCommand::WordRight:
      edit.move(LineEdit::Motion::WordRight, extend);
      break;
    case EditCommand::Home:
      edit.move(LineEdit::Motion::Home, extend);
      break;
    case EditCommand::End:
      edit.move(LineEdit::Motion::End, extend);
      break;
    case EditCommand::SelectAll:
      edit.selectAll();
      break;
    case EditCommand::Copy:
      if (edit.hasSelection()) {
        state->clipboard.copy(std::string(edit.selection()), typed.time);
      }
      break;
    case EditCommand::Cut:
      if (edit.hasSelection()) {
        state->clipboard.copy(edit.cut(), typed.time);
      }
      break;
    case EditCommand::Paste:
      paste(state, typed.time);
      break;
    case EditCommand::NextField:
    case EditCommand::PreviousField:
      moveFocus(*state, typed.key.command == EditCommand::PreviousField);
      break;
  }
}

}  // namespace

TextFields::TextFields(Connection& connection, Clipboard& clipboard, InputMethod& inputMethod,
                       Window window)
    : state_(std::make_shared<State>(connection, clipboard, inputMethod, window)) {}

TextFields::~TextFields() = default;

void TextFields::attach(Window window) {
  state_->window = window;
}

std::unique_ptr<ui::NativeEdit> TextFields::add(std::string_view text) {
  state_->fields.push_back({LineEdit(text)});
  return std::make_unique<FieldHandle>(state_, state_->fields.size() - 1);
}

void TextFields::handle(const XEvent& event) {
  switch (event.type) {
    case FocusIn:
    case FocusOut:
      // A keyboard grab (the window manager's Alt+Tab) moves no focus by itself.
      if (event.xfocus.mode != NotifyGrab && event.xfocus.mode != NotifyUngrab) {
        state_->inputMethod.focus(state_->window, event.type == FocusIn);
      }
      break;
    case KeyPress: {
      XEvent key = event;
      bool made = false;
      XIC context = state_->inputMethod.contextFor(state_->window, made);
      // The loop offered this key to no context, as there was none yet: the method's
      // first key, or the first since its server came back. It must not be lost.
      if (made && XFilterEvent(&key, state_->window) != 0) {
        break;
      }
      KeySym keysym = NoSymbol;
      std::string text = lookUp(context, key.xkey, keysym);
      // Keycode 0 is what a method's committed text comes as, whatever the keymap says.
      const EditKey what =
          key.xkey.keycode == 0 ? EditKey{EditCommand::Type} : editKey(keysym, key.xkey.state);
      apply(state_, {what, std::move(text), key.xkey.time});
      break;
    }
    default:
      // A release has nothing to type; the method has already seen it.
      break;
  }
}

}  // namespace x11
