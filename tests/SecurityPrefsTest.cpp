/*
 * Checks a layer that keeps typed preferences encrypted in an ordinary name-to-text store. A key
 * becomes a hashed entry name, and a value becomes text followed by its digest, encrypted and then
 * written in Base64. The layer is reached through static calls, so it must be installed over a
 * store before use and uninstalled before that store goes away. The tests write through the typed
 * setters, or plant entries directly in the store underneath, and then check what the getters make
 * of them. What cannot be read back gives the caller's default, not an exception.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

#include <filesystem>

#include "platform/crypto/Crypto.h"
#include "platform/store/PreferenceStore.h"
#include "storage/SecurityPrefs.h"
#include "support/GameFixture.h"

namespace vornel {
namespace {

using testing::kTestSecrets;

// GoogleTest builds a new fixture object for each test, so each one starts with an empty store.
class SecurityPrefsTest : public ::testing::Test {
  protected:
    SecurityPrefsTest() { SecurityPrefs::Install(store, kTestSecrets); }
    // A destructor body runs before the members are destroyed, so the static layer lets go of
    // `store` while it still exists.
    ~SecurityPrefsTest() override { SecurityPrefs::Uninstall(); }

    // Rewrites an entry's ciphertext so that it decrypts to `plain`.
    void StorePlainText(std::string_view key, std::string_view plain) {
        // One derivation gives 48 bytes: the first 32 are the AES-256 key and the last 16 the CBC
        // initialisation vector. The passphrase, salt, round count and this split must all match
        // what SecurityPrefs uses. Otherwise planted entries would not decrypt, and the tests of
        // rejected values would pass for the wrong reason.
        const auto derived = crypto::Pbkdf2HmacSha1(kTestSecrets.cipherPassphrase, kSalt, 1000, 48);
        // The span only refers to `derived`, which therefore has to outlive the encryption below.
        const std::span<const std::uint8_t> all(derived);
        const auto bytes =
            std::span(reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size());
        store.Set(SecurityPrefs::EntryName(key), crypto::Base64Encode(crypto::Aes256CbcEncrypt(
                                                     bytes, all.first(32), all.subspan(32, 16))));
    }

    // Must agree with the salt in kTestSecrets, here as bytes instead of hex text.
    static constexpr std::uint8_t kSalt[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef};
    MemoryPreferenceStore store;
};

// Computed independently with the openssl command line (kdf PBKDF2, enc -aes-256-cbc):
// a store written by another installation with the same settings must read back.
TEST_F(SecurityPrefsTest, EntryFormatMatchesTheReferenceValues) {
    // The plain text is "300" plus a 32-character digest, 35 bytes. Padding takes it to 48 bytes,
    // which is 64 characters of Base64.
    SecurityPrefs::SetLong("Credit", 300);
    EXPECT_EQ(SecurityPrefs::EntryName("Credit"), "f5f92862caad31bbfb071a4a2ce99926");
    EXPECT_EQ(store.Get("f5f92862caad31bbfb071a4a2ce99926"),
              "wu0tZhoiOz61SOE0a+tRoIqiw4PfSzPNk2jSie1Mh/rPVmlAkg0h9rtNZLo6Wo9v");
    EXPECT_EQ(store.entries().size(), 1u);
}

TEST_F(SecurityPrefsTest, TypedValuesRoundTripAndCrossRead) {
    // Numbers are stored as decimal text, which is why a value set as one type can be read as
    // another.
    SecurityPrefs::SetInt("Bet", 2);
    EXPECT_EQ(SecurityPrefs::GetInt("Bet", 0), 2);
    EXPECT_EQ(SecurityPrefs::GetString("Bet", ""), "2");
    EXPECT_EQ(SecurityPrefs::GetLong("Bet", 0), 2);

    SecurityPrefs::SetInt("Neg", -7);
    EXPECT_EQ(SecurityPrefs::GetString("Neg", ""), "-7");

    SecurityPrefs::SetLong("Big", 5'000'000'000);
    EXPECT_EQ(SecurityPrefs::GetLong("Big", 0), 5'000'000'000);
    // Cutting 5,000,000,000 down to 32 bits would give 705,032,704, a believable but wrong number.
    EXPECT_EQ(SecurityPrefs::GetInt("Big", 42), 42);  // beyond 32 bits: the default

    SecurityPrefs::SetFloat("F", 1.5f);
    EXPECT_EQ(SecurityPrefs::GetString("F", ""), "1.5");
    // 1.5 is exact in binary, so comparing floats with == is sound here.
    EXPECT_EQ(SecurityPrefs::GetFloat("F", 0.0f), 1.5f);

    SecurityPrefs::SetString("Name", "Zoë \"quoted\" | 🎰");
    EXPECT_EQ(SecurityPrefs::GetString("Name", ""), "Zoë \"quoted\" | 🎰");
    EXPECT_EQ(SecurityPrefs::GetInt("Name", 9), 9);  // not a number: the default

    SecurityPrefs::SetString("Empty", "");
    // A stored empty string reads like a missing one: the caller gets the fallback.
    EXPECT_EQ(SecurityPrefs::GetString("Empty", "fallback"), "fallback");
    EXPECT_EQ(SecurityPrefs::GetInt("Missing", 300), 300);
}

TEST_F(SecurityPrefsTest, SameValueUnderTwoKeysSharesTheCiphertextNotTheName) {
    SecurityPrefs::SetString("a", "same");
    SecurityPrefs::SetString("b", "same");
    const std::string na = SecurityPrefs::EntryName("a");
    const std::string nb = SecurityPrefs::EntryName("b");
    EXPECT_NE(na, nb);
    // Key and initialisation vector are the same for every entry, so equal plain texts give equal
    // ciphertexts. Only the name depends on the key.
    EXPECT_EQ(store.Get(na), store.Get(nb));
    for (const auto& [name, value] : store.entries()) {
        EXPECT_EQ(name.size(), 32u);
        EXPECT_EQ(name.find_first_not_of("0123456789abcdef"), std::string::npos);
        EXPECT_EQ(value.size() % 4, 0u);
        // AES works in blocks of 16 bytes, so decoded values come in whole blocks.
        EXPECT_EQ(crypto::Base64Decode(value)->size() % 16, 0u);
    }
}

TEST_F(SecurityPrefsTest, ValuesChangedOutsideTheGameReadAsMissing) {
    // The digest covers the value alone, and the stored plain text is the value with its digest
    // appended. Most cases below break that form in one place.
    const std::string rightDigest = SecurityPrefs::MakeHash("777");
    struct Case {
        const char* what;
        std::string plain;
    };
    const Case cases[] = {
        {"digest of another value", "777" + SecurityPrefs::MakeHash("778")},
        {"digest in upper case", "777" + std::string(32, 'A')},
        {"shorter than a digest", "777"},
        {"digest only", rightDigest.substr(0, 31)},
        {"invalid UTF-8", std::string("\xff\xfe") + rightDigest},
    };
    for (const Case& c : cases) {
        StorePlainText("Credit", c.plain);
        EXPECT_EQ(SecurityPrefs::GetLong("Credit", 300), 300) << c.what;
        EXPECT_EQ(SecurityPrefs::GetString("Credit", "none"), "none") << c.what;
    }
    // Without this counter-check a mistake in StorePlainText would make every case above pass.
    StorePlainText("Credit", "777" + rightDigest);  // the fixture itself is sound
    EXPECT_EQ(SecurityPrefs::GetLong("Credit", 300), 777);
}

TEST_F(SecurityPrefsTest, AnUnreadableValueIsSaidOnceNotPassedOverInSilence) {
    StorePlainText("UnreadableOnce", "777" + SecurityPrefs::MakeHash("778"));
    // The digest is right here, so the value decrypts and verifies; it fails only when read as an
    // integer.
    StorePlainText("NotANumber", "seven" + SecurityPrefs::MakeHash("seven"));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(SecurityPrefs::GetLong("UnreadableOnce", 300), 300);
    EXPECT_EQ(SecurityPrefs::GetLong("UnreadableOnce", 300), 300);
    EXPECT_EQ(SecurityPrefs::GetInt("NotANumber", 5), 5);
    EXPECT_EQ(SecurityPrefs::GetLong("NeverStored", 9), 9);
    const std::string err = ::testing::internal::GetCapturedStderr();
    // Two reads of UnreadableOnce give one line and NotANumber gives the other. NeverStored adds
    // none, because a key that was never set is a normal state.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
    EXPECT_NE(err.find("\"UnreadableOnce\" cannot be read"), std::string::npos) << err;
    EXPECT_NE(err.find("\"NotANumber\" cannot be read"), std::string::npos) << err;
}

TEST_F(SecurityPrefsTest, UndecodableOrUndecryptableValuesReadAsMissing) {
    const std::string name = SecurityPrefs::EntryName("Credit");
    // These fail at different stages: "%%%" is outside the Base64 alphabet, "YQ=" is not a
    // multiple of 4 characters long, and "QUJD" decodes to 3 bytes, less than one block.
    for (const char* raw : {"%%%", "YQ=", "QUJD", "AAAAAAAAAAAAAAAAAAAAAA==",
                            "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="}) {
        store.Set(name, raw);
        EXPECT_EQ(SecurityPrefs::GetLong("Credit", 300), 300) << raw;
    }
    // Random ciphertexts of every block count: never a crash, never a value.
    for (int blocks = 1; blocks <= 4; ++blocks) {
        // By chance about 1 random ciphertext in 256 ends in valid padding. Of these 1,200 a
        // handful should therefore decrypt, and the digest has to turn them away.
        for (int i = 0; i < 300; ++i) {
            store.Set(name, crypto::Base64Encode(crypto::RandomBytes(16 * blocks)));
            ASSERT_EQ(SecurityPrefs::GetLong("Credit", 300), 300);
        }
    }
}

TEST_F(SecurityPrefsTest, DeleteKeyDeleteAllAndOtherSecrets) {
    SecurityPrefs::SetInt("a", 1);
    SecurityPrefs::SetInt("b", 2);
    SecurityPrefs::DeleteKey("a");
    EXPECT_EQ(SecurityPrefs::GetInt("a", -1), -1);
    EXPECT_EQ(SecurityPrefs::GetInt("b", -1), 2);

    // Another installation's secrets see neither the names nor the values.
    StoreSecrets other = kTestSecrets;
    other.saltHex = "fedcba9876543210";
    // Installing again replaces the secrets in use while the store keeps its entries.
    SecurityPrefs::Install(store, other);
    EXPECT_EQ(SecurityPrefs::GetInt("b", -1), -1);
    // With the first secrets back, "b" is readable again: the failed read did not remove or alter
    // it.
    SecurityPrefs::Install(store, kTestSecrets);
    EXPECT_EQ(SecurityPrefs::GetInt("b", -1), 2);

    SecurityPrefs::DeleteAll();
    EXPECT_TRUE(store.entries().empty());
}

TEST(SecurityPrefsBatch, LandsWholeOrNotAtAll) {
    // The process id keeps test programs running at the same time out of each other's directory.
    // Ids are reused, so leftovers are cleared first.
    const auto dir =
        std::filesystem::temp_directory_path() / ("vornel-batch-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
        // The enclosing block closes the database before its directory is removed.
        SqlitePreferenceStore store(dir / "prefs.sqlite3");
        SecurityPrefs::Install(store, kTestSecrets);
        {
            // A batch lasts as long as its object: leaving the scope normally commits.
            const SecurityPrefs::Batch outer;
            SecurityPrefs::SetLong("Credit", 310);
            {
                const SecurityPrefs::Batch inner;  // nested: the outer one commits
                SecurityPrefs::SetInt("SpinCount", 1);
            }
        }
        EXPECT_EQ(SecurityPrefs::GetLong("Credit", 0), 310);
        EXPECT_EQ(SecurityPrefs::GetInt("SpinCount", 0), 1);
        try {
            // The exception destroys the batch while the stack unwinds, which drops its writes, so
            // Credit stays at 310 and never becomes 999.
            const SecurityPrefs::Batch failing;
            SecurityPrefs::SetLong("Credit", 999);
            throw std::runtime_error("a write failed");
        } catch (const std::runtime_error&) {
        }
        EXPECT_EQ(SecurityPrefs::GetLong("Credit", 0), 310);
        SecurityPrefs::SetInt("Bet", 1);  // the store works on after an aborted batch
        EXPECT_EQ(SecurityPrefs::GetInt("Bet", 0), 1);
        // There is no fixture here to do this, and the layer must not keep pointing at a store
        // about to be destroyed.
        SecurityPrefs::Uninstall();
    }
    std::filesystem::remove_all(dir);
}

TEST(SecurityPrefsSetup, RefusesMalformedSecretsAndUseBeforeInstall) {
    MemoryPreferenceStore store;
    StoreSecrets bad = kTestSecrets;
    // One character short is enough to be refused.
    bad.keyPassphrase.pop_back();
    EXPECT_THROW(SecurityPrefs::Install(store, bad), std::invalid_argument);
    // The refused Install must leave nothing installed. This also relies on earlier tests having
    // uninstalled their store.
    EXPECT_THROW(SecurityPrefs::GetInt("Bet", 2), std::logic_error);
}

}  // namespace
}  // namespace vornel
