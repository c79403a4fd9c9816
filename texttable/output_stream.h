#pragma once

#include <string>
#include <string_view>

namespace quorvant {

// A byte stream that receives whole pieces: each Write reaches the destination at once, with
// nothing kept back, so what was written before is complete when the next writer speaks.
// Failures to write are ignored.
class OutputStream {
 public:
  virtual ~OutputStream() = default;
  virtual void Write(std::string_view bytes) = 0;
};

// Writes straight to a file descriptor: one Write is one write(2) unless the kernel takes less.
class FileDescriptorStream final : public OutputStream {
 public:
  explicit FileDescriptorStream(int fd) : fd_(fd) {}
  void Write(std::string_view bytes) override;

 private:
  int fd_;
};

// Keeps what is written, for tests and for callers that want the text.
class MemoryStream final : public OutputStream {
 public:
  void Write(std::string_view bytes) override { text_.append(bytes); }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace quorvant
