// The text of a paste as another program hands it over, made into what a field may hold.
// A selection owner sends any bytes it likes, of any type and format, in one piece or in
// many (INCR); the text that comes out is valid UTF-8, one line with no control
// characters, and no longer than a field's limit, with the rest dropped as it arrives,
// so that a paste of any size costs no more memory than a full field. Plain data with no
// X in it: the clipboard reads the owner's reply into it, and a fuzz test anything.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace x11 {

class PastedText {
 public:
  // How the owner's reply says its bytes are to be read: UTF8_STRING, or STRING, which
  // is ISO 8859-1.
  enum class Encoding { Utf8, Latin1 };

  // One more piece of the reply, of the reply's format: 8-bit data is text, 16- and
  // 32-bit data holds none. A UTF-8 sequence may be split between two pieces.
  void add(Encoding encoding, int format, std::string_view bytes);

  // The whole text, once the last piece has come; a sequence left unfinished at its end
  // is U+FFFD.
  std::string take();

 private:
  void finishSequence();
  void keep(std::string_view utf8);

  std::string text_;
  std::string unfinished_;
  std::size_t units_ = 0;
  // The first line has ended or the limit is reached: the rest is dropped.
  bool full_ = false;
};

}  // namespace x11
