// A stored value read back. What prefs.sqlite3 holds under an entry name is
// outside input: a damaged file, a store written with other keys, a hand edit.
// Every input is read three ways:
//   1. as the entry's text itself, which must be Base64 of AES ciphertext;
//   2. as a value the game wrote (SetString), read with every getter;
//   3. as a plaintext encrypted with the installed keys but without its digest,
//      so the decrypted bytes are anything at all, as they are for the one
//      damaged ciphertext in 256 that passes the unpadding.
// Each reading goes through the getters and the parsers the game applies to
// stored texts (numbers, True/False, deadlines), which must agree.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "FuzzCheck.h"
#include "platform/crypto/Crypto.h"
#include "platform/store/PreferenceStore.h"
#include "platform/text/RegionalFormat.h"
#include "storage/SecurityPrefs.h"

namespace {

using namespace vornel;

// Valid in form; any such secrets do.
const StoreSecrets kSecrets{"fuzzkeyphrase0123456789abcdefghij",
                            "fuzzcipherphrase0123456789abcdefg", "0123456789abcdef"};
constexpr std::string_view kKey = "Credit";

struct Fixture {
    MemoryPreferenceStore store;
    std::string entryName;
    // The cipher key and IV as the store documents them: one PBKDF2-HMAC-SHA1
    // stream of the cipher pass phrase, 1000 rounds, key first.
    crypto::Bytes key;
    crypto::Bytes iv;

    Fixture() {
        SecurityPrefs::Install(store, kSecrets);
        entryName = SecurityPrefs::EntryName(kKey);
        const crypto::Bytes salt{0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
        const crypto::Bytes stream =
            crypto::Pbkdf2HmacSha1(kSecrets.cipherPassphrase, salt, 1000, 48);
        key.assign(stream.begin(), stream.begin() + 32);
        iv.assign(stream.begin() + 32, stream.end());
    }
};

Fixture& Setup() {
    static Fixture fixture;
    return fixture;
}

std::span<const std::uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Reads the entry under kKey every way the game does and checks that the
// readings agree; returns the text GetString gave.
std::string ReadBack(const Fixture& f) {
    const std::string stored = f.store.Get(f.entryName);
    const std::string decrypted = SecurityPrefs::Decrypt(stored);
    FUZZ_CHECK(decrypted.empty() || (decrypted.size() >= std::size_t{SecurityPrefs::_hashLen} &&
                                     crypto::IsValidUtf8(Bytes(decrypted))));

    const std::string text = SecurityPrefs::GetString(kKey, "");
    FUZZ_CHECK(crypto::IsValidUtf8(Bytes(text)));
    if (!SecurityPrefs::Readable(kKey)) FUZZ_CHECK(text.empty());
    FUZZ_CHECK(SecurityPrefs::Stored(kKey) == !stored.empty());

    constexpr std::int32_t kNoInt = -424242;
    constexpr std::int64_t kNoLong = -4242424242424242;
    constexpr float kNoFloat = -0.4242f;
    FUZZ_CHECK(SecurityPrefs::GetInt(kKey, kNoInt) == text::ParseInt32(text).value_or(kNoInt));
    FUZZ_CHECK(SecurityPrefs::GetLong(kKey, kNoLong) == text::ParseInt64(text).value_or(kNoLong));
    const float f32 = SecurityPrefs::GetFloat(kKey, kNoFloat);
    FUZZ_CHECK(f32 == text::ParseFloat(text).value_or(kNoFloat));
    // What SetFloat writes reads back as the same number.
    if (f32 != kNoFloat) FUZZ_CHECK(text::ParseFloat(text::FormatFloat(f32)) == f32);

    (void)text::ParseBool(text);
    // A stored deadline or stamp: the game compares it with now and writes it
    // back in its own form, which must always read again.
    if (const auto when = text::ParseDateTime(text)) {
        (void)(*when + std::chrono::hours(4));
        const std::string written = text::FormatDateTime(*when);
        const auto again = text::ParseDateTime(written);
        FUZZ_CHECK(again.has_value());
        FUZZ_CHECK(text::FormatDateTime(*again) == written);
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Fixture& f = Setup();
    const std::string_view input = fuzz::AsText(data, size);

    // 1. The entry's text as found in the file.
    f.store.Set(f.entryName, input);
    ReadBack(f);

    // 2. A value the game wrote reads back as it was, when it is text.
    SecurityPrefs::SetString(kKey, input);
    const std::string value = ReadBack(f);
    if (crypto::IsValidUtf8(Bytes(input))) FUZZ_CHECK(value == input);

    // 3. Any decrypted bytes, digest or not.
    f.store.Set(f.entryName,
                crypto::Base64Encode(crypto::Aes256CbcEncrypt(Bytes(input), f.key, f.iv)));
    ReadBack(f);

    f.store.DeleteAll();
    return 0;
}
