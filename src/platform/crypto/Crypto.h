#pragma once

// Standard primitives on OpenSSL 3 EVP. Nothing here keeps state between calls.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vornel::crypto {

using Bytes = std::vector<std::uint8_t>;

// MD5 of the bytes of `text`, as 32 lowercase hexadecimal digits.
std::string Md5Hex(std::string_view text);

// PBKDF2 (RFC 2898) with HMAC-SHA1: `length` bytes of the output stream.
Bytes Pbkdf2HmacSha1(std::string_view passphrase, std::span<const std::uint8_t> salt,
                     int iterations, std::size_t length);

// AES-256-CBC with PKCS#7 padding. `key` is 32 bytes, `iv` 16 bytes.
Bytes Aes256CbcEncrypt(std::span<const std::uint8_t> plain, std::span<const std::uint8_t> key,
                       std::span<const std::uint8_t> iv);
// None when the ciphertext is not a whole number of blocks or its padding is wrong.
std::optional<Bytes> Aes256CbcDecrypt(std::span<const std::uint8_t> cipher,
                                      std::span<const std::uint8_t> key,
                                      std::span<const std::uint8_t> iv);

// Standard alphabet, '=' padding, no line breaks.
std::string Base64Encode(std::span<const std::uint8_t> bytes);
// None for anything that is not canonical padded Base64 (wrong length, stray
// characters, inner whitespace).
std::optional<Bytes> Base64Decode(std::string_view text);

// Cryptographically strong random bytes.
Bytes RandomBytes(std::size_t count);

// Overwrites a buffer that held key material.
void Cleanse(std::span<std::uint8_t> bytes);

// True when `bytes` is well-formed UTF-8.
bool IsValidUtf8(std::span<const std::uint8_t> bytes);

}  // namespace vornel::crypto
