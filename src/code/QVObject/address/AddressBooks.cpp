// The address books and the batched deletion of their cards (see
// AddressBooks.h). A commit drops every loaded object, so each batch looks
// its objects up again from the root.
#include "QVObject/address/AddressBooks.h"

#include <vector>

#include "QVObject/address/AddressRights.h"
#include "QVObject/address/AddressStore.h"
#include "QVObject/common/FormPost.h"
#include "TXTools/values/Clock.h"
#include "TXTools/process/HException.h"
#include "objects/model/CreatorInfo.h"
#include "objects/model/HCollection.h"
#include "objects/store/HDatabase.h"
#include "objects/model/HIterator.h"
#include "objects/model/HPersist.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Maintains address books and deletes their cards in committed batches within a time limit.
// DeleteAddressCards checks the rights once and then runs DeletePhase for the persons and after
// them for the companies; each phase repeats DeleteBatch and a commit until no card is left or
// time is up. A result of 1 means that the work so far is stored and the same call has to be made
// again. DeleteAddressBook builds on this and drops the book only after its cards are gone.
constexpr int kNoBook = 15120;
constexpr int kBatchSize = 101;
constexpr int32_t kDeadlineSeconds = 180;
constexpr int kDone = 0;
constexpr int kNotFinished = 1;

// Mode -1 stands for the cards of all books, 0 for cards without a book and a positive mode for
// the book of that id.
void RequireCardDeletion(int64_t mode)
{
    if (mode == -1) {
        RequireAddressAdmin();
    } else {
        const auto bookID = static_cast<uint32_t>(mode);
        RequireAddressLogin();
        // An unknown book is refused for administrators too; they are spared only the manager and
        // writable checks below.
        if (bookID != 0 && !FindAddressBook(bookID))
            HTHROW(HQVException, kNoBook);
        if (!IsAddressAdministrator()) {
            RequireAddressBookManager(bookID);
            CheckAddressBookWritable(bookID);
        }
    }
    RequireFormPost();
}

// One kind of card: where the cards of a mode are found, which qualify and
// what is done to each before it goes.
struct CardPhase {
    // Also the set from which cards are removed, even when they were found through a book's list.
    HObject* (*allCards)();
    const char* bookList;
    // Spares cards with a "Private" value in modes -1 and 0; deleting a book's cards takes them as
    // well.
    bool keepPrivate;
    // May be null, then the cards go without preparation.
    void (*prepare)(HObject*);
};

// The cards to walk for the mode; null when a book has none.
HCollection* PhaseCards(const CardPhase& phase, int64_t mode)
{
    if (mode > 0)
        return InterfaceOf<HCollection>(GetAddressBook(static_cast<uint32_t>(mode))->GetRelation(phase.bookList));
    return InterfaceOf<HCollection>(phase.allCards());
}

// A book's own list is already the right selection, so nothing in it is filtered.
bool Qualifies(const CardPhase& phase, int64_t mode, HObject* card)
{
    if (mode > 0)
        return true;
    if (phase.keepPrivate && !card->GetProperty("Private")->IsEmpty())
        return false;
    return mode != 0 || GetCardBookID(card) == 0;
}

// kFull says that more cards may follow, kAllDone that the walk reached its end.
enum class BatchEnd { kAllDone, kFull, kTimedOut };

// Collects and prepares up to one batch, then removes it from the cards set.
BatchEnd DeleteBatch(const CardPhase& phase, int64_t mode, int32_t deadline)
{
    HCollection* cards = PhaseCards(phase, mode);
    if (!cards)
        return BatchEnd::kAllDone;
    std::vector<uint32_t> ids;
    BatchEnd end = BatchEnd::kAllDone;
    for (HIterator* it = cards->GetIterator(); it->HasNext();) {
        HObject* card = it->GetNext();
        if (!card || !Qualifies(phase, mode, card))
            continue;
        if (phase.prepare)
            phase.prepare(card);
        // Only the id is noted, because removing cards during the walk would change the collection
        // under the iterator.
        ids.push_back(card->GetID());
        if (ids.size() == kBatchSize) {
            end = BatchEnd::kFull;
            break;
        }
        // Tested after a card is noted, so even a late batch removes at least one qualifying card
        // and repeated calls get ahead.
        if (GetNow() > deadline) {
            end = BatchEnd::kTimedOut;
            break;
        }
    }
    auto* set = InterfaceOf<HCollection>(phase.allCards());
    for (uint32_t id : ids)
        set->RemoveByID(id);
    return end;
}

// Pointers to address objects obtained before this call must not be used after it.
void CommitAndReloadAddressStore()
{
    HDatabase* store = GetAddressRoot()->GetStore();
    if (!store->CommitAndReload(0))
        HTHROW(HServerException, 101);
}

// kDone when the phase has no card left, kNotFinished when time ran out.
int DeletePhase(const CardPhase& phase, int64_t mode, int32_t deadline)
{
    for (;;) {
        const BatchEnd end = DeleteBatch(phase, mode, deadline);
        // Commits before looking at the clock, so a timed-out batch is kept. For 250 cards the
        // batches are 101, 101 and 48.
        CommitAndReloadAddressStore();
        // Past the deadline even a finished phase reports 1; the next call finds it empty and
        // moves on.
        if (end == BatchEnd::kTimedOut || GetNow() > deadline)
            return kNotFinished;
        if (end == BatchEnd::kAllDone)
            return kDone;
    }
}

}  // namespace

// One instance for the whole program, handed out for writing; DeleteAddressCards reads its steps
// when it starts.
HAddressRemovalSteps& GetAddressRemovalSteps()
{
    static HAddressRemovalSteps steps;
    return steps;
}

uint32_t AddAddressBook(const char* name)
{
    RequireAddressManager();
    auto* books = InterfaceOf<HCollection>(GetAddressBooks());
    HPersist* book = CreateObjectByClassName("Object", GetAddressRoot());
    if (!books->Add(book))
        HTHROW(HServerException, 502);
    book->SetProperty("Name", name ? name : "");
    SetCreatorInfo(book, nullptr);
    SetModifierInfo(book, nullptr);
    return book->GetID();
}

void RenameAddressBook(uint32_t bookID, const char* name)
{
    // Id 0 means "no book" and so has nothing to rename.
    if (bookID == 0)
        HTHROW(HQVException, kNoBook);
    RequireAddressBookManager(bookID);
    HTarget* book = GetAddressBook(bookID);
    book->SetProperty("Name", name ? name : "");
    SetModifierInfo(book, nullptr);
}

int DeleteAddressBook(uint32_t bookID)
{
    if (bookID == 0)
        HTHROW(HQVException, kNoBook);
    // The book stays while cards remain, so that the next call can still find them through it.
    if (DeleteAddressCards(bookID) == kNotFinished)
        return kNotFinished;
    InterfaceOf<HCollection>(GetAddressBooks())->RemoveByID(bookID);
    return kDone;
}

int DeleteAddressCards(int64_t mode)
{
    // Modes below -1 do nothing and are answered before any right is checked.
    if (mode < -1)
        return kDone;
    RequireCardDeletion(mode);
    // Both phases share this one deadline; the companies do not get 180 seconds of their own.
    const int32_t deadline = GetNow() + kDeadlineSeconds;
    const HAddressRemovalSteps& steps = GetAddressRemovalSteps();
    const CardPhase persons{&GetAddressPersonCards, "Persons", true, steps.preparePerson};
    const CardPhase companies{&GetAddressCompanyCards, "Companies", false, steps.prepareCompany};
    // The companies start only once the persons are finished, as || stops at the first true side.
    if (DeletePhase(persons, mode, deadline) == kNotFinished || DeletePhase(companies, mode, deadline) == kNotFinished)
        return kNotFinished;
    // Reached only when both phases are complete, so an interrupted run leaves "Max" as it was.
    if (mode == -1) {
        GetChildObject(GetAddressCompanyObject(), "Sign", IFACE_TARGET, "Object")->SetProperty("Max", 0);
    }
    return kDone;
}
