// The CLIPBOARD selection, for the text fields' Ctrl+C, Ctrl+X and Ctrl+V and the error
// box's Ctrl+C. The program owns the selection through a window of its own that is never
// mapped, so what was copied stays available after the window it was copied from has
// gone. It offers TARGETS, TIMESTAMP, MULTIPLE, UTF8_STRING, STRING and TEXT, as the
// ICCCM asks of an owner, and refuses every other target; a text larger than one request
// goes in chunks (INCR). A paste waits in the event loop, not in a blocking read, since
// the owner may be this very program or one that never answers.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <string>

#include "platform/x11/event_loop.h"
#include "platform/x11/input/pasted_text.h"

namespace x11 {

class Connection;

class Clipboard final : public EventTarget {
 public:
  Clipboard(Connection& connection, EventLoop& loop);
  ~Clipboard();
  Clipboard(const Clipboard&) = delete;
  Clipboard& operator=(const Clipboard&) = delete;

  // Takes the CLIPBOARD selection with `utf8` as its text, at the server time `time` (that
  // of the key press that copied).
  void copy(std::string utf8, Time time);

  // Asks the selection's owner for its text as UTF8_STRING (falling back to STRING) and
  // calls `done` with it once it comes, or with nothing when there is no owner, the owner
  // refuses or does not answer within a second. The text is what a field may take (see
  // PastedText). What this program owns itself comes at once, before paste() returns. A
  // paste asked for while one is waiting ends that one with nothing.
  void paste(Time time, std::function<void(std::string utf8)> done);

  void handle(const XEvent& event) override;

 private:
  // A text sent in chunks to one requestor's property, each when it has deleted the last.
  struct Sending {
    Window requestor;
    Atom property;
    Atom type;
    std::shared_ptr<const std::string> data;
    std::size_t sent = 0;
  };

  void answer(const XSelectionRequestEvent& request);
  bool provide(Window requestor, Atom property, Atom target);
  bool provideEach(Window requestor, Atom property);
  void sendNext(Window requestor, Atom property);
  void stopSending(std::list<Sending>::iterator sending);
  void ask(Atom target);
  void arrived(const XSelectionEvent& event);
  void readChunk();
  void keepWaiting();
  void finish(std::string utf8);

  Connection& connection_;
  EventLoop& loop_;
  Window window_;
  // Shared with the chunks on their way, which keep what was copied when it changes.
  std::shared_ptr<const std::string> text_;
  bool owned_ = false;
  Time ownedSince_ = CurrentTime;
  std::list<Sending> sending_;

  std::function<void(std::string)> pasting_;
  Time pasteTime_ = CurrentTime;
  Atom asked_ = None;
  // A long text comes in chunks (INCR), each in a PropertyNotify of its own.
  bool incremental_ = false;
  PastedText incoming_;
  std::chrono::steady_clock::time_point giveUpAt_;
};

}  // namespace x11
