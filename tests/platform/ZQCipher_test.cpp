/*
 * Checks hashing, Base64, key derivation, AES-256-GCM and random bytes against fixed vectors and
 * against each other. The tests share no state and can run in any order. Digests, keys and
 * ciphertext are raw bytes held in std::string, so the vector comparisons go through HexUpper and
 * a failure prints readable hex. The hash stream and the split HKDF object are held to the
 * one-shot functions, whose own vectors are checked here too. Unusable parameters are expected to
 * throw ERangeError, while text or ciphertext that does not decode or authenticate gives false.
 */
#include "platform/ZQCipher.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ZQCipher, DigestsOfStandardVectors) {
  struct Case {
    const char* data;
    const char* md5;
    const char* sha256;
  } cases[] = {
      // RFC 1321 appendix A.5; FIPS 180-4 examples.
      {"", "D41D8CD98F00B204E9800998ECF8427E",
       "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"},
      {"abc", "900150983CD24FB0D6963F7D28E17F72",
       "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
      {"message digest", "F96B697D7CB7938D525A2F31AAF161D0",
       "F7846F55CF23E14EEBEAB5B4E1550CAD5B509E3348FBC4EFA3A1413D393CB650"},
  };
  // The data are C strings, so no vector here holds a NUL byte; the stream test below covers such
  // bytes.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    EXPECT_EQ(zq::HexUpper(zq::CipherMD5(c.data)), c.md5);
    EXPECT_EQ(zq::HexUpper(zq::CipherSHA256(c.data)), c.sha256);
  }
}

TEST(ZQCipher, HashStreamInPiecesEqualsOneShotAndRestarts) {
  std::string data;
  // Since 7 is odd, i * 7 runs through all 256 byte values before it repeats, starting with NUL.
  // Hashing that stopped at a NUL would see no data.
  for (int i = 0; i < 1000; ++i) data += static_cast<char>(i * 7);
  for (auto kind : {zq::THashKind::MD5, zq::THashKind::SHA256}) {
    zq::THashStream h(kind);
    // The pieces are 1, 0, 500 and 499 bytes. The cuts after bytes 1 and 501 miss the 64-byte
    // block limits of both hashes (501 = 7 * 64 + 53), so the stream must carry a partial block
    // from call to call.
    h.Update(data.substr(0, 1));
    // An empty piece while one byte is waiting must neither drop that byte nor count as data.
    h.Update(data.data() + 1, 0);
    h.Update(data.substr(1, 500));
    h.Update(data.substr(501));
    std::string whole = kind == zq::THashKind::MD5 ? zq::CipherMD5(data) : zq::CipherSHA256(data);
    EXPECT_EQ(h.Final(), whole);
    h.Update("abc");  // Final started the stream again
    EXPECT_EQ(h.Final(), kind == zq::THashKind::MD5 ? zq::CipherMD5("abc") : zq::CipherSHA256("abc"));
  }
}

TEST(ZQCipher, Base64StandardVectorsRoundTrip) {
  // RFC 4648 section 10.
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},        {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  // The lengths 0 to 6 pass twice through the three endings: one byte left over gives "==", two
  // give "=", none gives no padding.
  for (const auto& [plain, enc] : cases) {
    SCOPED_TRACE(plain);
    EXPECT_EQ(zq::Base64Encode(plain), enc);
    // The old text shows that a successful decode replaces the output, even when the result is
    // empty as for "".
    std::string back = "untouched";
    ASSERT_TRUE(zq::Base64Decode(enc, back));
    EXPECT_EQ(back, plain);
  }
  std::string all;
  // 256 bytes are 85 groups of three and one byte more, so this also ends in "==". The text is 86
  // * 4 = 344 characters, long enough for an encoder that wraps lines to show itself at the last
  // check.
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  std::string back;
  ASSERT_TRUE(zq::Base64Decode(zq::Base64Encode(all), back));
  EXPECT_EQ(back, all);
  EXPECT_EQ(zq::Base64Encode(all).find_first_of("\r\n"), std::string::npos);
}

TEST(ZQCipher, Base64RejectsEveryNonCanonicalText) {
  // One byte string has one accepted text. In "Zh==" the h is 33, binary 100001: its upper two
  // bits complete "f" and the lower four, 0001, belong to no byte. In "Zg==" the g is 32 and those
  // four bits are zero.
  const char* bad[] = {
      "Zg=",        // length not a multiple of 4
      "Zh==",       // unused bits of the last character set ("f" is "Zg==")
      "Zm9=",       // the same with one padding character ("fo" is "Zm8=")
      "Z===",       // too much padding
      "====",
      "=Zg=",       // padding at the start
      "Zg==Zg==",   // padding before the end
      "Zm9v\n",     // line break
      "Zm9v YQ==",  // blank
      "Zm-v",       // URL-safe alphabet
      "Zm9\x80",    // a byte outside the alphabet
  };
  for (const char* text : bad) {
    SCOPED_TRACE(text);
    // A refused text must leave the caller's string as it was, including when the fault comes
    // after groups that decode well, as in "Zm9v\n".
    std::string out = "untouched";
    EXPECT_FALSE(zq::Base64Decode(text, out));
    EXPECT_EQ(out, "untouched");
  }
}

TEST(ZQCipher, Pbkdf2HmacSha256Vectors) {
  struct Case {
    const char* what;
    std::string password, salt;
    std::uint32_t iterations;
    // The length wanted in bytes, half the digits of hex. 64 takes two SHA-256 outputs, and 40
    // takes one and 8 bytes of the next.
    std::size_t len;
    const char* hex;
  } cases[] = {
      // RFC 7914 section 11.
      {"RFC 7914, one round", "passwd", "salt", 1, 64,
       "55AC046E56E3089FEC1691C22544B605F94185216DDE0465E68B9D57C20DACBC"
       "49CA9CCCF179B645991664B39D77EF317C71B845B1E30BD509112041D3A19783"},
      {"RFC 7914, 80,000 rounds", "Password", "NaCl", 80000, 64,
       "4DDCD8F60B98BE21830CEE5EF22701F9641A4418D04C0414AEFF08876B34AB56"
       "A1D425A1225833549ADB841B51C9B3176A272BDEBBA1D078478F62B397F33C8D"},
      // Computed with Python's hashlib.pbkdf2_hmac.
      {"password longer than a block, empty salt, partial last block", std::string(100, 'p'), "", 3,
       40, "ED5EF71562BFBB9B3120D93CD35DEC9D10D131203C9A7D673D41AB4BF1D938EDCB3D5C727A3F62C3"},
      {"empty password", "", "salt", 2, 32,
       "62384466264DAADC4144018C6BD864648272B34DA8980D31521FFCCE92AE003B"},
      {"password of exactly one block", std::string(64, 'x'), "salt", 2, 32,
       "DD8FA7B308FEAA9333EA55E991DA1D5C56A362AD7223189930E314C831C53427"},
  };
  // The passwords of 100 and 64 bytes stand on both sides of HMAC's block limit: a key above 64
  // bytes is hashed first, one of exactly 64 is used as it is.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(zq::HexUpper(zq::Pbkdf2HmacSha256(c.password, c.salt, c.iterations, c.len)), c.hex);
  }
  // Zero rounds would leave no defined result, so they are refused rather than treated as one.
  EXPECT_THROW(zq::Pbkdf2HmacSha256("p", "s", 0, 32), zq::ERangeError);
}

TEST(ZQCipher, HmacAndHkdfSha256Vectors) {
  // RFC 4231, test cases 1, 2 and 6 (a key longer than a block).
  EXPECT_EQ(zq::HexUpper(zq::HmacSha256(std::string(20, '\x0b'), "Hi There")),
            "B0344C61D8DB38535CA8AFCEAF0BF12B881DC200C9833DA726E9376C2E32CFF7");
  EXPECT_EQ(zq::HexUpper(zq::HmacSha256("Jefe", "what do ya want for nothing?")),
            "5BDCC146BF60754E6A042426089575C75A003F089D2739839DEC58B964EC3843");
  EXPECT_EQ(zq::HexUpper(zq::HmacSha256(std::string(131, '\xaa'),
                                        "Test Using Larger Than Block-Size Key - Hash Key First")),
            "60E431591EE0B67F0D8A26AACBF5B77F8E0BC6213728C5140546040F0EE37F54");
  // RFC 5869, test cases 1 and 3 (no salt, no info).
  std::string salt, info;
  // The salt is 13 bytes and begins with NUL, so its length has to come from the string and not
  // from a terminator.
  for (int i = 0x00; i <= 0x0c; ++i) salt += char(i);
  for (int i = 0xf0; i <= 0xf9; ++i) info += char(i);
  // 42 bytes are one 32-byte output and 10 bytes of a second, so the chaining from block to block
  // is checked too.
  EXPECT_EQ(zq::HexUpper(zq::HkdfSha256(std::string(22, '\x0b'), salt, info, 42)),
            "3CB25F25FAACD57A90434F64D0362F2A2D2D0A90CF1A5A4C5DB02D56ECC4C5BF34007208D5B887185865");
  EXPECT_EQ(zq::HexUpper(zq::HkdfSha256(std::string(22, '\x0b'), "", "", 42)),
            "8DA4E775A563C18F715F802A063C5A31B8A11F5C5EE1879EC3454E5F3C738D2D9D201395FAA4B61A96C8");
  // The two steps apart give the same bytes, the context in two pieces as in one.
  const zq::THkdfSha256 split(std::string(22, '\x0b'), salt);
  EXPECT_EQ(split.Expand(info.substr(0, 4), 42, info.substr(4)), zq::HkdfSha256(std::string(22, '\x0b'), salt, info, 42));
  // Expanding changes nothing in the object, so one extracted key can serve many calls.
  EXPECT_EQ(split.Expand(info, 42), split.Expand(info, 42));
  // 8160 is 255 * 32: HKDF numbers its blocks in one byte, from 1 to 255, so one byte more has no
  // block to come from.
  EXPECT_EQ(zq::HkdfSha256("k", "s", "i", 8160).size(), 8160u);
  EXPECT_THROW(zq::HkdfSha256("k", "s", "i", 8161), zq::ERangeError);
}

TEST(ZQCipher, Aes256GcmStandardVectorsAndTampering) {
  // The AES-256 cases of the published GCM test vectors with a zero key and a zero nonce.
  const std::string key(32, '\0'), nonce(12, '\0');
  struct Case {
    std::string plain;
    const char* cipher;
    const char* tag;
  } cases[] = {
      {"", "", "530F8AFBC74536B9A963B4F1C4CB738B"},
      {std::string(16, '\0'), "CEA7403D4D606B6E074EC5D3BAF39D18", "D0D1C8A799996BF0265B98B5D48AB919"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plain.size());
    std::string tag;
    std::string cipher = zq::Aes256GcmEncrypt(key, nonce, c.plain, tag);
    EXPECT_EQ(zq::HexUpper(cipher), c.cipher);
    EXPECT_EQ(zq::HexUpper(tag), c.tag);
    // Decrypting the empty text must clear what the output held before.
    std::string out = "x";
    ASSERT_TRUE(zq::Aes256GcmDecrypt(key, nonce, cipher, tag, out));
    EXPECT_EQ(out, c.plain);
  }

  // 17 bytes are one AES block and one byte, so the partial last block is encrypted too. The
  // ciphertext gets no padding and the tag stays apart from it.
  const std::string plain = "seventeen bytes!!";
  std::string tag;
  const std::string cipher = zq::Aes256GcmEncrypt(key, nonce, plain, tag);
  EXPECT_EQ(cipher.size(), plain.size());
  std::string badCipher = cipher, badTag = tag, otherKey = key;
  badCipher[5] ^= 1;
  // The top bit of the last tag byte: a comparison that stopped early would miss it.
  badTag[15] ^= 0x80;
  otherKey[0] = 1;
  std::string out;
  EXPECT_FALSE(zq::Aes256GcmDecrypt(key, nonce, badCipher, tag, out));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(zq::Aes256GcmDecrypt(key, nonce, cipher, badTag, out));
  EXPECT_FALSE(zq::Aes256GcmDecrypt(otherKey, nonce, cipher, tag, out));
  // A tag cut to 12 bytes is a failed authentication and gives false, whereas the wrong key and
  // nonce sizes below throw.
  EXPECT_FALSE(zq::Aes256GcmDecrypt(key, nonce, cipher, tag.substr(0, 12), out));
  EXPECT_FALSE(zq::Aes256GcmDecrypt(key, nonce, cipher.substr(1), tag, out));
  EXPECT_THROW(zq::Aes256GcmEncrypt(key.substr(1), nonce, plain, tag), zq::ERangeError);
  EXPECT_THROW(zq::Aes256GcmDecrypt(key, nonce + "x", cipher, tag, out), zq::ERangeError);
}

TEST(ZQCipher, RandomBytesHaveTheSizeAndDiffer) {
  EXPECT_TRUE(zq::RandomBytes(0).empty());
  std::string a = zq::RandomBytes(16), b = zq::RandomBytes(16);
  EXPECT_EQ(a.size(), 16u);
  // Two equal results by chance have odds of 1 in 2^128, so a match means a generator that repeats
  // itself.
  EXPECT_NE(a, b);
}

}  // namespace
