#include "foundation/ZQfnCryptUtils2.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/ZQClock.h"
#include "platform/ZQText.h"

using namespace zq::literals;

namespace {

// Expects DecryptStrPsw to refuse the text with exactly "Invalid data".
void ExpectInvalidData(const std::string& value, const std::string& password) {
  try {
    zq::DecryptStrPsw(value, password);
    ADD_FAILURE() << "decrypted: " << value;
  } catch (const zq::EInvalidData& e) {
    EXPECT_STREQ(e.what(), "Invalid data");
  }
}

std::size_t Base64Len(std::size_t bytes) { return (bytes + 2) / 3 * 4; }

TEST(ZQfnCryptUtils2, EncryptedTextHasTheLayoutAndReadsBack) {
  const std::string texts[] = {"",
                               "a",
                               "ab",
                               std::string("Fran\xE7ois"),
                               std::string("zero\0byte", 9),
                               std::string(16, 'x'),
                               std::string(17, 'y'),
                               std::string(1000, '\xFF')};
  const std::string passwords[] = {"Secret", "", std::string("Mot de passe \xE9")};
  for (const auto& text : texts) {
    for (const auto& psw : passwords) {
      SCOPED_TRACE(text.size());
      SCOPED_TRACE(psw);
      std::string enc = zq::EncryptStrPsw(text, psw);
      // Base64 of salt (16) + cipher (as long as the text) + tag (16).
      EXPECT_EQ(enc.size(), Base64Len(32 + text.size()));
      std::string raw;
      ASSERT_TRUE(zq::Base64Decode(enc, raw));
      EXPECT_EQ(raw.size(), 32 + text.size());
      EXPECT_EQ(zq::DecryptStrPsw(enc, psw), text);
    }
  }
  EXPECT_EQ(zq::EncryptStrPsw("", "Secret").size(), 44u);
}

TEST(ZQfnCryptUtils2, TwoEncryptionsOfOneTextDiffer) {
  std::string a = zq::EncryptStrPsw("same text", "pw");
  std::string b = zq::EncryptStrPsw("same text", "pw");
  EXPECT_NE(a, b);
  EXPECT_NE(a.substr(0, 20), b.substr(0, 20));  // different salts
  EXPECT_EQ(zq::DecryptStrPsw(a, "pw"), "same text");
  EXPECT_EQ(zq::DecryptStrPsw(b, "pw"), "same text");
}

TEST(ZQfnCryptUtils2, ATextFromAnotherImplementationOfTheSchemeReadsBack) {
  // Made outside this library from salt 00 01 .. 0F, password "Secret" and the plaintext
  // "Jean-François": PBKDF2-HMAC-SHA256 with kPswKdfIterations rounds gives 44 bytes (key, then
  // nonce), AES-256-GCM enciphers. Texts stored in files must keep reading back.
  ASSERT_EQ(zq::kPswKdfIterations, 8000u);
  EXPECT_EQ(zq::DecryptStrPsw("AAECAwQFBgcICQoLDA0OD4ZxyzoZWyKXGegAQZzv91sHNHlaPzXwoQ1R9pcf", "Secret"),
            std::string("Jean-François"_cp));
}

TEST(ZQfnCryptUtils2, DamagedTextOrWrongPasswordGivesInvalidData) {
  const std::string enc = zq::EncryptStrPsw("Confidential", "right");
  struct Case {
    const char* what;
    std::string value;
    std::string password;
  } cases[] = {
      {"wrong password", enc, "wrong"},
      {"password differs in case", enc, "Right"},
      {"empty password", enc, ""},
      {"empty text", "", "right"},
      {"too short for salt and tag", zq::Base64Encode(std::string(31, 'A')), "right"},
      {"one character dropped", enc.substr(1), "right"},
      {"last group cut", enc.substr(0, enc.size() - 4), "right"},
      {"text appended", enc + "AAAA", "right"},
      {"not Base64", std::string(enc).replace(10, 1, "*"), "right"},
      {"line break inside", enc.substr(0, 20) + "\r\n" + enc.substr(20), "right"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectInvalidData(c.value, c.password);
  }
}

TEST(ZQfnCryptUtils2, EveryChangedCharacterGivesInvalidData) {
  for (const std::string text : {"", "x", "A longer confidential text"}) {
    const std::string enc = zq::EncryptStrPsw(text, "pw");
    for (std::size_t i = 0; i < enc.size(); ++i) {
      SCOPED_TRACE(text + " @" + std::to_string(i));
      std::string bad = enc;
      bad[i] = bad[i] == 'B' ? 'C' : 'B';  // includes the characters next to the padding
      ExpectInvalidData(bad, "pw");
    }
  }
}

// The texts of one file share one key derivation: the password check's. Each keeps the layout of
// a single text and its own salt; the check itself is a text of the single-text scheme.
TEST(ZQfnCryptUtils2, FileKeyTextsKeepTheLayoutAndNeedTheCheck) {
  const zq::TPswFileKey key("file password");
  EXPECT_EQ(key.CheckText().size(), 44u);
  EXPECT_EQ(zq::DecryptStrPsw(key.CheckText(), "file password"), "");
  ExpectInvalidData(key.CheckText(), "other password");

  // Another reader opens the file key from the check alone, as a later load does.
  const zq::TPswFileKey reopened(key.CheckText(), "file password");
  for (const std::string& text : {std::string(), std::string("a"), std::string("zero\0byte", 9),
                                 std::string(200, '\xE9')}) {
    SCOPED_TRACE(text.size());
    const std::string enc = key.Encrypt(text);
    std::string raw;
    ASSERT_TRUE(zq::Base64Decode(enc, raw));
    EXPECT_EQ(raw.size(), 32 + text.size());
    EXPECT_NE(key.Encrypt(text), enc);  // a fresh salt each time
    EXPECT_EQ(reopened.Decrypt(enc), text);
    // The text is bound to the file key: neither the password alone nor another file's key
    // under the same password opens it.
    ExpectInvalidData(enc, "file password");
    EXPECT_THROW(zq::TPswFileKey("file password").Decrypt(enc), zq::EInvalidData);
    for (std::size_t i = 0; i < enc.size(); i += 7) {
      std::string bad = enc;
      bad[i] = bad[i] == 'B' ? 'C' : 'B';
      EXPECT_THROW(reopened.Decrypt(bad), zq::EInvalidData) << i;
    }
  }
  // Texts made one derivation each under the same password (files written before) still read.
  EXPECT_EQ(reopened.Decrypt(zq::EncryptStrPsw("older text", "file password")), "older text");
  EXPECT_THROW(reopened.Decrypt(zq::EncryptStrPsw("older text", "else")), zq::EInvalidData);
  EXPECT_THROW(zq::TPswFileKey(key.CheckText(), "File password"), zq::EInvalidData);
  EXPECT_THROW(zq::TPswFileKey("not base64!", "file password"), zq::EInvalidData);
}

// The stored form, spelled out with the primitives: the file key is the 64-byte PBKDF2 output
// over the password and the check's salt with the full iteration count (the first 44 bytes being
// the check's own key and nonce); a text's key and nonce are HKDF-SHA256 of it, no salt, with the
// text's salt after the context text.
TEST(ZQfnCryptUtils2, FileKeySchemeIsOneFullDerivationThenHkdf) {
  const zq::TPswFileKey key("pw");
  const std::string enc = key.Encrypt("Model name");
  std::string check, text;
  ASSERT_TRUE(zq::Base64Decode(key.CheckText(), check));
  ASSERT_TRUE(zq::Base64Decode(enc, text));
  const std::string fileKey = zq::Pbkdf2HmacSha256("pw", check.substr(0, 16), zq::kPswKdfIterations, 64);
  EXPECT_EQ(fileKey.substr(0, 44), zq::Pbkdf2HmacSha256("pw", check.substr(0, 16), zq::kPswKdfIterations, 44));
  const std::string kn = zq::HkdfSha256(fileKey, "", std::string(zq::kPswFileTextInfo) + text.substr(0, 16), 44);
  std::string plain;
  ASSERT_TRUE(zq::Aes256GcmDecrypt(kn.substr(0, 32), kn.substr(32), text.substr(16, text.size() - 32),
                                   text.substr(text.size() - 16), plain));
  EXPECT_EQ(plain, "Model name");
}

// Inside a scope, the two text calls of the file key's password take part in the file's scheme;
// other passwords keep the single-text scheme, and the scope ends with its object.
TEST(ZQfnCryptUtils2, FileKeyScopeRoutesTheTextCallsOfItsPassword) {
  const zq::TPswFileKey key("pw");
  std::string inScope, otherPassword;
  {
    zq::TPswFileKeyScope scope(key);
    inScope = zq::EncryptStrPsw("name", "pw");
    otherPassword = zq::EncryptStrPsw("name", "other");
    EXPECT_EQ(zq::DecryptStrPsw(inScope, "pw"), "name");
    EXPECT_EQ(zq::DecryptStrPsw(zq::EncryptStrPsw("x", "other"), "other"), "x");
    {
      const zq::TPswFileKey inner("pw");
      zq::TPswFileKeyScope nested(inner);
      EXPECT_THROW(zq::DecryptStrPsw(inScope, "pw"), zq::EInvalidData);
    }
    EXPECT_EQ(zq::DecryptStrPsw(inScope, "pw"), "name");
  }
  EXPECT_EQ(key.Decrypt(inScope), "name");
  ExpectInvalidData(inScope, "pw");
  EXPECT_EQ(zq::DecryptStrPsw(otherPassword, "other"), "name");
}

TEST(ZQfnCryptUtils2, Sha256HexIsUpperCaseDigestOfTheBytes) {
  const std::pair<std::string, const char*> cases[] = {
      {"", "E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855"},
      {"abc", "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD"},
      {std::string("Québec"_cp), "0F3AA17149DB4954DB4952BA26D5C6393A377F3E59C3037F98233C4F610A239B"},
  };
  for (const auto& [data, hex] : cases) {
    SCOPED_TRACE(data);
    EXPECT_EQ(zq::SHA256Hex(data), hex);
  }
  EXPECT_EQ(zq::MD5HexStr(""), "D41D8CD98F00B204E9800998ECF8427E");
}

TEST(ZQfnCryptUtils2, MakeRandomSaltLengthAndRangeFollowTheText) {
  zq::RandSeed(12345);
  EXPECT_EQ(zq::MakeRandomSalt(""), std::string(10, '\0'));
  struct Case {
    std::size_t textLen;
    int range;  // min(20 * length, 255)
  } cases[] = {{1, 20}, {5, 100}, {12, 240}, {13, 255}, {300, 255}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.textLen);
    const std::string text(c.textLen, 't');
    std::set<std::size_t> lengths;
    int maxCode = 0;
    for (int k = 0; k < 400; ++k) {
      std::string s = zq::MakeRandomSalt(text);
      ASSERT_GE(s.size(), 10u);
      ASSERT_LE(s.size(), std::size_t(10 + c.range - 1));
      lengths.insert(s.size());
      for (unsigned char ch : s) {
        ASSERT_LT(int(ch), c.range);
        maxCode = std::max(maxCode, int(ch));
      }
    }
    EXPECT_GT(lengths.size(), 5u);  // the length is drawn, not fixed
    EXPECT_GE(maxCode, c.range / 2);
  }
}

TEST(ZQfnCryptUtils2, SubtractKeyBytesRepeatsTheMask) {
  struct Case {
    std::string data, mask, expected;
  } cases[] = {
      {"\x10\x20\x30\x40", "\x01\x02", "\x0F\x1E\x2F\x3E"},
      {std::string("\x00\x05", 2), "\x01\x06", "\xFF\xFF"},  // modulo 256
      {"ab", "\x01\x01\x01\x01\x01", "`a"},                  // mask longer than data
      {"", "k", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    EXPECT_EQ(zq::SubtractKeyBytes(c.data, c.mask), c.expected);
  }
  EXPECT_THROW(zq::SubtractKeyBytes("data", ""), zq::ERangeError);
}

TEST(ZQfnCryptUtils2, MakeConfidentialKeyIsStableAndDependsOnEveryInput) {
  const std::string prefix = "Pre-fix12", suffix = "Suf_fix34", mask = "abcdefghijklmnopqrstuvwxyz";
  const std::string key = zq::MakeConfidentialKey(prefix, suffix, "pw", "", mask);
  // Computed outside this library: SHA-256 hex of (Prefix + Password + Extra + Suffix) minus the
  // mask, the insertion characters at positions 3, 6, ..., 24.
  EXPECT_EQ(key, "76Q09-287E3kAA~ECRD32FBx35A12DD28E9E83D369D4CD369C0C299C1271E90D40870FA6");
  ASSERT_EQ(key.size(), 72u);
  std::string stripped = key;
  for (int i = 8; i >= 1; --i) {
    EXPECT_EQ(key[std::size_t(3 * i - 1)], zq::kConfidentialKeyInsertChars[std::size_t(i - 1)]);
  }
  for (int i = 8; i >= 1; --i) stripped.erase(std::size_t(3 * i - 1), 1);
  EXPECT_EQ(stripped, zq::SHA256Hex(zq::SubtractKeyBytes(prefix + "pw" + suffix, mask)));

  EXPECT_EQ(zq::MakeConfidentialKey(prefix, suffix, "pw", "", mask), key);
  const std::string variants[] = {
      zq::MakeConfidentialKey("Pre-fix13", suffix, "pw", "", mask),
      zq::MakeConfidentialKey(prefix, "Suf_fix35", "pw", "", mask),
      zq::MakeConfidentialKey(prefix, suffix, "pW", "", mask),
      zq::MakeConfidentialKey(prefix, suffix, "pw", "e", mask),
      zq::MakeConfidentialKey(prefix, suffix, "pw", "", "Abcdefghijklmnopqrstuvwxyz"),
  };
  for (const auto& v : variants) {
    EXPECT_EQ(v.size(), 72u);
    EXPECT_NE(v, key);
  }
}

TEST(ZQfnCryptUtils2, ConfidentialKeyOpensWhatItEncrypted) {
  const std::string mask = "abcdefghijklmnopqrstuvwxyz";
  const std::string key = zq::MakeConfidentialKey("Pre-fix12", "Suf_fix34", "user pw", "", mask);
  const std::string enc = zq::EncryptStrPsw("Plan notes", key);
  EXPECT_EQ(zq::DecryptStrPsw(enc, zq::MakeConfidentialKey("Pre-fix12", "Suf_fix34", "user pw", "", mask)),
            "Plan notes");
  ExpectInvalidData(enc, zq::MakeConfidentialKey("Pre-fix12", "Suf_fix34", "user pv", "", mask));
}

}  // namespace
