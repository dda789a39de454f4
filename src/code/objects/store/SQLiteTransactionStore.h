// The per-process transaction store and the end-of-request commit phase.
// When a request writes two or more stores, each is attached to one shared
// connection whose main database is a scratch file of this process in the
// data folder's "transaction" folder; SQLite then commits all of them in one
// multi-file transaction. Stores commit for real only once the program shell
// has entered its final commit phase.
#pragma once

class HSQLiteDatabase;

// Called once at start, before any other SQLite call and before any second
// thread: makes SQLite single-threaded and allocate from the small-block pool,
// creates the transaction store for "<transactionFolder>/<process id>" and
// makes sure the folder exists (HFileException cause 1 when it cannot be
// made); a temporary folder, when given, is made the same way and becomes
// SQLite's folder for temporary files.
void SetUpTransactionStore(const char* transactionFolder, const char* temporaryFolder);
// Called at the end of the run and on error exits: stores still attached
// leave it without committing, the shared transaction is rolled back, the
// connection closed and its file deleted; the transaction store is gone.
void DiscardTemporaryDatabase();
// The parent to open stores with so that they commit together; null before
// SetUpTransactionStore and after DiscardTemporaryDatabase.
HSQLiteDatabase* GetTransactionStore();

// Set by the program shell when the request enters its end-of-request commit
// (after it starts ignoring SIGTERM); never cleared.
void SetFinalPhase();
bool IsFinalPhase();
