#include "output/output_stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace quorvant {
namespace {

// What the pipe holds so far, without waiting.
std::string Drain(int fd) {
  std::string got;
  char buffer[64];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) got.append(buffer, n);
  return got;
}

TEST(FileDescriptorStreamTest, GathersWritesUpToItsBufferAndHandsOnOnlyWhatIsFlushed) {
  int ends[2];
  ASSERT_EQ(pipe2(ends, O_NONBLOCK), 0);
  {
    FileDescriptorStream gathering(ends[1], 8);
    gathering.Write("abc");
    EXPECT_EQ(Drain(ends[0]), "");
    gathering.Write("defgh");
    EXPECT_EQ(Drain(ends[0]), "");
    gathering.Write("i");
    EXPECT_EQ(Drain(ends[0]), "abcdefgh");
    gathering.Write("a long piece");  // past the buffer: straight out, after what was held
    EXPECT_EQ(Drain(ends[0]), "ia long piece");
    gathering.Write("j");
    gathering.Flush();
    EXPECT_EQ(Drain(ends[0]), "j");
    gathering.Write("k");
    gathering.Drop();
    gathering.Flush();
    EXPECT_EQ(Drain(ends[0]), "");
    gathering.Write("l");
  }
  // Only the owner knows when the output is whole: what it did not flush is not written.
  EXPECT_EQ(Drain(ends[0]), "");

  FileDescriptorStream direct(ends[1]);
  direct.Write("at once");
  EXPECT_EQ(Drain(ends[0]), "at once");
  close(ends[0]);
  close(ends[1]);
}

}  // namespace
}  // namespace quorvant
