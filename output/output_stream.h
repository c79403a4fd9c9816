#pragma once

#include <string>
#include <string_view>

namespace quorvant {

// A byte stream that receives whole pieces: each Write reaches the destination at once, with
// nothing kept back, so what was written before is complete when the next writer speaks. A
// failure to write is kept rather than reported at once, and nothing is written after it: the
// writers draw on, and whoever ends the run looks at write_error().
class OutputStream {
 public:
  virtual ~OutputStream() = default;
  virtual void Write(std::string_view bytes) = 0;

  // The errno of the first write that failed, or 0.
  int write_error() const { return write_error_; }

 protected:
  void set_write_error(int error) { write_error_ = error; }

 private:
  int write_error_ = 0;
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
