// Temporary files of a request (see HTemporaryFile.h).
#include "QV/system/root/HTemporaryFile.h"

#include <unistd.h>

#include <cstdlib>

#include "QV/system/root/HSystem.h"
#include "TXTools/files/Directories.h"
#include "TXTools/process/HException.h"

namespace {

constexpr int kNotMade = 101;

} // namespace

HTemporaryFile::HTemporaryFile(const char* prefix)
{
    // Without a configured folder the file goes to "/tmp".
    const char* folder = HSystem::GetInstance().GetTempDirectory();
    const std::string place = folder && *folder ? folder : "/tmp";
    // An installation whose temporary folder went missing gets it back.
    CreateDirectoryPath(place.c_str(), true);
    m_path = place + "/" + prefix + "XXXXXX";
    // mkstemp replaces the six X characters inside m_path itself, so the member then holds the
    // real name.
    const int descriptor = mkstemp(m_path.data());
    if (descriptor < 0 || !(m_stream = fdopen(descriptor, "wb"))) {
        // When fdopen fails, the file already exists and its descriptor is open. Both are undone
        // here because no destructor runs for an object whose constructor throws.
        if (descriptor >= 0) {
            close(descriptor);
            unlink(m_path.c_str());
        }
        m_path.clear();
        HTHROW(HServerException, kNotMade);
    }
}

HTemporaryFile::~HTemporaryFile()
{
    if (m_stream)
        std::fclose(m_stream);
    if (!m_path.empty())
        unlink(m_path.c_str());
}

void HTemporaryFile::Finish()
{
    if (!m_stream)
        return;
    // An earlier failed write shows in ferror, a failed last flush in fclose. The stream is
    // cleared before throwing, so the destructor removes the file without closing twice.
    const bool failed = std::ferror(m_stream) != 0;
    const bool closed = std::fclose(m_stream) == 0;
    m_stream = nullptr;
    if (failed || !closed)
        HTHROW(HServerException, kNotMade);
}
