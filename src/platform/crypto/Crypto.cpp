/*
 * Wraps OpenSSL for MD5, PBKDF2, AES-256-CBC and random bytes, and does Base64 and UTF-8 checking
 * by hand. The functions share no mutable state: each encryption or decryption checks its key and
 * IV, makes its own context, feeds the data through CipherUpdate() and lets a final call deal with
 * the padding. Wrong key, IV or iteration arguments throw, while text or ciphertext that does not
 * decode comes back as nullopt, and bad UTF-8 as false.
 */
#include "platform/crypto/Crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <climits>
#include <memory>
#include <stdexcept>

namespace vornel::crypto {
namespace {

constexpr std::size_t kAesKeySize = 32;
constexpr std::size_t kAesBlockSize = 16;
// OpenSSL takes int lengths; longer inputs go through in slices of this size.
constexpr std::size_t kMaxSlice = std::size_t{1} << 30;

// Lets unique_ptr free the context on every way out, the throwing ones included.
struct CipherCtxDeleter {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxDeleter>;

CipherCtx NewCipherCtx() {
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx) throw std::runtime_error("EVP_CIPHER_CTX_new failed");
    return ctx;
}

// OpenSSL takes the key and IV as bare pointers and reads 32 and 16 bytes whatever the spans hold,
// so this must run before either init call.
void CheckKeyAndIv(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv) {
    if (key.size() != kAesKeySize) {
        throw std::invalid_argument("AES-256 key must be 32 bytes, got " +
                                    std::to_string(key.size()));
    }
    if (iv.size() != kAesBlockSize) {
        throw std::invalid_argument("AES-CBC IV must be 16 bytes, got " +
                                    std::to_string(iv.size()));
    }
}

// Runs `input` through an initialised cipher context into `out`, starting at
// `out[0]`; returns the number of bytes written, or nullopt when OpenSSL fails.
// `out` must hold input.size() + one block.
std::optional<std::size_t> CipherUpdate(EVP_CIPHER_CTX* ctx, std::span<const std::uint8_t> input,
                                        std::uint8_t* out, bool encrypt) {
    std::size_t written = 0;
    for (std::size_t offset = 0; offset < input.size(); offset += kMaxSlice) {
        const int slice = static_cast<int>(std::min(kMaxSlice, input.size() - offset));
        int outLen = 0;
        const int ok =
            encrypt ? EVP_EncryptUpdate(ctx, out + written, &outLen, input.data() + offset, slice)
                    : EVP_DecryptUpdate(ctx, out + written, &outLen, input.data() + offset, slice);
        if (ok != 1) return std::nullopt;
        // The count out can differ from the count in, because the context holds back an unfinished
        // block: encrypting 20 bytes writes 16 here and leaves 4 for the final call. Hence the
        // next slice goes at `written`, not at `offset`.
        written += static_cast<std::size_t>(outLen);
    }
    return written;
}

constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of a Base64 digit, or -1 for anything else (including '=').
constexpr std::array<std::int8_t, 256> MakeBase64Values() {
    std::array<std::int8_t, 256> values{};
    // Zero is the value of the digit "A", so the zeroed entries must become -1 before the 64
    // digits are filled in.
    values.fill(-1);
    for (int i = 0; i < 64; ++i) {
        values[static_cast<unsigned char>(kBase64Alphabet[i])] = static_cast<std::int8_t>(i);
    }
    return values;
}
constexpr std::array<std::int8_t, 256> kBase64Values = MakeBase64Values();

}  // namespace

std::string Md5Hex(std::string_view text) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    std::size_t digestLen = 0;
    if (EVP_Q_digest(nullptr, "MD5", nullptr, text.data(), text.size(), digest.data(),
                     &digestLen) != 1) {
        throw std::runtime_error("MD5 digest failed");
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(digestLen * 2);
    for (std::size_t i = 0; i < digestLen; ++i) {
        // High half first, in lower case: the byte 0xa5 becomes "a5", and the 16-byte digest 32
        // characters.
        hex.push_back(kHex[digest[i] >> 4]);
        hex.push_back(kHex[digest[i] & 0x0f]);
    }
    return hex;
}

Bytes Pbkdf2HmacSha1(std::string_view passphrase, std::span<const std::uint8_t> salt,
                     int iterations, std::size_t length) {
    if (iterations < 1) throw std::invalid_argument("PBKDF2 needs at least one iteration");
    // The lengths are cast to int below; a larger one would change its value there.
    if (passphrase.size() > INT_MAX || salt.size() > INT_MAX || length > INT_MAX) {
        throw std::invalid_argument("PBKDF2 input or output too long");
    }
    // Comes after the argument checks, so a bad iteration count throws even when no output is
    // wanted.
    if (length == 0) return {};
    // Empty views may carry a null pointer; OpenSSL wants a real one.
    static constexpr std::uint8_t kNothing = 0;
    const char* pass = passphrase.empty() ? "" : passphrase.data();
    const std::uint8_t* saltData = salt.empty() ? &kNothing : salt.data();

    Bytes out(length);
    if (PKCS5_PBKDF2_HMAC(pass, static_cast<int>(passphrase.size()), saltData,
                          static_cast<int>(salt.size()), iterations, EVP_sha1(),
                          static_cast<int>(length), out.data()) != 1) {
        // A failed derivation may have left part of a key in the buffer, so it is wiped before the
        // throw.
        Cleanse(out);
        throw std::runtime_error("PBKDF2-HMAC-SHA1 failed");
    }
    return out;
}

Bytes Aes256CbcEncrypt(std::span<const std::uint8_t> plain, std::span<const std::uint8_t> key,
                       std::span<const std::uint8_t> iv) {
    CheckKeyAndIv(key, iv);
    CipherCtx ctx = NewCipherCtx();
    if (EVP_EncryptInit_ex2(ctx.get(), EVP_aes_256_cbc(), key.data(), iv.data(), nullptr) != 1) {
        throw std::runtime_error("AES-256-CBC encrypt init failed");
    }
    // PKCS#7 always adds between 1 and 16 bytes.
    Bytes out(plain.size() + kAesBlockSize);
    const auto written = CipherUpdate(ctx.get(), plain, out.data(), true);
    int finalLen = 0;
    // The test of `written` must come first, as the final call dereferences it. That call writes
    // the padded last block.
    if (!written || EVP_EncryptFinal_ex(ctx.get(), out.data() + *written, &finalLen) != 1) {
        throw std::runtime_error("AES-256-CBC encrypt failed");
    }
    // Trims to the next multiple of 16 above the input: 20 bytes give 32, 16 also give 32, and an
    // empty input gives 16.
    out.resize(*written + static_cast<std::size_t>(finalLen));
    return out;
}

std::optional<Bytes> Aes256CbcDecrypt(std::span<const std::uint8_t> cipher,
                                      std::span<const std::uint8_t> key,
                                      std::span<const std::uint8_t> iv) {
    CheckKeyAndIv(key, iv);
    // Padding makes even an empty plaintext one full block, so an empty or uneven ciphertext
    // cannot be valid.
    if (cipher.empty() || cipher.size() % kAesBlockSize != 0) return std::nullopt;
    CipherCtx ctx = NewCipherCtx();
    if (EVP_DecryptInit_ex2(ctx.get(), EVP_aes_256_cbc(), key.data(), iv.data(), nullptr) != 1) {
        throw std::runtime_error("AES-256-CBC decrypt init failed");
    }
    Bytes out(cipher.size() + kAesBlockSize);
    const auto written = CipherUpdate(ctx.get(), cipher, out.data(), false);
    int finalLen = 0;
    if (!written || EVP_DecryptFinal_ex(ctx.get(), out.data() + *written, &finalLen) != 1) {
        // Bad padding: whatever came out is garbage, but it may still be a
        // plaintext under a nearly right key, so do not leave it lying around.
        Cleanse(out);
        return std::nullopt;
    }
    // Drops the padding and the spare block: 32 bytes that hold a 20-byte plaintext give 16 from
    // the update and 4 from the final call.
    out.resize(*written + static_cast<std::size_t>(finalLen));
    return out;
}

std::string Base64Encode(std::span<const std::uint8_t> bytes) {
    std::string text;
    // Rounds up to whole groups of three: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t group =
            (std::uint32_t{bytes[i]} << 16) | (std::uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        text.push_back(kBase64Alphabet[(group >> 18) & 0x3f]);
        text.push_back(kBase64Alphabet[(group >> 12) & 0x3f]);
        text.push_back(kBase64Alphabet[(group >> 6) & 0x3f]);
        text.push_back(kBase64Alphabet[group & 0x3f]);
    }
    const std::size_t rest = bytes.size() - i;
    // One byte left over gives two digits and "==", two give three digits and "=". The byte 0x4d
    // alone becomes "TQ==".
    if (rest > 0) {
        std::uint32_t group = std::uint32_t{bytes[i]} << 16;
        if (rest == 2) group |= std::uint32_t{bytes[i + 1]} << 8;
        text.push_back(kBase64Alphabet[(group >> 18) & 0x3f]);
        text.push_back(kBase64Alphabet[(group >> 12) & 0x3f]);
        text.push_back(rest == 2 ? kBase64Alphabet[(group >> 6) & 0x3f] : '=');
        text.push_back('=');
    }
    return text;
}

std::optional<Bytes> Base64Decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') {
        // The text has at least four characters here, so the one before the last exists.
        padding = text[text.size() - 2] == '=' ? 2 : 1;
    }

    Bytes out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        // Digits in this quad; the padding may only stand at the end of the last one.
        const std::size_t digits = last ? 4 - padding : 4;
        std::uint32_t group = 0;
        for (std::size_t j = 0; j < digits; ++j) {
            // The cast keeps bytes above 0x7f from becoming a negative index where char is signed.
            // An "=" among the digits has the value -1 and is refused, so "A===" fails.
            const int value = kBase64Values[static_cast<unsigned char>(text[i + j])];
            if (value < 0) return std::nullopt;
            group = (group << 6) | static_cast<std::uint32_t>(value);
        }
        // Moves the digits to the top of the 24 bits, as if all four were there: "TQ==" gives
        // 0x4d0000, hence the byte 0x4d. "TR==" gives 0x4d1000, whose low bits are not zero, and
        // is refused below.
        group <<= 6 * (4 - digits);
        // Canonical form: the bits the padding stands in for are zero, so
        // every byte string has exactly one encoding.
        if (digits == 2 && (group & 0xffff) != 0) return std::nullopt;
        if (digits == 3 && (group & 0xff) != 0) return std::nullopt;
        out.push_back(static_cast<std::uint8_t>(group >> 16));
        if (digits >= 3) out.push_back(static_cast<std::uint8_t>(group >> 8));
        if (digits == 4) out.push_back(static_cast<std::uint8_t>(group));
    }
    return out;
}

Bytes RandomBytes(std::size_t count) {
    Bytes out(count);
    for (std::size_t offset = 0; offset < count; offset += kMaxSlice) {
        const int slice = static_cast<int>(std::min(kMaxSlice, count - offset));
        // A failure throws, so the caller never gets a buffer that is only partly random.
        if (RAND_bytes(out.data() + offset, slice) != 1) {
            throw std::runtime_error("RAND_bytes failed: no secure random source");
        }
    }
    return out;
}

void Cleanse(std::span<std::uint8_t> bytes) {
    // OPENSSL_cleanse is used because a compiler may drop a plain memset on memory that is not
    // read again.
    if (!bytes.empty()) OPENSSL_cleanse(bytes.data(), bytes.size());
}

// Takes one sequence at a time and stops at the first bad one; empty input is valid.
bool IsValidUtf8(std::span<const std::uint8_t> bytes) {
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        const std::uint8_t lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // Length and the allowed range of the second byte, which is what rules
        // out overlong forms (E0, F0), surrogates (ED) and code points past
        // U+10FFFF (F4); C0, C1 and F5..FF never start a sequence.
        std::size_t length = 0;
        std::uint8_t low = 0x80;
        std::uint8_t high = 0xbf;
        if (lead >= 0xc2 && lead <= 0xdf) {
            length = 2;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            length = 3;
            if (lead == 0xe0) low = 0xa0;
            if (lead == 0xed) high = 0x9f;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            length = 4;
            if (lead == 0xf0) low = 0x90;
            if (lead == 0xf4) high = 0x8f;
        } else {
            return false;
        }
        // Must precede the reads below: a sequence cut off by the end of the input is invalid, and
        // its missing bytes lie outside the span.
        if (n - i < length) return false;
        // ED A0 80, a surrogate, fails because A0 is above 9F; E0 80 80, an overlong form, fails
        // because 80 is below A0.
        if (bytes[i + 1] < low || bytes[i + 1] > high) return false;
        for (std::size_t j = 2; j < length; ++j) {
            // Bytes after the second have no narrower range, only the 10xxxxxx pattern of a
            // continuation byte.
            if ((bytes[i + j] & 0xc0) != 0x80) return false;
        }
        i += length;
    }
    return true;
}

}  // namespace vornel::crypto
