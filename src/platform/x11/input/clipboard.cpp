#include "platform/x11/input/clipboard.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <climits>

#include "platform/x11/connection.h"
#include "platform/x11/latin1.h"

namespace x11 {

namespace {

// How long an owner may take to answer, and a long text (INCR) to finish coming.
constexpr auto kAnswerWithin = std::chrono::milliseconds(1000);
constexpr auto kWholeTextWithin = std::chrono::milliseconds(5000);

}  // namespace

Clipboard::Clipboard(Connection& connection, EventLoop& loop)
    : connection_(connection), loop_(loop) {
  XSetWindowAttributes attributes{};
  // PropertyNotify brings the chunks of a long paste.
  attributes.event_mask = PropertyChangeMask;
  window_ = XCreateWindow(connection.display(), connection.root(), -1, -1, 1, 1, 0, CopyFromParent,
                          InputOnly, CopyFromParent, CWEventMask, &attributes);
  loop_.add(window_, *this);
}

Clipboard::~Clipboard() {
  loop_.cancel(this);
  loop_.remove(window_);
  XDestroyWindow(connection_.display(), window_);
}

void Clipboard::copy(std::string utf8, Time time) {
  Display* display = connection_.display();
  text_ = std::move(utf8);
  XSetSelectionOwner(display, connection_.atoms().clipboard, window_, time);
  // The server ignores a time older than the present owner's; only asking tells.
  owned_ = XGetSelectionOwner(display, connection_.atoms().clipboard) == window_;
  ownedSince_ = time;
}

void Clipboard::paste(Time time, std::function<void(std::string)> done) {
  finish({});
  if (owned_) {
    done(text_);
    return;
  }
  pasting_ = std::move(done);
  pasteTime_ = time;
  giveUpAt_ = std::chrono::steady_clock::now() + kWholeTextWithin;
  ask(connection_.atoms().utf8String);
}

void Clipboard::ask(Atom target) {
  asked_ = target;
  XConvertSelection(connection_.display(), connection_.atoms().clipboard, target,
                    connection_.atoms().pasteProperty, window_, pasteTime_);
  keepWaiting();
}

void Clipboard::keepWaiting() {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      giveUpAt_ - std::chrono::steady_clock::now());
  const auto wait = std::clamp(left, std::chrono::milliseconds(0), kAnswerWithin);
  loop_.after(static_cast<int>(wait.count()), this, [this] { finish({}); });
}

void Clipboard::finish(std::string utf8) {
  loop_.cancel(this);
  incremental_ = false;
  incoming_.clear();
  asked_ = None;
  if (auto done = std::move(pasting_)) {
    pasting_ = nullptr;
    done(std::move(utf8));
  }
}

void Clipboard::handle(const XEvent& event) {
  switch (event.type) {
    case SelectionRequest:
      answer(event.xselectionrequest);
      break;
    case SelectionClear:
      if (event.xselectionclear.selection == connection_.atoms().clipboard) {
        owned_ = false;
        text_.clear();
      }
      break;
    case SelectionNotify:
      arrived(event.xselection);
      break;
    case PropertyNotify:
      if (incremental_ && event.xproperty.atom == connection_.atoms().pasteProperty &&
          event.xproperty.state == PropertyNewValue) {
        readChunk();
      }
      break;
    default:
      break;
  }
}

void Clipboard::answer(const XSelectionRequestEvent& request) {
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.display = request.display;
  reply.requestor = request.requestor;
  reply.selection = request.selection;
  reply.target = request.target;
  reply.time = request.time;
  reply.property = None;
  // A request from before the program took the selection asks for someone else's text.
  const bool ours =
      owned_ && request.selection == connection_.atoms().clipboard &&
      (request.time == CurrentTime || ownedSince_ == CurrentTime || request.time >= ownedSince_);
  // Clients older than the ICCCM leave the property to the owner, which then uses the
  // target's name.
  const Atom property = request.property == None ? request.target : request.property;
  if (ours && provide(request.requestor, property, request.target)) {
    reply.property = property;
  }
  XSendEvent(connection_.display(), request.requestor, False, NoEventMask,
             reinterpret_cast<XEvent*>(&reply));
}

bool Clipboard::provide(Window requestor, Atom property, Atom target) {
  Display* display = connection_.display();
  const Atoms& atoms = connection_.atoms();
  if (target == atoms.targets) {
    Atom offered[] = {atoms.targets, atoms.utf8String, XA_STRING, atoms.text};
    XChangeProperty(display, requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(offered), 4);
    return true;
  }
  // TEXT lets the owner choose the encoding and say it in the reply's type; UTF-8 holds
  // every character, and every reader that asks for TEXT reads the type it gets.
  const bool utf8 = target == atoms.utf8String || target == atoms.text;
  if (!utf8 && target != XA_STRING) {
    return false;
  }
  const std::string data = utf8 ? text_ : latin1FromUtf8(text_);
  // The program sends no text in chunks: what its fields and its error box hold fits
  // in one request by far, and a text that does not is refused rather than cut.
  const long most = std::max(XExtendedMaxRequestSize(display), XMaxRequestSize(display)) * 4 - 64;
  if (static_cast<long>(data.size()) > most) {
    return false;
  }
  XChangeProperty(display, requestor, property, utf8 ? atoms.utf8String : XA_STRING, 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(data.data()),
                  static_cast<int>(data.size()));
  return true;
}

void Clipboard::arrived(const XSelectionEvent& event) {
  if (!pasting_ || event.requestor != window_ || event.target != asked_) {
    return;
  }
  if (event.property == None) {
    if (asked_ == connection_.atoms().utf8String) {
      ask(XA_STRING);
    } else {
      finish({});
    }
    return;
  }
  readChunk();
}

// Reads and deletes the paste property: the whole text, the start of a long one, or one
// of its chunks. Deleting is what asks a long text's owner for the next chunk.
void Clipboard::readChunk() {
  Display* display = connection_.display();
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const int status =
      XGetWindowProperty(display, window_, connection_.atoms().pasteProperty, 0, LONG_MAX / 4, True,
                         AnyPropertyType, &type, &format, &count, &after, &data);
  if (status != Success) {
    finish({});
    return;
  }
  std::string bytes;
  if (data != nullptr) {
    if (format == 8) {
      bytes.assign(reinterpret_cast<const char*>(data), count);
    }
    XFree(data);
  }
  if (type == connection_.atoms().incr && !incremental_) {
    incremental_ = true;
    incoming_.clear();
    keepWaiting();
    return;
  }
  if (type != XA_STRING && type != connection_.atoms().utf8String && type != None) {
    // Neither encoding the program asked for: as good as a refusal.
    finish({});
    return;
  }
  if (type == XA_STRING) {
    bytes = utf8FromLatin1(bytes);
  }
  if (!incremental_) {
    finish(std::move(bytes));
  } else if (bytes.empty()) {
    finish(std::move(incoming_));
  } else {
    incoming_ += bytes;
    keepWaiting();
  }
}

}  // namespace x11
