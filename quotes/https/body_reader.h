#pragma once

#include <zlib.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvant {

// The largest answer body that is read, counted after decompression: far above any real answer
// (about 10 KB), and low enough that no server can make a run exhaust memory.
inline constexpr std::size_t kMaxBodyBytes = std::size_t{32} << 20;

// Collects one answer's body as it arrives, inflating it when it is gzip-coded, within the size
// cap and before the deadline. Every failure is one line of text; running out of memory throws
// std::bad_alloc.
class BodyReader {
 public:
  BodyReader(bool gzip, std::chrono::steady_clock::time_point deadline);
  ~BodyReader();
  BodyReader(const BodyReader&) = delete;
  BodyReader& operator=(const BodyReader&) = delete;

  // Makes room at once for a body announced as length bytes on the wire, up to kMaxBodyBytes, so
  // that a large body is not copied as it grows. Only a plain body's length tells its size.
  void Expect(std::uint64_t length);

  // Takes the next piece of the body as it came on the wire. False once reading has to stop;
  // error() then says why.
  bool Take(std::string_view piece);

  // After the transfer has ended: false when a compressed body stopped short of its end.
  bool Finish();

  std::string& body() { return body_; }
  const std::string& error() const { return error_; }

 private:
  bool Inflate(std::string_view piece);
  bool Append(const char* data, std::size_t size);
  bool Fail(std::string error);

  std::chrono::steady_clock::time_point deadline_;
  bool gzip_;
  z_stream inflater_{};
  bool inflater_ready_ = false;
  bool member_ended_ = false;  // the last gzip member is complete; more input starts another
  std::string body_;
  std::string error_;
};

}  // namespace quorvant
