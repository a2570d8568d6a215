// SHA-256, HMAC-SHA-256 and PBKDF2 against published test vectors (FIPS 180-4 examples,
// RFC 4231, RFC 7914), and the hex helpers.
#include "password_hash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Hex text of up to 64 bytes, the most that the local buffer holds with its NUL.
std::string hex(const uint8_t* bytes, size_t length) {
  char text[2 * 64 + 1];
  bytesToHex(bytes, length, text);
  return text;
}

struct HashCase {
  std::string input;
  const char* digest;
};

// The lengths probe the padding, which needs at least 9 bytes (0x80 and a 64-bit length). 55 bytes
// is the longest input that still fits one 64-byte block, the 56-byte text needs a second one, and
// 64 bytes fill a block so that the padding gets its own.
TEST(Sha256Test, KnownDigests) {
  const HashCase cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
      {std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const HashCase& c : cases) {
    uint8_t digest[sha256DigestSize];
    sha256Of(c.input.data(), c.input.size(), digest);
    EXPECT_EQ(hex(digest, sizeof digest), c.digest) << c.input.size() << " bytes";
  }
}

TEST(Sha256Test, PiecewiseEqualsWhole) {
  std::string text(200, 'x');
  // Neighbouring bytes differ, so a piece that is lost or put in the wrong place changes the
  // digest.
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
  uint8_t whole[sha256DigestSize];
  sha256Of(text.data(), text.size(), whole);
  Sha256 hash;
  sha256Begin(hash);
  size_t at = 0;
  // 1 and 63 together fill a block, 64 is a whole block on an empty buffer, and 72 is a block with
  // 8 bytes left over; the sum is 200.
  for (size_t piece : {1u, 63u, 64u, 72u}) {
    sha256Add(hash, text.data() + at, piece);
    at += piece;
  }
  ASSERT_EQ(at, text.size());
  uint8_t pieces[sha256DigestSize];
  sha256Finish(hash, pieces);
  EXPECT_EQ(hex(pieces, sizeof pieces), hex(whole, sizeof whole));
}

TEST(HmacSha256Test, Rfc4231) {
  uint8_t mac[sha256DigestSize];
  std::string data = "what do ya want for nothing?";
  hmacSha256("Jefe", 4, data.data(), data.size(), mac);
  EXPECT_EQ(hex(mac, sizeof mac), "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  // 131 bytes is longer than the 64-byte block, so this takes the branch of hmacSha256 that hashes
  // the key first; the 4-byte key above is zero-filled instead.
  std::string longKey(131, '\xaa');
  data = "Test Using Larger Than Block-Size Key - Hash Key First";
  hmacSha256(longKey.data(), longKey.size(), data.data(), data.size(), mac);
  EXPECT_EQ(hex(mac, sizeof mac), "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
}

TEST(Pbkdf2Sha256Test, Rfc7914AndUsersFileParameters) {
  uint8_t key[sha256DigestSize];
  // One iteration checks U1 alone, without the loop that folds in later rounds.
  pbkdf2Sha256("passwd", 6, "salt", 4, 1, key);
  EXPECT_EQ(hex(key, sizeof key), "55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc");
  pbkdf2Sha256("Password", 8, "NaCl", 4, 80000, key);
  EXPECT_EQ(hex(key, sizeof key), "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56");
  // The salt is 16 characters used as raw bytes, not decoded as hex. A change to passwordSaltSize
  // or passwordHashIterations makes this expectation fail.
  pbkdf2Sha256("pw", 2, "0123456789abcdef", passwordSaltSize, passwordHashIterations, key);
  EXPECT_EQ(hex(key, sizeof key), "37fcbd0ec91e7915f6a8b329776e21c9350d88cdc85f0028532270668d8bbb00");
}

TEST(HexTest, RoundTripAndRefusals) {
  const uint8_t bytes[] = {0x00, 0x7f, 0x80, 0xff};
  EXPECT_EQ(hex(bytes, sizeof bytes), "007f80ff");
  uint8_t back[4];
  // Upper and lower case are mixed on purpose, as hexToBytes takes both while bytesToHex writes
  // only lower case.
  EXPECT_TRUE(hexToBytes("007F80ff", 8, back, sizeof back));
  EXPECT_EQ(0, memcmp(back, bytes, sizeof bytes));
  struct Bad {
    // The first two and the empty text fail on length; "007f80fg" and "007f 0ff" have the right 8
    // characters and fail on a digit.
    const char* text;
  } bad[] = {{"007f80f"}, {"007f80fff0"}, {"007f80fg"}, {"007f 0ff"}, {""}};
  for (const Bad& b : bad) EXPECT_FALSE(hexToBytes(b.text, strlen(b.text), back, sizeof back)) << b.text;
}

}  // namespace
