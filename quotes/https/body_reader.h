#pragma once

#include <zlib.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "quotes/https/body_cap.h"

namespace quorvant {

// Collects one answer's body as it arrives, inflating it when it is gzip-coded, within the size
// cap and before the deadline. Every failure is one line of text; running out of memory throws
// std::bad_alloc.
class BodyReader {
 public:
  // cap must outlive the reader.
  BodyReader(bool gzip, std::chrono::steady_clock::time_point deadline, const BodyCap& cap);
  ~BodyReader();
  BodyReader(const BodyReader&) = delete;
  BodyReader& operator=(const BodyReader&) = delete;

  // Makes room at once for a body announced as length bytes on the wire, up to the cap, so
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
  const BodyCap& cap_;
  bool gzip_;
  z_stream inflater_{};
  bool inflater_ready_ = false;
  bool member_ended_ = false;  // the last gzip member is complete; more input starts another
  std::string body_;
  std::string error_;
};

}  // namespace quorvant
