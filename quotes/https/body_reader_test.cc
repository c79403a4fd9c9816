/*
 * Runs bodies through BodyReader and checks either the bytes it collected or the one line of error
 * it kept. Most tests go through Read, which cuts the wire bytes into pieces, hands them to Take
 * until one is refused, and then calls Finish. The test of announced lengths drives readers
 * directly, because it looks at the buffer's address and capacity.
 */
#include "quotes/https/body_reader.h"

#include <gtest/gtest.h>

#include "quotes/https/test_body_cap.h"
#include "testing/tls_test_server.h"

namespace quorvant {
namespace {

using std::chrono::steady_clock;

struct ReadResult {
  std::string body;
  std::string error;
};

// Feeds wire to a reader in pieces of piece_size bytes, as the transfer would.
ReadResult Read(std::string_view wire, bool gzip, std::size_t piece_size = 1000,
                steady_clock::time_point deadline = steady_clock::now() + std::chrono::hours(1)) {
  BodyReader reader(gzip, deadline, kTestBodyCap);
  bool going = true;
  for (std::size_t pos = 0; going && pos < wire.size(); pos += piece_size) {
    going = reader.Take(wire.substr(pos, piece_size));
  }
  // Finish's result is not needed: when it fails, error() holds the reason.
  if (going) reader.Finish();
  return {reader.body(), reader.error()};
}

TEST(BodyReaderTest, InflatesGzipInAnyPiecesAndReadsOtherBodiesAsTheyCame) {
  const std::string json = R"({"code":0,"data":[]})";
  const std::string gzipped = Gzip(json);
  const std::string twice = Gzip(json + "\n" + json);
  for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, gzipped.size()}) {
    EXPECT_EQ(Read(gzipped, true, piece).body, json) << piece;
    // With pieces of gzipped.size() bytes the first member ends exactly with a piece, so the
    // reader must remember that end until the next Take brings the second member.
    EXPECT_EQ(Read(gzipped + twice, true, piece).body, json + json + "\n" + json) << piece;
    EXPECT_EQ(Read(gzipped, false, piece).body, gzipped) << piece;
  }
  // No piece is ever taken here, so the inflater never starts and Finish accepts the empty body.
  EXPECT_EQ(Read("", true).error, "");
}

TEST(BodyReaderTest, ABrokenOrCutGzipBodyIsAnError) {
  const std::string gzipped = Gzip(R"({"code":0,"data":[]})");
  const struct {
    std::string wire;
    std::string error;
  } cases[] = {
      {"this is not gzip", "gzip: incorrect header check"},
      {gzipped.substr(0, gzipped.size() - 3), "gzip: unexpected end of compressed body"},
      {gzipped + "trailing", "gzip: incorrect header check"},
  };
  for (const auto& c : cases) {
    const ReadResult read = Read(c.wire, true);
    EXPECT_EQ(read.error, c.error) << c.wire;
    // A failure drops what was already collected. Cutting 3 bytes removes only part of gzip's
    // 8-byte trailer, so the JSON had been inflated in full; "trailing" is read as the header of
    // another member after a complete one.
    EXPECT_EQ(read.body, "") << c.wire;
  }
}

TEST(BodyReaderTest, StopsAtTheSizeCap) {
  const std::string& too_large = kTestBodyCap.refusal;
  const std::string full(kTestBodyCap.bytes, ' ');
  EXPECT_EQ(Read(full, false, 1 << 16).error, "");
  // The full body passes because a piece may fill exactly the room left; one byte more does not
  // fit.
  EXPECT_EQ(Read(full + " ", false, 1 << 16).error, too_large);
  // A bomb: 4 GiB of spaces from a few MiB on the wire stop at the cap.
  const std::string bomb = Gzip(std::string(1 << 20, ' '), 4096);
  ASSERT_LT(bomb.size(), std::size_t{8} << 20);
  EXPECT_EQ(Read(bomb, true, 1 << 14).error, too_large);
}

TEST(BodyReaderTest, MakesRoomForAnAnnouncedPlainBodyUpToTheCap) {
  const auto deadline = steady_clock::now() + std::chrono::hours(1);
  BodyReader plain(false, deadline, kTestBodyCap);
  plain.Expect(100000);
  // Taken after Expect, whose reserve may itself move the buffer.
  const char* const room = plain.body().data();
  for (int piece = 0; piece < 100; ++piece) plain.Take(std::string(1000, 'x'));
  EXPECT_EQ(plain.body(), std::string(100000, 'x'));
  EXPECT_EQ(plain.body().data(), room);  // never moved while it grew

  BodyReader boastful(false, deadline, kTestBodyCap);
  boastful.Expect(std::uint64_t{1} << 40);
  // The cap, give or take what the string implementation rounds room up to (libc++: 16 bytes).
  EXPECT_GE(boastful.body().capacity(), kTestBodyCap.bytes);
  EXPECT_LT(boastful.body().capacity(), kTestBodyCap.bytes + 64);

  BodyReader gzipped(true, deadline,
                     kTestBodyCap);  // the announced length is of the compressed body
  gzipped.Expect(100000);
  EXPECT_LT(gzipped.body().capacity(), std::size_t{100000});
}

TEST(BodyReaderTest, StopsAtTheDeadline) {
  // The deadline counts as passed once the clock reaches it, and it is checked before a piece is
  // appended, hence 0 bytes.
  EXPECT_EQ(Read("{}", false, 1, steady_clock::now()).error,
            "read 0 bytes of the body before the time limit (client time limit exceeded while "
            "reading body)");
}

}  // namespace
}  // namespace quorvant
