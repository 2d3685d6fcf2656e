#include "platform/x11/input/clipboard.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "platform/x11/connection.h"
#include "platform/x11/latin1.h"

namespace x11 {

namespace {

// How long an owner may take to answer, and a long text (INCR) to finish coming.
constexpr auto kAnswerWithin = std::chrono::milliseconds(1000);
constexpr auto kWholeTextWithin = std::chrono::milliseconds(5000);
// A requestor that has not taken a chunk in this time has gone or given up: the rest of
// the text is not sent.
constexpr int kChunkTakenWithinMs = 5000;
// Each pair of a MULTIPLE request may cost a copy of the whole text; a requestor asks
// for a few, and a longer list, which would have the program write without end, is
// refused.
constexpr long kMostPairs = 32;

// The most bytes of data one ChangeProperty request carries: the server's limit on a
// request, less the request's own header.
std::size_t mostInOneRequest(Display* display) {
  const long words = std::max(XExtendedMaxRequestSize(display), XMaxRequestSize(display));
  return static_cast<std::size_t>(std::max(words * 4 - 64, 64L));
}

}  // namespace

Clipboard::Clipboard(Connection& connection, EventLoop& loop)
    : connection_(connection), loop_(loop), text_(std::make_shared<const std::string>()) {
  XSetWindowAttributes attributes{};
  // PropertyNotify brings the chunks of a long paste.
  attributes.event_mask = PropertyChangeMask;
  window_ = XCreateWindow(connection.display(), connection.root(), -1, -1, 1, 1, 0, CopyFromParent,
                          InputOnly, CopyFromParent, CWEventMask, &attributes);
  loop_.add(window_, *this);
}

Clipboard::~Clipboard() {
  while (!sending_.empty()) {
    stopSending(sending_.begin());
  }
  loop_.cancel(this);
  loop_.remove(window_);
  XDestroyWindow(connection_.display(), window_);
}

void Clipboard::copy(std::string utf8, Time time) {
  Display* display = connection_.display();
  text_ = std::make_shared<const std::string>(std::move(utf8));
  XSetSelectionOwner(display, connection_.atoms().clipboard, window_, time);
  // The server ignores a time older than the present owner's; only asking tells.
  owned_ = XGetSelectionOwner(display, connection_.atoms().clipboard) == window_;
  ownedSince_ = time;
}

void Clipboard::paste(Time time, std::function<void(std::string)> done) {
  finish({});
  if (owned_) {
    PastedText own;
    own.add(PastedText::Encoding::Utf8, 8, *text_);
    done(own.take());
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
  incoming_ = PastedText();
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
        text_ = std::make_shared<const std::string>();
      }
      break;
    case SelectionNotify:
      arrived(event.xselection);
      break;
    case PropertyNotify:
      if (event.xproperty.window != window_) {
        // A requestor took the last chunk: the next one is due.
        if (event.xproperty.state == PropertyDelete) {
          sendNext(event.xproperty.window, event.xproperty.atom);
        }
      } else if (incremental_ && event.xproperty.atom == connection_.atoms().pasteProperty &&
                 event.xproperty.state == PropertyNewValue) {
        readChunk();
      }
      break;
    case DestroyNotify:
      for (auto at = sending_.begin(); at != sending_.end();) {
        const auto next = std::next(at);
        if (at->requestor == event.xdestroywindow.window) {
          stopSending(at);
        }
        at = next;
      }
      break;
    default:
      break;
  }
}

void Clipboard::answer(const XSelectionRequestEvent& request) {
  const Atoms& atoms = connection_.atoms();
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
      owned_ && request.selection == atoms.clipboard &&
      (request.time == CurrentTime || ownedSince_ == CurrentTime || request.time >= ownedSince_);
  // Clients older than the ICCCM leave the property to the owner, which then uses the
  // target's name; MULTIPLE names its list of targets in the property, so needs one.
  const Atom property = request.property == None ? request.target : request.property;
  OthersWindows others(connection_.display());
  if (ours && (request.target == atoms.multiple
                   ? request.property != None && provideEach(request.requestor, property)
                   : provide(request.requestor, property, request.target))) {
    reply.property = property;
  }
  XSendEvent(connection_.display(), request.requestor, False, NoEventMask,
             reinterpret_cast<XEvent*>(&reply));
}

bool Clipboard::provide(Window requestor, Atom property, Atom target) {
  Display* display = connection_.display();
  const Atoms& atoms = connection_.atoms();
  if (target == atoms.targets) {
    Atom offered[] = {atoms.targets,    atoms.timestamp, atoms.multiple,
                      atoms.utf8String, XA_STRING,       atoms.text};
    XChangeProperty(display, requestor, property, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(offered),
                    static_cast<int>(std::size(offered)));
    return true;
  }
  if (target == atoms.timestamp) {
    long since = static_cast<long>(ownedSince_);
    XChangeProperty(display, requestor, property, XA_INTEGER, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&since), 1);
    return true;
  }
  // TEXT lets the owner choose the encoding and say it in the reply's type; UTF-8 holds
  // every character, and every reader that asks for TEXT reads the type it gets.
  const bool utf8 = target == atoms.utf8String || target == atoms.text;
  if (!utf8 && target != XA_STRING) {
    return false;
  }
  const Atom type = utf8 ? atoms.utf8String : XA_STRING;
  const auto data = utf8 ? text_ : std::make_shared<const std::string>(latin1FromUtf8(*text_));
  if (data->size() <= mostInOneRequest(display)) {
    XChangeProperty(display, requestor, property, type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data->data()),
                    static_cast<int>(data->size()));
    return true;
  }
  // Larger than one request: the requestor gets the size in an INCR property and takes
  // the text chunk by chunk. What asks for the requestor's property changes must be one
  // of another client's windows: the program's own have their events spoken for.
  const bool hearing = std::any_of(sending_.begin(), sending_.end(), [requestor](const Sending& s) {
    return s.requestor == requestor;
  });
  if (!hearing) {
    if (loop_.handles(requestor)) {
      return false;
    }
    XSelectInput(display, requestor, PropertyChangeMask | StructureNotifyMask);
    loop_.add(requestor, *this);
  }
  for (auto at = sending_.begin(); at != sending_.end(); ++at) {
    if (at->requestor == requestor && at->property == property) {
      loop_.cancel(&*at);
      sending_.erase(at);
      break;
    }
  }
  auto& sending = sending_.emplace_back(Sending{requestor, property, type, data});
  long size = static_cast<long>(data->size());
  XChangeProperty(display, requestor, property, atoms.incr, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&size), 1);
  loop_.after(kChunkTakenWithinMs, &sending,
              [this, at = std::prev(sending_.end())] { stopSending(at); });
  return true;
}

// MULTIPLE: the requestor's property lists (target, property) pairs; each is converted
// as if asked alone, and a pair that cannot be has its property set to None.
bool Clipboard::provideEach(Window requestor, Atom property) {
  Display* display = connection_.display();
  const Atoms& atoms = connection_.atoms();
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, requestor, property, 0, 2 * kMostPairs, False, AnyPropertyType,
                         &type, &format, &count, &after, &data) != Success) {
    return false;
  }
  std::vector<Atom> pairs;
  if (data != nullptr) {
    if (format == 32 && after == 0) {
      const auto* atomsGiven = reinterpret_cast<const Atom*>(data);
      pairs.assign(atomsGiven, atomsGiven + count - count % 2);
    }
    XFree(data);
  }
  if (pairs.empty()) {
    return false;
  }
  for (std::size_t k = 0; k < pairs.size(); k += 2) {
    if (pairs[k] == atoms.multiple || pairs[k + 1] == None ||
        !provide(requestor, pairs[k + 1], pairs[k])) {
      pairs[k + 1] = None;
    }
  }
  XChangeProperty(display, requestor, property, atoms.atomPair, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(pairs.data()), static_cast<int>(pairs.size()));
  return true;
}

void Clipboard::sendNext(Window requestor, Atom property) {
  const auto at = std::find_if(sending_.begin(), sending_.end(), [&](const Sending& s) {
    return s.requestor == requestor && s.property == property;
  });
  if (at == sending_.end()) {
    return;
  }
  Display* display = connection_.display();
  const std::size_t size = std::min(mostInOneRequest(display), at->data->size() - at->sent);
  {
    OthersWindows others(display);
    XChangeProperty(display, requestor, property, at->type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(at->data->data() + at->sent),
                    static_cast<int>(size));
  }
  // The chunk of no length that ends the text is written: nothing more is owed.
  if (size == 0) {
    stopSending(at);
    return;
  }
  at->sent += size;
  loop_.after(kChunkTakenWithinMs, &*at, [this, at] { stopSending(at); });
}

void Clipboard::stopSending(std::list<Sending>::iterator sending) {
  loop_.cancel(&*sending);
  const Window requestor = sending->requestor;
  sending_.erase(sending);
  if (std::none_of(sending_.begin(), sending_.end(),
                   [requestor](const Sending& s) { return s.requestor == requestor; })) {
    loop_.remove(requestor);
    OthersWindows others(connection_.display());
    XSelectInput(connection_.display(), requestor, NoEventMask);
  }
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
  const std::string_view bytes(reinterpret_cast<const char*>(data),
                               data != nullptr && format == 8 ? count : 0);
  const bool incrStarts = type == connection_.atoms().incr && !incremental_;
  const bool text = type == XA_STRING || type == connection_.atoms().utf8String;
  if (text) {
    incoming_.add(type == XA_STRING ? PastedText::Encoding::Latin1 : PastedText::Encoding::Utf8,
                  format, bytes);
  }
  if (data != nullptr) {
    XFree(data);
  }
  if (incrStarts) {
    incremental_ = true;
    keepWaiting();
  } else if (!text && type != None) {
    // Neither encoding the program asked for: as good as a refusal.
    finish({});
  } else if (!incremental_ || count == 0) {
    finish(incoming_.take());
  } else {
    keepWaiting();
  }
}

}  // namespace x11
