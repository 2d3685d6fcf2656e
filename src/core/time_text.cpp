#include "core/time_text.h"

#include <cstddef>
#include <optional>

namespace core {

namespace {

// Length of the UTF-8 character starting at text[i]: the lead byte and any continuation
// bytes after it. A stray byte counts as a character of its own.
std::size_t characterLength(std::string_view text, std::size_t i) {
  std::size_t n = 1;
  if (static_cast<unsigned char>(text[i]) >= 0xC0) {
    while (i + n < text.size() && n < 4 &&
           (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) {
      ++n;
    }
  }
  return n;
}

// The `count` characters starting at character `first` (from 0), as far as they exist.
std::string_view characters(std::string_view text, std::size_t first, std::size_t count) {
  std::size_t begin = 0;
  for (std::size_t k = 0; k < first && begin < text.size(); ++k) {
    begin += characterLength(text, begin);
  }
  std::size_t end = begin;
  for (std::size_t k = 0; k < count && end < text.size(); ++k) {
    end += characterLength(text, end);
  }
  return text.substr(begin, end - begin);
}

bool holds(std::string_view text, std::string_view separator) {
  return !separator.empty() && text.find(separator) != std::string_view::npos;
}

// Whether `text` can separate the fields of the time text: one well-formed UTF-8
// character that is not a digit, since a digit would read as part of the hour or the
// minutes ("%H0%M" would write 10:13 as "10013").
bool isSeparator(std::string_view text) {
  if (text.empty()) {
    return false;
  }
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  if (lead < 0x80) {
    length = 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
  } else {
    return false;  // a continuation byte or no lead byte at all
  }
  if (text.size() != length) {
    return false;
  }
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      return false;
    }
  }
  // Overlong forms, UTF-16 surrogates and code points past U+10FFFF are not characters.
  if (length > 1) {
    const auto second = static_cast<unsigned char>(text[1]);
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
        (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F)) {
      return false;
    }
  }
  return !(lead >= '0' && lead <= '9');
}

void appendTwoDigits(std::string& out, int value) {
  out += static_cast<char>('0' + value / 10 % 10);
  out += static_cast<char>('0' + value % 10);
}

}  // namespace

std::string formatTimeText(TimeOfDay time, const TimeFormat& format) {
  std::string text;
  if (time.hour < 10 && !format.leadingZero) {
    text += static_cast<char>('0' + time.hour);
  } else {
    appendTwoDigits(text, time.hour);
  }
  text += format.separator;
  appendTwoDigits(text, time.minute);
  text += format.separator;
  appendTwoDigits(text, time.second);
  return text;
}

std::string hourText(std::string_view timeText, std::string_view separator) {
  const std::string_view two = characters(timeText, 0, 2);
  return std::string(holds(two, separator) ? characters(timeText, 0, 1) : two);
}

std::string minuteText(std::string_view timeText, std::string_view separator) {
  const std::string_view late = characters(timeText, 3, 2);
  return std::string(holds(late, separator) ? characters(timeText, 2, 2) : late);
}

namespace {

struct Conversion {
  char flag = 0;
  char letter = 0;
  std::size_t end = 0;  // just past the conversion
};

// Reads the conversion whose '%' is at `at`: flags, width and E/O modifiers, letter.
Conversion readConversion(std::string_view format, std::size_t at) {
  Conversion c;
  std::size_t i = at + 1;
  while (i < format.size() && std::string_view("-_0^#").find(format[i]) != std::string_view::npos) {
    c.flag = format[i++];
  }
  while (i < format.size() &&
         std::string_view("123456789EO").find(format[i]) != std::string_view::npos) {
    ++i;
  }
  if (i < format.size()) {
    c.letter = format[i++];
  }
  c.end = i;
  return c;
}

std::optional<TimeFormat> scanPosix(std::string_view format, std::string_view ampmFormat,
                                    bool mayExpand) {
  for (std::size_t at = format.find('%'); at != std::string_view::npos;) {
    const Conversion c = readConversion(format, at);
    const bool padded = c.flag != '-' && c.flag != '_';
    bool zero = false;
    switch (c.letter) {
      case 'H':
      case 'I':
        zero = padded;
        break;
      case 'k':
      case 'l':
        zero = c.flag == '0';
        break;
      case 'T':
      case 'R':
        return TimeFormat{padded, ":"};
      case 'r':
        if (mayExpand) {
          return scanPosix(ampmFormat, {}, false);
        }
        [[fallthrough]];
      default:
        at = format.find('%', c.end);
        continue;
    }
    // The separator is the literal text between the hour and the minutes.
    const std::size_t next = format.find('%', c.end);
    const std::string_view between = format.substr(c.end, next - c.end);
    const bool minutesNext =
        next != std::string_view::npos && readConversion(format, next).letter == 'M';
    return TimeFormat{zero, minutesNext && isSeparator(between) ? std::string(between) : ":"};
  }
  return std::nullopt;
}

}  // namespace

TimeFormat timeFormatFromPosix(std::string_view format, std::string_view ampmFormat) {
  return scanPosix(format, ampmFormat.empty() ? "%I:%M:%S %p" : ampmFormat, true)
      .value_or(TimeFormat{});
}

TimeFormat timeFormatFromWindows(std::string_view picture) {
  std::size_t i = 0;
  while (i < picture.size()) {
    const char c = picture[i];
    if (c == '\'') {
      const std::size_t close = picture.find('\'', i + 1);
      i = close == std::string_view::npos ? picture.size() : close + 1;
      continue;
    }
    if (c != 'h' && c != 'H') {
      ++i;
      continue;
    }
    const std::size_t run = picture.find_first_not_of(c, i);
    const bool zero = (run == std::string_view::npos ? picture.size() : run) - i >= 2;
    // The separator is the literal text up to the minutes, quotes taken off.
    std::string between;
    bool quoted = false;
    for (i = run; i < picture.size(); ++i) {
      if (picture[i] == '\'') {
        quoted = !quoted;
      } else if (!quoted && (picture[i] == 'm' || picture[i] == 'M')) {
        return {zero, isSeparator(between) ? between : std::string(":")};
      } else {
        between += picture[i];
      }
    }
    return {zero, ":"};
  }
  return {};
}

}  // namespace core
