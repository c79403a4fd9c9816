#include "output/output_stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <thread>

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

TEST(FileDescriptorStreamTest, WaitsForANonBlockingPipeThatIsFull) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(fcntl(ends[1], F_SETFL, O_NONBLOCK), 0);
  // Reads all, a little at a time, so that the writer keeps finding the pipe full.
  std::future<std::string> received = std::async(std::launch::async, [reader = ends[0]] {
    std::string got;
    char buffer[4096];
    for (ssize_t n = 1; n > 0;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      n = read(reader, buffer, sizeof buffer);
      if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  });

  std::string sent;
  {
    FileDescriptorStream out(ends[1], std::size_t{64} << 10);
    for (int line = 0; line < 30000; ++line) {
      const std::string text = "line " + std::to_string(line) + "\n";
      out.Write(text);
      sent += text;
    }
    out.Flush();
    EXPECT_EQ(out.write_error(), 0);
  }
  close(ends[1]);
  const std::string got = received.get();
  EXPECT_EQ(got.size(), sent.size());  // some 300 KiB, several pipes full
  EXPECT_TRUE(got == sent);            // without printing it all when it is not
  close(ends[0]);
}

}  // namespace
}  // namespace quorvant
