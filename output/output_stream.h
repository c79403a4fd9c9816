#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvant {

// A byte stream that receives whole pieces: unless the stream says it gathers them, each Write
// reaches the destination at once, so what was written before is complete when the next writer
// speaks. A failure to write is kept rather than reported at once, and nothing is written after
// it: the writers draw on, and whoever ends the run flushes and looks at write_error().
class OutputStream {
 public:
  virtual ~OutputStream() = default;
  virtual void Write(std::string_view bytes) = 0;
  // Hands on whatever a gathering stream still holds.
  virtual void Flush() {}
  // Forgets whatever a gathering stream still holds, so that a run that fails leaves no part of
  // its output behind; frees nothing and allocates nothing.
  virtual void Drop() {}

  // The errno of the first write that failed, or 0.
  int write_error() const { return write_error_; }

 protected:
  void set_write_error(int error) { write_error_ = error; }

 private:
  int write_error_ = 0;
};

// Writes to a file descriptor. Without a buffer one Write is one write(2) unless the kernel takes
// less; with one, Writes are gathered up to buffer_size bytes, so that a table of many lines
// costs a few system calls instead of one a line, and the rest goes out on Flush. What is still
// gathered when the stream is destroyed is not written: the owner flushes once its output is
// whole.
class FileDescriptorStream final : public OutputStream {
 public:
  explicit FileDescriptorStream(int fd, std::size_t buffer_size = 0)
      : fd_(fd), buffer_size_(buffer_size) {}
  FileDescriptorStream(const FileDescriptorStream&) = delete;
  FileDescriptorStream& operator=(const FileDescriptorStream&) = delete;

  void Write(std::string_view bytes) override;
  void Flush() override;
  void Drop() override { buffer_.clear(); }

 private:
  void WriteAll(std::string_view bytes);

  int fd_;
  std::size_t buffer_size_;
  std::string buffer_;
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
