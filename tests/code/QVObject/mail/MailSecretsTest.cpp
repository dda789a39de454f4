// Mail secrets in a real SQLite store: what a template can read of the
// property is only the sealed text, the store file holds no byte of the
// password, a value moved to another account or opened with another
// installation's key gives nothing, a plain value of an older store is read
// and sealed by the next commit, and without a key nothing is saved.
#include "QVObject/mail/MailSecrets.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "MailTestSupport.h"
#include "ScratchDirectory.h"
#include "ThrownCode.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/model/HTarget.h"

namespace {

// Sixty-four hex digits, so well formed, unlike the bad keys tried further down. A failed read
// under it therefore comes from the mismatch and not from the key's shape.
constexpr char kOtherKey[] = "0f2c1e0d4b6a39587766554433221100ffeeddccbbaa99887766554433221100";
// The ASCII head is what the byte searches look for. The Japanese tail makes the round trip cover
// multi-byte UTF-8 as well.
constexpr char kPassword[] = "Tr0ub4dor&3-パスワード";

class MailSecretsTest : public ::testing::Test {
protected:
    // Setup uses EXPECT because a fatal ASSERT returns from its function, which a constructor does
    // not allow. StorePath() already works here because scratch is declared before store.
    MailSecretsTest()
    {
        EXPECT_TRUE(store.Create(StorePath().c_str(), 3, nullptr)) << store.GetErrorText();
        first = AddAccount("First");
        second = AddAccount("Second");
    }
    ~MailSecretsTest() override { store.Close(nullptr); }

    std::string StorePath() const { return scratch / "main.odbx"; }
    HObject* AddAccount(const char* name)
    {
        HObject* account = store.CreateObject("Object");
        // The account is attached to the root before its id is checked. Sealing needs that id, and
        // an object that was merely created is refused, as ObjectWithoutIdIsRefused shows.
        EXPECT_EQ(static_cast<HTarget*>(store.GetRoot())->SetObject(name, account), 1);
        EXPECT_NE(account->GetID(), 0u);
        return account;
    }
    // Closing the store ends the life of the old objects, so both pointers are fetched again and
    // later reads come from disk. A test must not keep its own HObject pointer across this call. A
    // failed ASSERT leaves this helper but not the calling test.
    void CommitAndReopen()
    {
        ASSERT_TRUE(store.Commit(1)) << store.GetErrorText();
        store.Close(nullptr);
        ASSERT_TRUE(store.Open(StorePath().c_str(), 3, nullptr, 0, nullptr)) << store.GetErrorText();
        first = store.GetObject("First");
        second = store.GetObject("Second");
        ASSERT_NE(first, nullptr);
    }
    // Every byte the store keeps on disk (the database and its journal).
    std::string StoreBytes() const
    {
        std::string bytes;
        for (const auto& entry : std::filesystem::directory_iterator(scratch.Path())) {
            std::ifstream in(entry.path(), std::ios::binary);
            bytes.append(std::istreambuf_iterator<char>(in), {});
        }
        return bytes;
    }
    // The raw property text as a template would get it, without going through ReadMailSecret.
    std::string Stored(HObject* object, const char* name = "_Password")
    {
        return object->GetProperty(name)->GetString();
    }
    std::string Read(HObject* object, uint32_t owner = 7, const char* name = "_Password", bool* opened = nullptr)
    {
        // The buffer starts non-empty, so an empty result proves that a failed read clears it
        // rather than leaving it untouched.
        HBasicString<> out("left over");
        const bool ok = ReadMailSecret(object, name, owner, out);
        if (opened)
            *opened = ok;
        return out.GetText();
    }

    ScratchDirectory scratch;
    mailtest::MailTestServer server;
    HSQLiteDatabase store;
    HObject* first = nullptr;
    HObject* second = nullptr;
};

} // namespace

TEST_F(MailSecretsTest, RoundTripShowsOnlyTheSealedTextAndLeavesNoPlainByteOnDisk)
{
    WriteMailSecret(first, "_Password", 7, HBasicString<>(kPassword));
    WriteMailSecret(first, "_SMTPPassword", 7, HBasicString<>(kPassword));
    const std::string sealed = Stored(first);
    // rfind with position 0 can match at the very start alone, so this is a "starts with" test.
    EXPECT_EQ(sealed.rfind("enc1:", 0), 0u) << sealed;
    EXPECT_EQ(sealed.find("Tr0ub4dor"), std::string::npos);
    // Same password, account and owner, yet the two properties must not show equal texts, or a
    // reader could tell that the passwords match.
    EXPECT_NE(Stored(first, "_SMTPPassword"), sealed);
    EXPECT_EQ(Read(first), kPassword);

    CommitAndReopen();
    EXPECT_EQ(StoreBytes().find("Tr0ub4dor"), std::string::npos);
    EXPECT_EQ(Stored(first), sealed);
    EXPECT_EQ(Read(first), kPassword);
    EXPECT_EQ(Read(first, 7, "_SMTPPassword"), kPassword);
}

TEST_F(MailSecretsTest, ValueInAnotherPlaceOrUnderAnotherKeyGivesNothing)
{
    WriteMailSecret(first, "_Password", 7, HBasicString<>(kPassword));
    const std::string sealed = Stored(first);
    // SetProperty bypasses WriteMailSecret, so the sealed text is copied verbatim to a place it
    // was not sealed for.
    second->SetProperty("_Password", sealed.c_str());
    first->SetProperty("_SMTPPassword", sealed.c_str());
    // Each row differs from the original write in one respect: the object, the owner number or the
    // property name.
    const struct {
        const char* what;
        HObject* object;
        uint32_t owner;
        const char* name;
    } places[] = {
        {"another account", second, 7, "_Password"},
        {"another owner", first, 8, "_Password"},
        {"the system's settings", first, 0, "_Password"},
        {"another property", first, 7, "_SMTPPassword"},
    };
    for (const auto& place : places) {
        // Starts as true, so a false afterwards must have been set by the read.
        bool opened = true;
        EXPECT_EQ(Read(place.object, place.owner, place.name, &opened), "") << place.what;
        EXPECT_FALSE(opened) << place.what;
    }
    server.key = kOtherKey;
    bool opened = true;
    EXPECT_EQ(Read(first, 7, "_Password", &opened), "");
    EXPECT_FALSE(opened);
    // With no key at all a sealed value gives nothing, while a plain value can still be read, as
    // the test without a key shows.
    server.key = "";
    EXPECT_EQ(Read(first, 7, "_Password", &opened), "");
    EXPECT_FALSE(opened);
    EXPECT_EQ(Stored(first), sealed) << "a failed read changes nothing";
}

TEST_F(MailSecretsTest, PlainValueOfAnOlderStoreIsReadAndSealedByTheNextCommit)
{
    // Written directly, so the store holds plain text just as if sealing did not exist.
    first->SetProperty("_Password", "old-plain-secret");
    first->SetProperty("_OAuthRefreshToken", "1//old-refresh-token");
    CommitAndReopen();
    // Without this check the searches at the end could pass simply because the text had never
    // reached the disk.
    ASSERT_NE(StoreBytes().find("old-plain-secret"), std::string::npos) << "the fixture holds the plain form";

    // Reading has a side effect here: with a usable key the plain property is replaced by its
    // sealed form in memory. That is why the stored text changes and the store reports changes
    // before the next commit.
    EXPECT_EQ(Read(first), "old-plain-secret");
    EXPECT_EQ(Read(first, 7, "_OAuthRefreshToken"), "1//old-refresh-token");
    EXPECT_EQ(Stored(first).rfind("enc1:", 0), 0u);
    EXPECT_TRUE(store.HasChanges());
    CommitAndReopen();
    ASSERT_TRUE(store.Commit(1));
    // Closed first, because VACUUM rewrites the whole database and cannot run while another
    // connection holds it in use.
    store.Close(nullptr);
    // SQLite may keep freed pages; a vacuum leaves only live rows, which
    // must hold the sealed form alone.
    ASSERT_EQ(std::system(("python3 -c \"import sqlite3,sys; sqlite3.connect(sys.argv[1]).execute('VACUUM')\" '" +
                           StorePath() + "'").c_str()),
              0);
    EXPECT_EQ(StoreBytes().find("old-plain-secret"), std::string::npos);
    EXPECT_EQ(StoreBytes().find("old-refresh-token"), std::string::npos);
    ASSERT_TRUE(store.Open(StorePath().c_str(), 3, nullptr, 0, nullptr));
    first = store.GetObject("First");
    EXPECT_EQ(Read(first), "old-plain-secret");
}

TEST_F(MailSecretsTest, WithoutAKeyNothingIsSavedAndAPlainValueStaysAsItIs)
{
    first->SetProperty("_Password", "before");
    // An empty key, one that is not hex, and one that is hex but just eight digits long must all
    // be refused alike.
    for (const char* key : {"", "not-hex", "8f2c1e0d"}) {
        server.key = key;
        EXPECT_EQ(ThrownCode<HServerException>([&] { WriteMailSecret(first, "_Password", 7, HBasicString<>("new")); }),
                  501)
            << key;
        EXPECT_EQ(Stored(first), "before");
        // This read would seal the plain value if there were a key. Here it must hand the value
        // out and leave the property alone.
        EXPECT_EQ(Read(first), "before");
        EXPECT_EQ(Stored(first), "before") << "no key: left plain, not lost";
    }
    // Clearing a password needs no key.
    WriteMailSecret(first, "_Password", 7, HBasicString<>(""));
    EXPECT_EQ(Stored(first), "");
}

TEST_F(MailSecretsTest, ObjectWithoutIdIsRefused)
{
    HObject* unattached = store.CreateObject("Object");
    EXPECT_EQ(ThrownCode<HServerException>(
                  [&] { WriteMailSecret(unattached, "_Password", 7, HBasicString<>(kPassword)); }),
              501);
    // The refusal must come before the property is touched, otherwise the password would stay
    // behind in plain form.
    EXPECT_STREQ(unattached->GetProperty("_Password")->GetString(), "");
}

TEST(MailPasswordCode, OnePlaceholderWhateverThePassword)
{
    HBasicString<> code;
    GetMailPasswordCode(code);
    EXPECT_STREQ(code.GetText(), "***************");
    EXPECT_TRUE(IsMailPasswordCode("***************"));
    // The near misses include the right length in another character, one asterisk too few and one
    // too many, so the comparison has to be exact.
    for (const char* posted : {"", "---------------", "**************", "****************", "password"})
        EXPECT_FALSE(IsMailPasswordCode(posted)) << posted;
    // A null pointer counts as "not the placeholder" and must not be dereferenced.
    EXPECT_FALSE(IsMailPasswordCode(nullptr));
}
