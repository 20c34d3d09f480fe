#include "transfer/DownloadFile.h"

#include <cstring>

#include "foundation/StdFile.h"
#include "foundation/SystemError.h"
#include "library/Digest.h"
#include "library/FileAttributes.h"
#include "protocol/RemoteFile.h"

bool OpenDownloadFile(StdFile& file, const Estring& path, Estring& errorText)
{
    // DenyWrite: a second download into the same file is refused.
    int rc = file.Open(path.Text(), OpenReadWrite | OpenWrite | OpenCreate | OpenAppend, DenyWrite);
    if (rc == 0)
        return true;
    errorText = "Error opening " + file.Name() + ": " + SystemErrorText(rc);
    return false;
}

void WriteDownloadAttributes(StdFile& file, const Estring& sizeText, const CRemoteFile& record)
{
    // Failures are silent: without attributes the scan merely ignores the file.
    SetTextAttribute(file, FileSizeAttribute, sizeText.Text());
    SetTextAttribute(file, Md5Attribute, DigestText(record.md5).Text());
    SetTextAttribute(file, SearchAttribute, record.searchText.Text());
}

int CloseCounting(StdFile& file, CRemoteFile& record)
{
    int flushed = file.Flush();
    uint64_t written = file.Size();
    bool known = file.Error() == 0;
    int closed = file.Close();
    int rc = flushed != 0 ? flushed : closed;
    if (rc != 0 && known && static_cast<int64_t>(written) < record.bytesDone)
        record.bytesDone = static_cast<int64_t>(written);
    return rc;
}

bool OverlapMatches(StdFile& file, uint64_t position, const char* bytes, int n)
{
    char local[ResumeOverlap];
    if (n > ResumeOverlap || file.Seek(position) != 0)
        return false;
    int32_t got = 0;
    if (file.Read(local, n, &got) != 0 || got != n)
        return false;
    return std::memcmp(local, bytes, static_cast<size_t>(n)) == 0;
}
