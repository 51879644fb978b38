#include "core/text/cp932.h"

#include <iconv.h>
#include <pthread.h>

#include <cerrno>
#include <cstdio>

#include "core/text/lead_byte.h"

namespace limesifter::posix {
namespace {

const iconv_t kNone = reinterpret_cast<iconv_t>(-1);

// A descriptor closed when the scope ends.
class Descriptor {
 public:
  Descriptor(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Descriptor() {
    if (cd_ != kNone) iconv_close(cd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

std::optional<std::string> Run(iconv_t cd, const std::string& text) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // the initial state
  std::string out;
  char buffer[256];
  char* in = const_cast<char*>(text.data());
  size_t in_left = text.size();
  while (in_left > 0) {
    char* dst = buffer;
    size_t dst_left = sizeof buffer;
    size_t r = iconv(cd, &in, &in_left, &dst, &dst_left);
    out.append(buffer, dst - buffer);
    if (r == static_cast<size_t>(-1) && errno != E2BIG) return std::nullopt;
  }
  return out;
}

// One descriptor per direction, kept from its first use: opening one looks
// the character sets up anew, and every path the native build hands to the
// system is converted. It keeps state between calls, so it serves one
// conversion at a time. The cache is plain data, closed by the module's
// finalizer; whatever converts after that (a static object that reports as
// it goes, whichever runs first) gets a descriptor of its own.
struct Cache {
  const char* to;
  const char* from;
  pthread_mutex_t mutex;
  iconv_t cd;
  bool closed;
};

Cache g_to_utf8{"UTF-8", "CP932", PTHREAD_MUTEX_INITIALIZER, kNone, false};
Cache g_to_cp932{"CP932", "UTF-8", PTHREAD_MUTEX_INITIALIZER, kNone, false};

class Locked {
 public:
  explicit Locked(pthread_mutex_t* mutex) : mutex_(mutex) {
    pthread_mutex_lock(mutex_);
  }
  ~Locked() { pthread_mutex_unlock(mutex_); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  pthread_mutex_t* mutex_;
};

std::optional<std::string> Convert(Cache& cache, const std::string& text) {
  Locked locked(&cache.mutex);
  if (cache.closed) {
    Descriptor own(cache.to, cache.from);
    if (own.get() == kNone) return std::nullopt;
    return Run(own.get(), text);
  }
  if (cache.cd == kNone) cache.cd = iconv_open(cache.to, cache.from);
  if (cache.cd == kNone) return std::nullopt;
  return Run(cache.cd, text);
}

__attribute__((destructor)) void CloseCaches() {
  for (Cache* cache : {&g_to_utf8, &g_to_cp932}) {
    Locked locked(&cache->mutex);
    if (cache->cd != kNone) iconv_close(cache->cd);
    cache->cd = kNone;
    cache->closed = true;
  }
}

}  // namespace

std::optional<std::string> Cp932ToUtf8(const std::string& text) {
  return Convert(g_to_utf8, text);
}

// iconv gives a few characters the code of a look-alike (U+301C and U+FF5E
// both become 81 60, U+00A5 the backslash) and drops others (the tag
// characters): such a form converts back to another text, and as a path
// names another file. Only a form that comes back as the text is one.
std::optional<std::string> Utf8ToCp932(const std::string& text) {
  std::optional<std::string> cp932 = Convert(g_to_cp932, text);
  if (!cp932) return std::nullopt;
  std::optional<std::string> back = Convert(g_to_utf8, *cp932);
  if (!back || *back != text) return std::nullopt;
  return cp932;
}

std::string Cp932ToUtf8Lossy(const std::string& text) {
  if (auto whole = Cp932ToUtf8(text)) return *whole;
  std::string out;
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // A lead byte at the very end has no partner and goes alone: a final 0x81 comes out as \x81.
    size_t width = IsCp932LeadByte(c) && i + 1 < text.size() ? 2 : 1;
    if (auto piece = Cp932ToUtf8(text.substr(i, width))) {
      out += *piece;
    } else {
      for (size_t k = 0; k < width; ++k) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02X",
                      static_cast<unsigned char>(text[i + k]));
        out += hex;
      }
    }
    i += width;
  }
  return out;
}

}  // namespace limesifter::posix
