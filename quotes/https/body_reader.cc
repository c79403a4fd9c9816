#include "quotes/https/body_reader.h"

#include <algorithm>
#include <new>
#include <utility>

#include "quotes/https/page_hints.h"

namespace quorvant {
namespace {

// zlib's window bits for a gzip wrapper only: neither raw deflate nor the zlib format.
constexpr int kGzipWindowBits = 16 + MAX_WBITS;
constexpr std::size_t kInflateChunk = std::size_t{16} << 10;

}  // namespace

BodyReader::BodyReader(bool gzip, std::chrono::steady_clock::time_point deadline,
                       const BodyCap& cap)
    : deadline_(deadline), cap_(cap), gzip_(gzip) {}

BodyReader::~BodyReader() {
  if (inflater_ready_) inflateEnd(&inflater_);
}

void BodyReader::Expect(std::uint64_t length) {
  if (gzip_) return;
  body_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(length, cap_.bytes)));
  // Filled whole as it comes: given at once, it waits on no compaction for huge pages.
  Prefault(body_.data(), body_.capacity());
}

bool BodyReader::Take(std::string_view piece) {
  if (!error_.empty()) return false;
  return gzip_ ? Inflate(piece) : Append(piece.data(), piece.size());
}

bool BodyReader::Finish() {
  if (!error_.empty()) return false;
  // A body that never started is empty, not broken: whoever reads it says what is missing.
  if (inflater_ready_ && !member_ended_) return Fail("gzip: unexpected end of compressed body");
  return true;
}

bool BodyReader::Inflate(std::string_view piece) {
  if (!inflater_ready_) {
    const int started = inflateInit2(&inflater_, kGzipWindowBits);
    if (started == Z_MEM_ERROR) throw std::bad_alloc();
    if (started != Z_OK) return Fail("gzip: cannot start decompressing");
    inflater_ready_ = true;
  }
  inflater_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
  inflater_.avail_in = static_cast<uInt>(piece.size());
  char out[kInflateChunk];
  for (;;) {
    // Concatenated members make one body, as gzip itself reads them.
    if (member_ended_ && inflater_.avail_in > 0) {
      inflateReset(&inflater_);
      member_ended_ = false;
    }
    inflater_.next_out = reinterpret_cast<Bytef*>(out);
    inflater_.avail_out = sizeof out;
    const int result = inflate(&inflater_, Z_NO_FLUSH);
    if (result == Z_MEM_ERROR) throw std::bad_alloc();
    if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
      return Fail(std::string("gzip: ") + (inflater_.msg ? inflater_.msg : "invalid data"));
    }
    if (!Append(out, sizeof out - inflater_.avail_out)) return false;
    if (result == Z_STREAM_END) {
      member_ended_ = true;
      if (inflater_.avail_in == 0) return true;
    } else if (inflater_.avail_out != 0) {
      return true;  // all input taken and all its output given
    }
  }
}

bool BodyReader::Append(const char* data, std::size_t size) {
  if (std::chrono::steady_clock::now() >= deadline_) {
    return Fail("read " + std::to_string(body_.size()) +
                " bytes of the body before the time limit" +
                " (client time limit exceeded while reading body)");
  }
  if (size > cap_.bytes - body_.size()) return Fail(cap_.refusal);
  body_.append(data, size);
  return true;
}

bool BodyReader::Fail(std::string error) {
  error_ = std::move(error);
  body_ = std::string();
  return false;
}

}  // namespace quorvant
