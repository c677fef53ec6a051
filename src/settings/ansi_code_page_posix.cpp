#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "common/secure_wipe.h"
#include "settings/ansi_code_page.h"

namespace {

// Appends so that no block the text outgrows keeps a copy of it: the text here is a password.
void AppendWiped(std::string& out, const char* bytes, std::size_t n) {
  if (n > out.capacity() - out.size()) {
    std::string grown;
    grown.reserve(std::max(out.size() + n, 2 * out.capacity()));
    grown.append(out);
    SecureWipe(out.data(), out.capacity());
    out.swap(grown);
  }
  out.append(bytes, n);
}

class Converter {
 public:
  Converter(const std::string& to, const std::string& from) : cd_(iconv_open(to.c_str(), from.c_str())) {}
  ~Converter() {
    if (!ok()) return;
    Scrub();
    iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // What iconv cannot convert becomes `replacement`; the input skips `skip(in)` bytes.
  template <typename Skip>
  std::string Run(std::string_view input, std::string_view replacement, Skip skip) {
    longest_ = std::max(longest_, input.size());
    std::string out;
    out.reserve(input.size() + 16);
    char buf[256];
    char* in = const_cast<char*>(input.data());
    std::size_t in_left = input.size();
    while (in_left > 0) {
      char* o = buf;
      std::size_t o_left = sizeof buf;
      const std::size_t rc = iconv(cd_, &in, &in_left, &o, &o_left);
      AppendWiped(out, buf, static_cast<std::size_t>(o - buf));
      if (rc != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
      // EILSEQ or EINVAL: a character the code page lacks, or a broken sequence.
      AppendWiped(out, replacement.data(), replacement.size());
      const std::size_t n = std::min(in_left, skip(std::string_view(in, in_left)));
      in += n;
      in_left -= n;
    }
    char* o = buf;
    std::size_t o_left = sizeof buf;
    iconv(cd_, nullptr, nullptr, &o, &o_left);
    AppendWiped(out, buf, static_cast<std::size_t>(o - buf));
    SecureWipe(buf, sizeof buf);
    return out;
  }

 private:
  // Between two code pages iconv converts through a buffer of its own (UCS-4), which iconv_close
  // frees as it is. As many NULs as the longest text had bytes, run through the same steps, write
  // over all that the text left there.
  void Scrub() {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    std::string zeros(longest_, '\0');
    char* in = zeros.data();
    std::size_t in_left = zeros.size();
    char buf[256];
    while (in_left > 0) {
      char* o = buf;
      std::size_t o_left = sizeof buf;
      if (iconv(cd_, &in, &in_left, &o, &o_left) == static_cast<std::size_t>(-1) && errno != E2BIG) break;
    }
  }

  iconv_t cd_;
  std::size_t longest_ = 0;
};

// Length of the UTF-8 sequence that starts the text (1 for a stray byte).
std::size_t Utf8Length(std::string_view s) {
  const auto b = static_cast<unsigned char>(s[0]);
  const std::size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
  for (std::size_t i = 1; i < n; ++i) {
    if (i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) return i;
  }
  return n;
}

std::size_t OneByte(std::string_view) { return 1; }

// Without a usable code page only ASCII passes; everything else becomes "?".
std::string AsciiOnly(std::string_view s, bool from_utf8) {
  std::string out;
  out.reserve(s.size());  // never more bytes than came in, so the text never moves
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    out += b < 0x80 ? static_cast<char>(b) : '?';
    i += b < 0x80 || !from_utf8 ? 1 : Utf8Length(s.substr(i));
  }
  return out;
}

}  // namespace

std::vector<std::uint8_t> AnsiBytes(std::string_view text, std::string_view code_page) {
  std::string bytes;
  if (Converter translit(std::string(code_page) + "//TRANSLIT", "UTF-8"); translit.ok()) {
    bytes = translit.Run(text, "?", Utf8Length);
  } else if (Converter plain(std::string(code_page), "UTF-8"); plain.ok()) {
    bytes = plain.Run(text, "?", Utf8Length);
  } else {
    bytes = AsciiOnly(text, true);
  }
  std::vector<std::uint8_t> result(bytes.begin(), bytes.end());
  SecureWipe(bytes.data(), bytes.capacity());
  return result;
}

std::string AnsiText(const std::vector<std::uint8_t>& bytes, std::string_view code_page) {
  const std::string_view in(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (Converter conv("UTF-8", std::string(code_page)); conv.ok()) return conv.Run(in, "?", OneByte);
  return AsciiOnly(in, false);
}

CodePageCheck CheckCodePage(std::string_view code_page) {
  if (code_page.empty()) return CodePageCheck::Unknown;  // iconv would take the locale's, whatever it is
  Converter to(std::string(code_page), "UTF-8");
  Converter from("UTF-8", std::string(code_page));
  if (!to.ok() || !from.ok()) return CodePageCheck::Unknown;
  std::string ascii;
  for (char c = ' '; c < 0x7F; ++c) ascii += c;
  if (to.Run(ascii, "?", Utf8Length) != ascii || from.Run(ascii, "?", OneByte) != ascii) {
    return CodePageCheck::ChangesAscii;
  }
  return CodePageCheck::Usable;
}
