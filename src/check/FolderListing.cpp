#include "FolderListing.h"

#include <algorithm>
#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::unique_ptr<FolderListing> FolderListing::of(const QByteArray& path)
{
    auto listing = std::make_unique<FolderListing>();
    listing->path = path;
    // The system's calls themselves, not opendir(), which looks at the
    // folder once more than the walk needs: reading folders is most of a
    // walk's cost.
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat status {};
    if (fd < 0 || ::fstat(fd, &status) != 0) {
        listing->error = errno;
        if (fd >= 0)
            ::close(fd);
        return listing;
    }
    listing->device = status.st_dev;
    listing->inode = status.st_ino;
    alignas(dirent64) char buffer[32 * 1024];
    for (;;) {
        const ssize_t got = ::getdents64(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            listing->error = errno;
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            const QByteArrayView name(entry->d_name);
            if (name != "." && name != "..") {
                listing->entries.push_back({entry->d_ino, quint32(listing->names.size()), quint32(name.size()), entry->d_type});
                listing->names.append(name);
            }
            at += entry->d_reclen;
        }
    }
    ::close(fd);
    listing->names.squeeze();
    const FolderListing& sorted = *listing;
    std::sort(listing->entries.begin(), listing->entries.end(),
              [&sorted](const Entry& a, const Entry& b) { return sorted.name(a) < sorted.name(b); });
    return listing;
}

QByteArray FolderListing::pathOf(const Entry& entry) const
{
    QByteArray joined = path;
    if (!joined.endsWith('/'))
        joined += '/';
    return joined.append(name(entry));
}
