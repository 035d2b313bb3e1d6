#include "platform/crypto/Crypto.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace vornel::crypto {
namespace {

Bytes FromHex(std::string_view hex) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(
            static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return out;
}

std::string ToHex(std::span<const std::uint8_t> bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : bytes) {
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 0x0f]);
    }
    return out;
}

Bytes FromText(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

TEST(CryptoTest, Md5KnownDigests) {
    EXPECT_EQ(Md5Hex(std::string_view{}), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Md5Hex("The quick brown fox jumps over the lazy dog"),
              "9e107d9d372bb6826bd81d3542a419d6");
    // Bytes are hashed as they are, NUL and high bytes included.
    EXPECT_EQ(Md5Hex(std::string_view("\0", 1)), "93b885adfe0da089cdf634904fd59f71");
}

TEST(CryptoTest, Pbkdf2MatchesRfc6070) {
    struct Case {
        std::string_view passphrase;
        std::string_view salt;
        int iterations;
        std::string_view expected;
    };
    using namespace std::string_view_literals;
    const Case cases[] = {
        {"password", "salt", 1, "0c60c80f961f0e71f3a9b524af6012062fe037a6"},
        {"password", "salt", 2, "ea6c014dc72d6f8ccd1ed92ace1d41f0d8de8957"},
        {"password", "salt", 4096, "4b007901b765489abead49d926f721d065a429c1"},
        // Output longer than one SHA-1 block.
        {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
         "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
        // Embedded NULs must not cut the inputs short.
        {"pass\0word"sv, "sa\0lt"sv, 4096, "56fa6aa75548099dcc37d7f03425e0c3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.passphrase) + " / " + std::to_string(c.iterations));
        const Bytes salt = FromText(c.salt);
        EXPECT_EQ(ToHex(Pbkdf2HmacSha1(c.passphrase, salt, c.iterations, c.expected.size() / 2)),
                  c.expected);
    }
}

TEST(CryptoTest, Pbkdf2EdgeArguments) {
    EXPECT_TRUE(Pbkdf2HmacSha1("password", FromText("salt"), 1, 0).empty());
    // Empty passphrase and salt are legal inputs, not null pointers to trip over.
    EXPECT_EQ(Pbkdf2HmacSha1(std::string_view{}, {}, 1, 20).size(), 20u);
    EXPECT_THROW(Pbkdf2HmacSha1("password", FromText("salt"), 0, 20), std::invalid_argument);
    EXPECT_THROW(Pbkdf2HmacSha1("password", FromText("salt"), -1, 20), std::invalid_argument);
}

const Bytes kNistKey = FromHex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
const Bytes kNistIv = FromHex("000102030405060708090a0b0c0d0e0f");

TEST(CryptoTest, AesMatchesNistCbcVectorAndPads) {
    // SP 800-38A F.2.5, CBC-AES256.Encrypt: four blocks.
    const Bytes plain = FromHex(
        "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
        "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
    const std::string expected =
        "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
        "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b";
    const Bytes cipher = Aes256CbcEncrypt(plain, kNistKey, kNistIv);
    // A whole block of padding follows a block-aligned plaintext.
    ASSERT_EQ(cipher.size(), plain.size() + 16);
    EXPECT_EQ(ToHex(std::span(cipher).first(plain.size())), expected);
    EXPECT_EQ(Aes256CbcDecrypt(cipher, kNistKey, kNistIv), plain);
}

TEST(CryptoTest, AesRoundTripsAroundBlockBoundaries) {
    for (std::size_t size : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 1000u}) {
        SCOPED_TRACE(size);
        Bytes plain(size);
        for (std::size_t i = 0; i < size; ++i) plain[i] = static_cast<std::uint8_t>(i * 7 + 3);
        const Bytes cipher = Aes256CbcEncrypt(plain, kNistKey, kNistIv);
        EXPECT_EQ(cipher.size(), (size / 16 + 1) * 16);
        EXPECT_EQ(Aes256CbcDecrypt(cipher, kNistKey, kNistIv), plain);
    }
}

TEST(CryptoTest, AesRejectsBadSizes) {
    const Bytes block(16, 0x41);
    for (std::size_t keySize : {0u, 16u, 31u, 33u}) {
        const Bytes key(keySize, 1);
        EXPECT_THROW(Aes256CbcEncrypt(block, key, kNistIv), std::invalid_argument) << keySize;
        EXPECT_THROW(Aes256CbcDecrypt(block, key, kNistIv), std::invalid_argument) << keySize;
    }
    for (std::size_t ivSize : {0u, 15u, 17u}) {
        const Bytes iv(ivSize, 1);
        EXPECT_THROW(Aes256CbcEncrypt(block, kNistKey, iv), std::invalid_argument) << ivSize;
        EXPECT_THROW(Aes256CbcDecrypt(block, kNistKey, iv), std::invalid_argument) << ivSize;
    }
    // Ciphertexts that are not whole blocks are refused, not read past.
    for (std::size_t size : {0u, 1u, 15u, 17u, 33u}) {
        EXPECT_EQ(Aes256CbcDecrypt(Bytes(size, 0x5a), kNistKey, kNistIv), std::nullopt) << size;
    }
}

TEST(CryptoTest, WrongKeyOrDamageNeverYieldsThePlaintext) {
    const Bytes plain = FromText("{\"credits\":1000,\"level\":7}");
    const Bytes cipher = Aes256CbcEncrypt(plain, kNistKey, kNistIv);

    // Most wrong keys fail at the padding; about 1 in 256 get through with
    // garbage, which must come back as bytes of a sane length, never a crash.
    int unpadded = 0;
    for (int i = 0; i < 1024; ++i) {
        Bytes key = kNistKey;
        key[i % 32] ^= static_cast<std::uint8_t>(1 + i / 32);
        const auto result = Aes256CbcDecrypt(cipher, key, kNistIv);
        if (!result) continue;
        ++unpadded;
        EXPECT_LT(result->size(), cipher.size());
        EXPECT_NE(*result, plain);
    }
    EXPECT_LT(unpadded, 40);

    // Flipping a bit in the last block scrambles it, so the padding check sees garbage.
    int lastBlockPassed = 0;
    for (int bit = 0; bit < 128; ++bit) {
        Bytes damaged = cipher;
        damaged[damaged.size() - 16 + bit / 8] ^= static_cast<std::uint8_t>(1 << (bit % 8));
        const auto result = Aes256CbcDecrypt(damaged, kNistKey, kNistIv);
        if (result) {
            ++lastBlockPassed;
            EXPECT_NE(*result, plain);
        }
    }
    EXPECT_LT(lastBlockPassed, 10);
}

TEST(CryptoTest, Base64EncodesRfc4648Vectors) {
    const std::pair<std::string_view, std::string_view> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(Base64Encode(FromText(plain)), encoded);
        EXPECT_EQ(Base64Decode(encoded), FromText(plain)) << encoded;
    }
    EXPECT_EQ(Base64Encode(Bytes{0xfb, 0xff}), "+/8=");
}

TEST(CryptoTest, Base64DecodeIsStrict) {
    struct Case {
        std::string_view text;
        std::optional<Bytes> expected;
    };
    using namespace std::string_view_literals;
    const Case cases[] = {
        {"", Bytes{}},
        {"YQ==", FromText("a")},
        {"YWI=", FromText("ab")},
        {"YWJj", FromText("abc")},
        {"+/8=", Bytes{0xfb, 0xff}},
        {"YQ=", std::nullopt},         // length not a multiple of 4
        {"YQ", std::nullopt},          // padding missing
        {"Y Q==", std::nullopt},       // inner whitespace
        {" YQ=", std::nullopt},        // outer whitespace, length looks right
        {"YQ==\n", std::nullopt},      // trailing newline
        {"YWJj\nYWJj", std::nullopt},  // line break
        {"====", std::nullopt},        // padding only
        {"Y===", std::nullopt},        // too much padding
        {"YQ=a", std::nullopt},        // data after padding
        {"YQ==YWJj", std::nullopt},    // padding in the middle
        {"YR==", std::nullopt},        // non-zero bits under the padding
        {"YWJ=", std::nullopt},        // likewise with one '='
        {"-_8=", std::nullopt},        // URL-safe alphabet
        {"YW\0j"sv, std::nullopt},     // NUL
        {"YW\xffj", std::nullopt},     // high byte that is no digit
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Base64Decode(c.text), c.expected) << '"' << c.text << '"';
    }
}

TEST(CryptoTest, Base64RoundTripsEveryByteAtEveryTailLength) {
    Bytes all(256);
    for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(255 - i);
    for (std::size_t size = 250; size <= 256; ++size) {
        const auto bytes = std::span(all).first(size);
        const std::string text = Base64Encode(bytes);
        EXPECT_EQ(text.size(), (size + 2) / 3 * 4);
        const auto decoded = Base64Decode(text);
        ASSERT_TRUE(decoded) << size;
        EXPECT_TRUE(std::ranges::equal(*decoded, bytes)) << size;
    }
}

TEST(CryptoTest, RandomBytesAndCleanse) {
    EXPECT_TRUE(RandomBytes(0).empty());
    EXPECT_EQ(RandomBytes(1000).size(), 1000u);
    EXPECT_NE(RandomBytes(32), RandomBytes(32));

    Bytes key(32, 0xa5);
    Cleanse(key);
    EXPECT_EQ(std::count(key.begin(), key.end(), 0xa5), 0);
    Cleanse({});
}

TEST(CryptoTest, Utf8Validation) {
    struct Case {
        std::string_view bytes;
        bool valid;
    };
    using namespace std::string_view_literals;
    const Case cases[] = {
        {"", true},
        {"plain ascii", true},
        {"\0"sv, true},
        {"\xc3\xa9", true},          // U+00E9
        {"\xe2\x82\xac", true},      // U+20AC
        {"\xed\x9f\xbf", true},      // U+D7FF, just below the surrogates
        {"\xee\x80\x80", true},      // U+E000, just above them
        {"\xef\xbf\xbf", true},      // U+FFFF
        {"\xf0\x9f\x8e\xb0", true},  // U+1F3B0
        {"\xf4\x8f\xbf\xbf", true},  // U+10FFFF
        {"\x80", false},             // lone continuation byte
        {"\xbf\x80", false},
        {"\xc0\x80", false},          // overlong NUL
        {"\xc1\xbf", false},          // overlong U+007F
        {"\xe0\x80\xaf", false},      // overlong '/'
        {"\xe0\x9f\xbf", false},      // overlong U+07FF
        {"\xf0\x8f\xbf\xbf", false},  // overlong U+FFFF
        {"\xed\xa0\x80", false},      // U+D800
        {"\xed\xbf\xbf", false},      // U+DFFF
        {"\xf4\x90\x80\x80", false},  // U+110000
        {"\xf5\x80\x80\x80", false},
        {"\xfe", false},
        {"\xff", false},
        {"\xc3", false},  // truncated at the end
        {"a\xe2\x82", false},
        {"\xf0\x9f\x8e", false},
        {"\xc3\x41", false},  // continuation missing
        {"\xe2\x28\xa1", false},
        {"\xf0\x9f\x8e\x41", false},
        {"ok\xc3\xa9ok\xed\xa0\x80", false},  // the fault after valid text
    };
    for (const Case& c : cases) {
        const Bytes bytes = FromText(c.bytes);
        EXPECT_EQ(IsValidUtf8(bytes), c.valid) << ToHex(bytes);
    }
}

}  // namespace
}  // namespace vornel::crypto
