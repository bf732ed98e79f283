#include "DescriptorFinder.h"

#include "CollectorFolder.h"
#include "FileSystem.h"
#include "PlayerName.h"
#include "ShownText.h"

#include <algorithm>
#include <cerrno>

#include <dirent.h>
#include <sys/stat.h>

namespace {

QString shown(QByteArrayView path)
{
    return ShownText::name(path);
}

FoundDescriptor refusal(const QByteArray& path, const QByteArray& player, const QString& reason)
{
    FoundDescriptor refused;
    refused.path = path;
    refused.player = player;
    refused.error = FileSystem::failure(shown(path), reason);
    return refused;
}

FoundDescriptor notice(const QString& text, dev_t device = 0, ino_t inode = 0)
{
    FoundDescriptor told;
    told.kind = FoundDescriptor::Kind::Notice;
    told.notice = text;
    told.device = device;
    told.inode = inode;
    return told;
}

// The DT_ type of what lies at path, for a file system whose listings do not say.
unsigned char typeAt(const QByteArray& path)
{
    struct stat status {};
    if (::lstat(path.constData(), &status) != 0)
        return DT_REG; // gone since it was listed: its check says so
    return S_ISDIR(status.st_mode) ? DT_DIR : S_ISLNK(status.st_mode) ? DT_LNK : DT_REG;
}

} // namespace

// One folder being walked, and how far the walk is in it.
struct DescriptorFinder::Folder {
    std::shared_ptr<const FolderListing> listing;
    std::size_t next = 0;
    QByteArray player; // of every descriptor below
    CollectorFolder::LatestCopies latest;
    bool branches = false; // its folders are given as branches
};

// A folder left to another finder, with the folders the walk was in when
// it met it: they say whose it is, and where a loop would lead.
struct FinderBranch {
    qsizetype pathIndex = 0;
    QByteArray path;
    QByteArray name;
    QByteArray pathPlayer;
    bool inCollector = false;
    FinderOptions options;
    std::vector<DescriptorFinder::Folder> above;
};

DescriptorFinder::DescriptorFinder(const QList<QByteArray>& paths, const FinderOptions& options)
    : m_paths(paths)
    , m_options(options)
    , m_pathGave(std::size_t(paths.size()), false)
{
}

DescriptorFinder::DescriptorFinder(std::shared_ptr<const FinderBranch> branch)
    : m_paths{branch->path}
    , m_nextPath(1)
    , m_options(branch->options)
    , m_walk(branch->above)
    , m_branch(std::move(branch))
    , m_pathPlayer(m_branch->pathPlayer)
    , m_inCollector(m_branch->inCollector)
    , m_pathGave(1, false)
{
    m_options.branchingWidth = 0;
}

DescriptorFinder::~DescriptorFinder() = default;

void DescriptorFinder::branchGave(const FinderBranch& branch)
{
    m_pathGave[std::size_t(branch.pathIndex)] = true;
}

bool DescriptorFinder::gave() const
{
    return std::find(m_pathGave.begin(), m_pathGave.end(), true) != m_pathGave.end();
}

QList<QByteArray> DescriptorFinder::emptyPaths() const
{
    QList<QByteArray> empty;
    for (qsizetype path = 0; path < m_nextPath; ++path) {
        if (!m_pathGave[std::size_t(path)])
            empty << m_paths.at(path);
    }
    return empty;
}

// Starts on the next path: true when it gives an entry at once (a file, an
// error or a notice), false when its walk begins or it gives nothing.
bool DescriptorFinder::startPath(const QByteArray& path, FoundDescriptor* found)
{
    m_inCollector = false;
    struct stat status {};
    const bool resolves = ::stat(path.constData(), &status) == 0;
    if (resolves && S_ISDIR(status.st_mode)) {
        m_pathPlayer = PlayerName::ofFolder(path);
        return enter(path, {}, found);
    }
    m_pathGave[std::size_t(m_nextPath - 1)] = true;
    if (!resolves && ::lstat(path.constData(), &status) != 0) {
        // Not a descriptor of anyone's: no verdict, no player.
        const int reason = errno;
        m_pathErrors << FileSystem::failure(shown(path), reason == ENOENT ? QStringLiteral("no such file or folder")
                                                                          : FileSystem::systemReason(reason));
        return false;
    }
    const QByteArray player = PlayerName::ofFile(path);
    const Car* car = CarCatalogue::descriptorNameOf(QByteArrayView(path).sliced(path.lastIndexOf('/') + 1)).car;
    if (!car)
        car = m_options.givenCar;
    if (!car) {
        *found = refusal(path, player, QStringLiteral("the name says no car; name one with --car"));
        return true;
    }
    *found = FoundDescriptor{};
    found->path = path;
    found->player = player;
    found->car = car;
    found->device = status.st_dev;
    found->inode = status.st_ino;
    return true;
}

// Opens a folder for the walk. True when that gives an entry at once: the
// reason it cannot be read, or the notice of a loop, which is passed by.
bool DescriptorFinder::enter(const QByteArray& folder, QByteArrayView name, FoundDescriptor* found)
{
    QByteArray player;
    if (m_walk.empty())
        player = m_pathPlayer; // what lies in the path itself
    else if (m_walk.size() > 1)
        player = m_walk.back().player;
    else if (m_options.playerDepth0 || (!m_inCollector && PlayerName::isGameFolder(name)))
        player = m_pathPlayer;
    else
        player = name.toByteArray();

    std::shared_ptr<const FolderListing> listing = FolderListing::of(folder);
    if (listing->error != 0) {
        m_pathGave[std::size_t(m_nextPath - 1)] = true;
        *found = refusal(folder, player,
                         QStringLiteral("the folder cannot be read: %1").arg(FileSystem::systemReason(listing->error)));
        return true;
    }
    for (const Folder& ancestor : m_walk) {
        if (ancestor.listing->device == listing->device && ancestor.listing->inode == listing->inode) {
            *found = notice(QStringLiteral("%1: a loop back to %2, not followed").arg(shown(folder), shown(ancestor.listing->path)));
            return true;
        }
    }
    if (m_walk.empty())
        m_inCollector = CollectorFolder::isCollectorFolder(*listing);
    CollectorFolder::LatestCopies latest;
    if (m_inCollector && !m_options.allCopies)
        latest = CollectorFolder::LatestCopies(*listing);
    const bool branches = m_options.branchingWidth > 0
        && std::count_if(listing->entries.begin(), listing->entries.end(),
                         [](const FolderListing::Entry& entry) { return entry.type == DT_DIR; })
            >= m_options.branchingWidth;
    m_walk.push_back({std::move(listing), 0, std::move(player), latest, branches});
    return false;
}

bool DescriptorFinder::next(FoundDescriptor* found)
{
    for (;;) {
        if (m_branch && !m_branchEntered) {
            m_branchEntered = true;
            if (enter(m_branch->path, m_branch->name, found))
                return true;
            continue;
        }
        if (m_walk.empty()) {
            if (m_nextPath >= m_paths.size())
                return false;
            ++m_nextPath;
            if (startPath(m_paths.at(m_nextPath - 1), found))
                return true;
            continue;
        }

        Folder& folder = m_walk.back();
        const FolderListing& listing = *folder.listing;
        if (folder.next == listing.entries.size()) {
            m_walk.pop_back();
            continue;
        }
        const FolderListing::Entry& entry = listing.entries[folder.next++];
        const QByteArrayView name = listing.name(entry);
        dev_t device = listing.device;
        ino_t inode = entry.inode;
        QByteArray path;
        unsigned char type = entry.type;
        if (type == DT_UNKNOWN)
            type = typeAt(path = listing.pathOf(entry));
        if (type == DT_LNK) {
            if (path.isEmpty())
                path = listing.pathOf(entry);
            struct stat target {};
            const bool resolves = ::stat(path.constData(), &target) == 0;
            if (resolves && S_ISDIR(target.st_mode)) {
                if (!m_options.followLinks) {
                    *found = notice(QStringLiteral("%1: a link to a folder, not followed (--follow follows it)").arg(shown(path)),
                                    device, inode);
                    return true;
                }
                type = DT_DIR;
            } else if (resolves && m_options.followLinks) {
                // Followed, it is the file it leads to.
                device = target.st_dev;
                inode = target.st_ino;
            }
        }
        if (type == DT_DIR) {
            if (path.isEmpty())
                path = listing.pathOf(entry);
            if (folder.branches) {
                auto branch = std::make_shared<FinderBranch>();
                branch->pathIndex = m_nextPath - 1;
                branch->path = path;
                branch->name = name.toByteArray();
                branch->pathPlayer = m_pathPlayer;
                branch->inCollector = m_inCollector;
                branch->options = m_options;
                branch->above = m_walk;
                for (Folder& above : branch->above)
                    above.next = above.listing->entries.size();
                *found = FoundDescriptor{};
                found->kind = FoundDescriptor::Kind::Branch;
                found->branch = std::move(branch);
                return true;
            }
            if (enter(path, name, found))
                return true;
            continue;
        }

        const CarCatalogue::DescriptorName descriptor = CarCatalogue::descriptorNameOf(name);
        if (!descriptor.car)
            continue;
        m_pathGave[std::size_t(m_nextPath - 1)] = true;
        if (!folder.latest.isLatest(descriptor))
            continue;
        if (path.isEmpty())
            path = listing.pathOf(entry);
        *found = FoundDescriptor{};
        found->path = path;
        found->player = folder.player;
        found->car = descriptor.car;
        found->device = device;
        found->inode = inode;
        return true;
    }
}
