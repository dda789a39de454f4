// The mail search: random mailboxes (received mails, sent mails, notes and
// other elements in the special folders, nested folders of the user's own
// and the Trash) searched by random words over random fields with every
// filter, paged through by Head/HFID from the first page to the last and
// from random starts, against a brute-force model of the walk; plus the
// hit wrapper, a second user's mails and the examine limit.
#include "QVObject/mail/HMailSearchCollection.h"

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "../common/ElementPagingModel.h"
#include "MailFolderFixture.h"
#include "QVObject/mail/MailSettings.h"
#include "QVObject/mail/MailSizes.h"
#include "TXTools/process/HException.h"
#include "ValueMakers.h"
#include "objects/model/HArgs.h"

using namespace mailtest;

namespace {

// What the model remembers of a stored element. An account of 0 means that no MailAccountID was
// set, in which case the user's old account counts.
struct ModelMail {
    uint32_t id = 0;
    int32_t ctime = 0;
    std::string type;
    std::map<std::string, std::string> fields;  // SB, DT, FR, TO, CC, BCC
    bool read = false;
    uint32_t account = 0;
    bool flagged = false;
};

// The folder pointer is borrowed. The children are indexes into the fixture's list and not
// pointers, because that list is a vector and moves its elements when it grows.
struct ModelFolder {
    HFolder* folder = nullptr;
    std::vector<ModelMail> mails;  // oldest first
    std::vector<size_t> children;
};

// The settings of one search, as the model and the collection take them.
struct Settings {
    std::vector<std::string> fields;
    std::vector<std::string> words;
    // The defaults describe a plain search over everything, newest first. The flag "ma" has to be
    // on for a mail to be found at all.
    bool reverse = false, unread = false, ma = true, noContents = false, elementMode = false, flagged = false;
    bool subFolder = true;
    // 0 stands for no restriction: all folders, and any account.
    uint32_t fid = 0, account = 0;
    // With rows at 0 the result is not paged, and with searchNum at 0 the number of examined
    // elements is not limited.
    int32_t rows = 0, searchNum = 1000;
    std::string sort;
};

// Mixed letter case and a non-ASCII word exercise the folded comparison beyond plain lower-case
// text.
const char* const kWords[] = {"alpha", "Beta", "会議", "tokyo", "00"};
// Paired by index with kProperties in Fill; the two orders have to stay the same.
const char* const kFieldNames[] = {"SB", "DT", "FR", "TO", "CC", "BCC"};


class MailSearchModel : public MailFolderTest {
protected:
    MailSearchModel() { UseTrash(true); }

    // Adds a folder to the model and returns its index, which later calls pass as the parent. A
    // parent must therefore be added before its subfolders. With the inbox at 0 and a folder below
    // it at 1, folders[0].children becomes {1}. The order of adding is also the order in which the
    // model walks.
    size_t AddFolder(HFolder* folder, long parent = -1)
    {
        folders.push_back({folder, {}, {}});
        if (parent >= 0)
            folders[static_cast<size_t>(parent)].children.push_back(folders.size() - 1);
        return folders.size() - 1;
    }
    // Up to three words, joined with or without a space, so a match may lie inside a longer run
    // such as "alphaBeta". An empty text is possible too.
    std::string RandomText()
    {
        std::string text;
        for (size_t n = Pick(4); n > 0; --n)
            text += std::string(kWords[Pick(std::size(kWords))]) + (Pick(2) ? " " : "");
        return text;
    }
    // A number from 0 to n - 1. n must be at least 1: for 0 the upper bound would wrap round to
    // the largest size_t.
    size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); }

    void Fill(size_t mailsPerFolder)
    {
        // Received mails get double weight. A Draft is stored and takes a position in its folder,
        // but the model never counts it as a hit.
        static const char* const kTypes[] = {"Mail", "Mail", "SentMail", "Note", "Draft"};
        for (ModelFolder& folder : folders) {
            for (size_t n = Pick(mailsPerFolder + 1); n > 0; --n) {
                ModelMail mail;
                // The counter runs on across all folders, so the times are 1700000000, 1700000007,
                // 1700000014 and so on, with no two alike. Sorting by time thus has one right
                // answer, even when the folders are merged.
                mail.ctime = 1700000000 + static_cast<int32_t>(stamps++) * 7;
                mail.type = kTypes[Pick(std::size(kTypes))];
                HTarget* element = CreateMailElement(GetMailElementMap(), mail.type.c_str(), mail.ctime, mail.ctime,
                                                     nullptr, false);
                static const char* const kProperties[] = {"Subject", "Data", "From", "To", "CC", "BCC"};
                for (size_t f = 0; f < std::size(kFieldNames); ++f) {
                    mail.fields[kFieldNames[f]] = RandomText();
                    element->SetProperty(kProperties[f], mail.fields[kFieldNames[f]].c_str());
                }
                // Set for elements of each type, although only received mails are judged by it in
                // an unread search.
                mail.read = Pick(2) == 0;
                if (mail.read)
                    element->SetProperty("Read", IntegerValue(1));
                mail.account = static_cast<uint32_t>(Pick(3));
                // Left unset for 0, so that the fallback to the user's old account is exercised.
                if (mail.account)
                    element->SetProperty("MailAccountID", IntegerValue(static_cast<int32_t>(mail.account)));
                AddMailToFolder(element, folder.folder, true);
                mail.flagged = Pick(3) == 0;
                if (mail.flagged) {
                    EXPECT_TRUE(SetMailFlag(element->GetID(), true));
                }
                mail.id = element->GetID();
                folder.mails.push_back(mail);
            }
        }
    }

    // Decides whether one element is a hit. It does not look at the flag: that filter works
    // earlier, on the list of mails, because it changes the positions.
    bool ModelHit(const ModelMail& mail, const Settings& s, uint32_t oldAccount) const
    {
        const bool received = mail.type == "Mail";
        if (!s.ma || !(received || mail.type == "SentMail" || mail.type == "Note"))
            return false;
        // An unread search keeps received mails only; sent mails and notes drop out whatever their
        // Read property says.
        if (s.unread && (!received || mail.read))
            return false;
        // A mail without an account counts for the old one. With oldAccount 2 it is found by a
        // search for account 2 and not by one for account 1.
        if (s.account && (mail.account ? mail.account : oldAccount) != s.account)
            return false;
        // Each word has to occur, but each may occur in a different field. With noContents the DT
        // field is passed over, so a search in DT alone finds nothing.
        for (const std::string& word : s.words) {
            bool found = false;
            for (const std::string& field : s.fields)
                found = found || (!(s.noContents && field == "DT") && ContainsFolded(mail.fields.at(field), word));
            if (!found)
                return false;
        }
        // Without words the loop above rejects nothing and each mail would be a hit; an empty list
        // of words or fields has to mean no hit.
        return !s.words.empty() && !s.fields.empty();
    }

    // The walk as the model sees it.
    std::vector<ElementStep> ModelWalk(const Settings& s, uint32_t oldAccount) const
    {
        // Misses are kept as steps with an empty text. Pages start at positions in the walk and
        // searchNum counts examined elements, so both need the misses as well as the hits.
        std::vector<ElementStep> steps;
        // A subfolder is reached through its parent and again as an entry of its own. This mark
        // keeps it from being listed twice.
        std::vector<bool> walked(folders.size());
        // Takes the mails by value since it sorts them, and numbers them from 0 within the folder.
        auto list = [&](uint32_t folderID, std::vector<ModelMail> mails) {
            std::stable_sort(mails.begin(), mails.end(),
                             [&](const ModelMail& a, const ModelMail& b) { return s.reverse ? a.ctime < b.ctime : a.ctime > b.ctime; });
            int32_t position = 0;
            for (const ModelMail& mail : mails)
                steps.push_back({folderID, position++, ModelHit(mail, s, oldAccount) ? std::to_string(mail.id) : ""});
        };
        // The flag filter is applied before positions are given. An unflagged mail takes no
        // position in a flagged search, while a mail that fails another filter still takes one.
        auto mailsOf = [&](const ModelFolder& folder) {
            std::vector<ModelMail> mails;
            for (const ModelMail& mail : folder.mails)
                if (!s.flagged || mail.flagged)
                    mails.push_back(mail);
            return mails;
        };
        // A std::function, because the lambda calls itself and needs a named type for that.
        std::function<void(size_t, bool)> walk = [&](size_t index, bool withChildren) {
            if (walked[index])
                return;
            walked[index] = true;
            list(folders[index].folder->GetID(), mailsOf(folders[index]));
            if (withChildren)
                for (size_t child : folders[index].children)
                    walk(child, true);
        };
        // Element mode sees one merged list under folder id 0. The FID and the subfolder setting
        // play no part in it.
        if (s.elementMode) {
            std::vector<ModelMail> all;
            for (const ModelFolder& folder : folders) {
                const std::vector<ModelMail> mails = mailsOf(folder);
                all.insert(all.end(), mails.begin(), mails.end());
            }
            list(0, all);
        } else if (s.fid) {
            // An id that belongs to no folder in the model leaves the walk empty.
            for (size_t i = 0; i < folders.size(); ++i)
                if (folders[i].folder->GetID() == s.fid)
                    walk(i, s.subFolder);
        } else {
            for (size_t i = 0; i < folders.size(); ++i)
                walk(i, true);
        }
        // Cuts the examined steps and not the hits: with a limit of 3 and the steps miss, miss,
        // hit, hit, one hit remains.
        if (s.searchNum > 0 && steps.size() > static_cast<size_t>(s.searchNum))
            steps.resize(static_cast<size_t>(s.searchNum));
        return steps;
    }

    // Writes each setting on each call, including those at their default. The collection is shared
    // between searches, and a value left out would carry over from the search before.
    HMailSearchCollection& Prepared(const Settings& s, int32_t head, int32_t hfid)
    {
        HMailSearchCollection& search = GetMailSearch();
        search.SetProperty("Reverse", IntegerValue(s.reverse));
        search.SetProperty("Unread", IntegerValue(s.unread));
        search.SetProperty("MA", IntegerValue(s.ma));
        search.SetProperty("NoContents", IntegerValue(s.noContents));
        search.SetProperty("ElementMode", IntegerValue(s.elementMode));
        search.SetProperty("Flagged", IntegerValue(s.flagged));
        search.SetProperty("SubFolder", IntegerValue(s.subFolder));
        search.SetProperty("FID", IntegerValue(static_cast<int32_t>(s.fid)));
        search.SetProperty("MailAccountID", IntegerValue(static_cast<int32_t>(s.account)));
        search.SetProperty("SearchNum", IntegerValue(s.searchNum));
        search.SetProperty("Sort", TextValue(s.sort.c_str()));
        SetSearchAndPage(search, s.fields, s.words, s.rows, head, hfid);
        return search;
    }
    // Names each hit by its element's id in decimal, the same text that ModelWalk puts into its
    // steps, so that the two pages can be compared directly.
    static ElementPage Read(HMailSearchCollection& search)
    {
        return ReadElementPage(search, [](HObject* hit) {
            return std::to_string(InterfaceOf<HPersist>(hit->GetObject("HitElement"))->GetID());
        });
    }

    // The seed is fixed, but uniform_int_distribution may turn the same generator output into
    // different numbers in different standard libraries. A failing trial can be counted on to
    // repeat only with the same library.
    std::mt19937 random{20261220};
    std::vector<ModelFolder> folders;
    size_t stamps = 0;
};

// Leaves out the sort setting, which the random trials never change.
std::string Describe(const Settings& s)
{
    return DescribeSearch(s.fields, s.words) + " reverse " + std::to_string(s.reverse) + " unread " + std::to_string(s.unread) + " ma " +
           std::to_string(s.ma) + " nocontents " + std::to_string(s.noContents) + " elementmode " +
           std::to_string(s.elementMode) + " flagged " + std::to_string(s.flagged) + " sub " +
           std::to_string(s.subFolder) + " fid " + std::to_string(s.fid) + " account " + std::to_string(s.account) +
           " rows " + std::to_string(s.rows) + " searchnum " + std::to_string(s.searchNum);
}

} // namespace

TEST_F(MailSearchModel, RandomSearchesAndPagesAgreeWithTheModel)
{
    const size_t inbox = AddFolder(GetMailInboxFolder());
    AddFolder(GetMailFolder(AddMailFolder("below inbox", "", GetMailInboxFolder()->GetID())), static_cast<long>(inbox));
    AddFolder(GetMailSentFolder());
    AddFolder(GetMailUnsentFolder());
    const size_t own = AddFolder(GetMailFolder(AddMailFolder("own", "", 0)));
    AddFolder(GetMailFolder(AddMailFolder("nested", "", folders[own].folder->GetID())), static_cast<long>(own));
    AddFolder(GetMailTrashFolder());
    // Walked in the order the folders were added: each folder, then its
    // subfolders. The Trash is last; its own search walks the deletions.
    Fill(9);
    // The same value 2 is passed to ModelWalk below; the two have to agree, or mails without an
    // account would be judged differently.
    system.GetLoginUser()->SetProperty("OldMailAccountID", IntegerValue(2));
    ASSERT_TRUE(store.Commit(1)) << store.GetErrorText();

    size_t pages = 0, hits = 0;
    for (int trial = 0; trial < 150; ++trial) {
        Settings s;
        // Each field is taken with a chance of one in three, so a search without any field also
        // occurs, and it must find nothing.
        for (const char* field : kFieldNames)
            if (Pick(3) == 0)
                s.fields.push_back(field);
        for (size_t n = 1 + Pick(2); n > 0; --n)
            s.words.push_back(kWords[Pick(std::size(kWords))]);
        s.reverse = Pick(2);
        s.unread = Pick(4) == 0;
        s.ma = Pick(10) != 0;
        s.noContents = Pick(4) == 0;
        s.elementMode = Pick(8) == 0;
        s.flagged = Pick(6) == 0;
        s.subFolder = Pick(2);
        // The last folder, the Trash, is left out of the draw by the size() - 1. It is still
        // walked when no folder is given.
        s.fid = Pick(3) == 0 ? folders[Pick(folders.size() - 1)].folder->GetID() : 0;
        s.account = Pick(4) == 0 ? static_cast<uint32_t>(1 + Pick(2)) : 0;
        s.rows = static_cast<int32_t>(Pick(6));
        // A limit of 1 to 40 can cut the walk short. The value 1000 cannot: seven folders with at
        // most nine mails each make 63.
        s.searchNum = Pick(5) == 0 ? static_cast<int32_t>(1 + Pick(40)) : (Pick(2) ? 1000 : 0);
        const std::vector<ElementStep> steps = ModelWalk(s, 2);
        // From the first page on, by Next and NFID, to the last.
        int32_t head = -1, hfid = 0;
        // The bound ends the loop even if the next position never became -1.
        for (int page = 0; page < 50; ++page) {
            const ElementPage expected = ModelElementPage(steps, s.rows, head, hfid);
            const ElementPage found = Read(Prepared(s, head, hfid));
            ASSERT_EQ(found.Describe(), expected.Describe()) << "trial " << trial << " head " << head << "/" << hfid << " " << Describe(s);
            ++pages;
            hits += found.hits.size();
            if (expected.next == -1 || s.rows <= 0)
                break;
            // The next start comes from the model's page and not from the one found, so the path
            // through the pages does not depend on the collection under test.
            head = expected.next;
            hfid = expected.nfid;
        }
        // A start anywhere, in a folder that may have no hit after it.
        if (!steps.empty()) {
            // Any examined step may be the start, also one that is no hit. One time in four the
            // position goes with folder id 0 instead of the step's own folder.
            const ElementStep& at = steps[Pick(steps.size())];
            const int32_t startFolder = Pick(4) == 0 ? 0 : static_cast<int32_t>(at.folder);
            const ElementPage expected = ModelElementPage(steps, s.rows, at.position, startFolder);
            ASSERT_EQ(Read(Prepared(s, at.position, startFolder)).Describe(), expected.Describe())
                << "trial " << trial << " from " << at.position << "/" << startFolder;
        }
    }
    // Guards against a test that passes with next to nothing compared, for example if the random
    // settings hardly ever produced a hit.
    EXPECT_GT(pages, 250u);
    EXPECT_GT(hits, 300u);
}

TEST_F(MailSearchModel, TheHitWrapperAndTheCollectionsRefusals)
{
    const uint32_t id = AddMail(GetMailInboxFolder(), 1700000000, 100, false, "Mail", "Quarterly report");
    // The process's one search keeps the settings of its last use.
    Settings settings;
    settings.fields = {"SB"};
    // The subject has "report" in lower case, so the one hit also shows that letter case is
    // ignored.
    settings.words = {"REPORT"};
    HMailSearchCollection& search = Prepared(settings, -1, 0);
    EXPECT_EQ(search.GetProperty("Size")->GetInt(), 1);
    HIterator* it = search.GetIterator();
    ASSERT_TRUE(it->HasNext());
    HObject* hit = it->GetNext();
    EXPECT_EQ(std::string(hit->GetProperty("ElementType")->GetString()), "Mail");
    EXPECT_EQ(InterfaceOf<HPersist>(hit->GetObject("HitElement"))->GetID(), id);
    HArgs none;
    // A hit has no methods of its own: a call by any name returns an empty value instead of
    // failing.
    EXPECT_TRUE(hit->Call("Anything", none)->IsEmpty());
    // The single hit has been taken, so a further GetNext must throw and not return null.
    EXPECT_THROW(it->GetNext(), HInvalidArgumentException);
    EXPECT_THROW(search.Add(hit), HServerException);
    // A wrapper around no element can be made, but reading its ElementType throws.
    HMailHit empty(nullptr);
    EXPECT_THROW(empty.GetProperty("ElementType"), HServerException);

    // Another user sees none of the owner's mails, even by the folder's id.
    const uint32_t inbox = GetMailInboxFolder()->GetID();
    system.ActAs(kSecondUser);
    search.SetProperty("Rows", IntegerValue(0));
    EXPECT_EQ(search.GetProperty("Size")->GetInt(), 0);
    // The id was read while the owner was signed in. Naming the folder directly must not get
    // around the check of who owns it.
    search.SetProperty("FID", IntegerValue(static_cast<int32_t>(inbox)));
    search.SetProperty("Rows", IntegerValue(0));
    EXPECT_EQ(search.GetProperty("Size")->GetInt(), 0);
}

// "Size" walks a folder's size index, largest first unless reversed, and
// Head counts positions in that order; a folder that has no size index yet
// is left out.
TEST_F(MailSearchModel, SortBySizeWalksTheFolderSizeIndex)
{
    HFolder* inbox = GetMailInboxFolder();
    // Time and size give different orders: newest first the sizes are 200, 500, 100, 300, largest
    // first 500, 300, 200, 100. A search that ignored the sort setting could not pass by chance.
    const struct {
        int32_t ctime;
        uint32_t size;
    } kMails[] = {{1700000100, 300}, {1700000200, 100}, {1700000300, 500}, {1700000400, 200}};
    // The size serves as the key to a mail, so each size may be used only once in this test.
    std::map<uint32_t, uint32_t> idOfSize;
    for (const auto& mail : kMails)
        idOfSize[mail.size] = AddMail(inbox, mail.ctime, mail.size, false, "Mail", "size report");
    // The call matters beyond its check: from here on the inbox has an index. None is requested
    // for the sent folder, which is what leaves its mail out of the size order below.
    ASSERT_NE(GetMailSizeIndex(inbox), nullptr);
    // Filed after the index was made, newest of all.
    idOfSize[400] = AddMail(inbox, 1700000500, 400, false, "Mail", "size report");
    // The largest and newest mail of all. It would lead the list if its folder were walked by
    // size; without a sort it comes last, since the sent folder follows the inbox.
    idOfSize[900] = AddMail(GetMailSentFolder(), 1700000600, 900, false, "SentMail", "size report");
    // Turns sizes into the id texts that Read yields. at() throws for a size that was not stored,
    // so a slip in the table shows at once.
    auto ids = [&](std::initializer_list<uint32_t> sizes) {
        std::vector<std::string> listed;
        for (uint32_t size : sizes)
            listed.push_back(std::to_string(idOfSize.at(size)));
        return listed;
    };
    Settings s;
    s.fields = {"SB"};
    s.words = {"report"};
    // Positions count from 0, and -1 means no such page. With two rows from head 2 the size order
    // gives positions 2 and 3, the sizes 300 and 200, with 0 as the previous start and 4 as the
    // next. Reversed from head 4 only the size 500 is left, so there is no next page.
    const struct {
        std::string sort;
        bool reverse;
        uint32_t fid;
        int32_t rows, head;
        std::vector<std::string> hits;
        int32_t prev, next;
    } kCases[] = {
        {"Size", false, inbox->GetID(), 0, -1, ids({500, 400, 300, 200, 100}), -1, -1},
        {"Size", true, inbox->GetID(), 0, -1, ids({100, 200, 300, 400, 500}), -1, -1},
        {"", false, inbox->GetID(), 0, -1, ids({400, 200, 500, 100, 300}), -1, -1},
        {"Size", false, 0, 0, -1, ids({500, 400, 300, 200, 100}), -1, -1},
        {"", false, 0, 0, -1, ids({400, 200, 500, 100, 300, 900}), -1, -1},
        {"Size", false, inbox->GetID(), 2, -1, ids({500, 400}), -1, 2},
        {"Size", false, inbox->GetID(), 2, 2, ids({300, 200}), 0, 4},
        {"Size", true, inbox->GetID(), 2, 4, ids({500}), 2, -1},
    };
    for (const auto& c : kCases) {
        s.sort = c.sort;
        s.reverse = c.reverse;
        s.fid = c.fid;
        s.rows = c.rows;
        // The folder part of the start is 0 in each case; only the head varies.
        const ElementPage page = Read(Prepared(s, c.head, 0));
        const std::string trace = c.sort + " reverse " + std::to_string(c.reverse) + " fid " + std::to_string(c.fid) +
                                  " rows " + std::to_string(c.rows) + " head " + std::to_string(c.head);
        EXPECT_EQ(page.hits, c.hits) << trace;
        EXPECT_EQ(page.prev, c.prev) << trace;
        EXPECT_EQ(page.next, c.next) << trace;
    }
}

TEST_F(MailSearchModel, TheTrashIsSearchedOnlyWhenUsed)
{
    // The mail is filed in the inbox first and then moved, so an unused Trash must hide it
    // completely: the inbox no longer has it either.
    MoveMailToTrash(AddMail(GetMailInboxFolder(), 1700000000, 100, false, "Mail", "in the trash"));
    const uint32_t trash = GetMailTrashFolder()->GetID();
    Settings settings;
    settings.fields = {"SB"};
    settings.words = {"trash"};
    HMailSearchCollection& search = Prepared(settings, -1, 0);
    // Both ways to the Trash are tried, the walk over all folders and the search of that folder by
    // its id; each must respect the setting.
    for (const uint32_t fid : {0u, trash}) {
        for (const bool used : {true, false}) {
            // Switched while the same search object is in use, so the setting has to be read anew
            // for each search and not once when the object is set up.
            UseTrash(used);
            search.SetProperty("FID", IntegerValue(static_cast<int32_t>(fid)));
            search.SetProperty("Rows", IntegerValue(0));
            EXPECT_EQ(search.GetProperty("Size")->GetInt(), used ? 1 : 0) << fid << " " << used;
        }
    }
}
