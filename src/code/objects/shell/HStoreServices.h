// The program shell's store services as the object model sees them: opening
// and creating stores by name in the data folder, and recording a store's
// failure for the error page. They depend on the request (its method, the
// system's read-only switch, the request's transaction store), which only the
// shell knows; its system object implements this interface and registers it.
#pragma once

#include <cstdint>

class HDatabase;

class HStoreServices {
public:
    // Opens the store named name (lower-cased and made a store path in the
    // data folder; with fullPath the name is the path), for reading or
    // writing by mode and the request, attached to the request's transaction
    // store when attach is set. 1 when open (at once when it already was);
    // 0 for an empty name or when no file exists (the missing file is
    // recorded). Any other failure is recorded and thrown: HServerException
    // 102 when the store is held by another process, else 401.
    virtual int OpenDatabase(HDatabase* store, const char* name, int mode, uint32_t id, const char* extension,
                             int fullPath, int retrySeconds, int attach) = 0;
    // Creates the store file named name (lower-cased) and leaves it open for
    // writing; HServerException 402 for an empty name or a failure (recorded).
    virtual void CreateDatabase(HDatabase* store, const char* name, uint32_t id, const char* extension) = 0;
    // Records the store's error code and text with the file name.
    virtual void ReportDatabaseError(HDatabase* store, const char* fileName) = 0;

protected:
    ~HStoreServices() = default;
};

// The registered store services; HServerException 501 when none are.
HStoreServices* GetStoreServices();
// Called by the system object when it is made (and with null when it goes).
void SetStoreServices(HStoreServices* services);
