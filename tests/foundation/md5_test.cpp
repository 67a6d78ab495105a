/*
 * Checks the MD5 functions against known digests, through the one-call helpers and through the
 * separate init, update and final steps. The context carries the running state between those
 * steps, so final comes last. Expected digests are upper-case hex, so printing in lower case would
 * fail too.
 */
#include "foundation/md5.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/ZQText.h"

using namespace zq::literals;

namespace {

// The test suite of RFC 1321, appendix A.5, printed in upper case.
struct Md5Case {
  std::string data;
  const char* hex;
};
// The 62-byte input leaves no room in its 64-byte block for the padding and length, and the
// 80-byte input crosses a block boundary, so both need a second block.
const Md5Case kRfc1321[] = {
    {"", "D41D8CD98F00B204E9800998ECF8427E"},
    {"a", "0CC175B9C0F1B6A831C399E269772661"},
    {"abc", "900150983CD24FB0D6963F7D28E17F72"},
    {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
    {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
     "D174AB98D277D9F5A5611C2C9F419D9F"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57EDF4A22BE3C955AC49DA2E2107B67A"},
};

TEST(md5, Rfc1321SuiteOneShotAndInPieces) {
  for (const auto& c : kRfc1321) {
    SCOPED_TRACE(c.data);
    EXPECT_EQ(zq::MD5HexStr(c.data), c.hex);
    EXPECT_EQ(zq::MD5Print(zq::MD5String(c.data)), c.hex);

    // The three steps, with the bytes given one at a time.
    zq::TMD5Context ctx;
    zq::MD5Init(ctx);
    for (char ch : c.data) zq::MD5Update(ctx, &ch, 1);
    zq::TMD5Digest d{};
    zq::MD5Final(ctx, d);
    EXPECT_EQ(zq::MD5Print(d), c.hex);
  }
}

TEST(md5, InitDiscardsWhatWasAdded) {
  zq::TMD5Context ctx;
  zq::MD5Update(ctx, "junk", 4);
  zq::MD5Init(ctx);
  zq::MD5Update(ctx, "abc", 3);
  zq::TMD5Digest d{};
  zq::MD5Final(ctx, d);
  EXPECT_EQ(zq::MD5Print(d), "900150983CD24FB0D6963F7D28E17F72");
}

TEST(md5, TextIsDigestedAsItsSingleByteCharacters) {
  // One byte per character (Windows-1252), zero bytes included.
  EXPECT_EQ(zq::MD5HexStr(std::string("Québec"_cp)), "D379191AADCBBAF1615FDA8B0D226787");
  // The explicit length keeps the zero byte; built from the bare literal, the string would end
  // after the first letter.
  EXPECT_EQ(zq::MD5HexStr(std::string("a\0b", 3)), "70350F6027BCE3713F6B76473084309B");
}

}  // namespace
