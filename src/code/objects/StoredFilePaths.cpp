// Stored-file paths (see StoredFilePaths.h).
#include "objects/StoredFilePaths.h"

#include "TXTools/HStringArray.h"
#include "TXTools/PathChecks.h"
#include "objects/HFileActions.h"
#include "objects/HGeneralSystem.h"
#include "objects/ObjectLookup.h"

// Builds paths below the general system object's file folder, from a folder name with one or two
// ids or from a list of parts, and queues moves between such paths. MakeFilePath empties its
// output before checking its input, so a refusal leaves no old path behind, and
// QueueStoredFileMove queues nothing on that refusal.
int MakeFilePath(HBasicString<>& path, const char* folder, uint32_t id1, uint32_t id2)
{
    path.Empty();
    if (!folder || !*folder || id1 == 0)
        return 0;
    const char* files = GetGeneralSystem()->GetFileDirectory();
    if (id2 != 0)
        path.Format("%s/%s/%u/%u", files, folder, id1, id2);
    else
        path.Format("%s/%s/%u", files, folder, id1);
    return 1;
}

bool MakeFilePathFromParts(HBasicString<>& out, const HStringArray& parts)
{
    out = GetGeneralSystem()->GetFileDirectory();
    // Holds the parts without the file folder, so that the check at the end judges them alone.
    HBasicString<> relative;
    for (int32_t i = 0; i < parts.GetSize(); ++i) {
        const HBasicString<>& part = parts.GetAt(i);
        // On false, out may already hold part of a path, so it is usable only after true.
        if (part.IsEmpty())
            return false;
        out += '/';
        out += part;
        if (i > 0)
            relative += '/';
        relative += part;
    }
    return IsSafePath(relative.GetText());
}

bool QueueStoredFileMove(HFileActions& actions, const char* folder, uint32_t id1, uint32_t id2,
                         const char* folder2, uint32_t id3, uint32_t id4)
{
    HBasicString<> source;
    HBasicString<> destination;
    if (!MakeFilePath(source, folder, id1, id2) || !MakeFilePath(destination, folder2 ? folder2 : folder, id3, id4))
        return false;
    actions.QueueFileMove(source.GetText(), destination.GetText(), false);
    return true;
}
