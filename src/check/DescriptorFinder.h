#pragma once

#include "CarCatalogue.h"
#include "FolderListing.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <set>
#include <vector>

#include <sys/types.h>

struct FinderBranch;

// What the walk gives, in its order: a descriptor to check (or a path that
// could not be looked into), a notice of what it passed by, or, when asked
// for, a folder whose walk is left to another finder.
struct FoundDescriptor {
    enum class Kind { Descriptor, Notice, Branch };

    Kind kind = Kind::Descriptor;
    QByteArray path; // as the system gives it
    QByteArray player;
    const Car* car = nullptr;
    QString error; // set when the path cannot be checked: it names the path and says why
    // Which file it is: with its car, a descriptor found again is checked
    // once (FirstMeetings). Of a notice of a link, the link.
    dev_t device = 0;
    ino_t inode = 0;
    QString notice;                              // Kind::Notice
    std::shared_ptr<const FinderBranch> branch; // Kind::Branch: DescriptorFinder(branch, ...) walks it
};

struct FinderOptions {
    const Car* givenCar = nullptr; // of a file given directly whose name says no car
    bool followLinks = false;      // links to folders below a path are walked too
    bool allCopies = false;        // in a collector's folder, every copy a player sent
    bool playerDepth0 = false;     // each path is one player's
    // A folder that holds this many folders or more gives them as branches,
    // for other finders to walk at the same time; 0: none is.
    std::ptrdiff_t branchingWidth = 0;
};

// Every descriptor that paths name, one at a time: a file given directly, or,
// below a folder at any depth, each file whose name says a car
// (CarCatalogue::descriptorNameOf). A file given directly whose name says
// none takes givenCar, or is an error. Names and paths stay the system's
// bytes throughout.
//
// The paths are taken in the order given, and a folder's entries in the
// byte order of their names, depth first. A link to a folder below a path
// is not followed, as find does not, unless followLinks; a path itself is
// always followed. A loop is never walked round. The walk gives a file it
// meets again too: FirstMeetings passes it by.
// A folder that cannot be read is an error and the rest goes on; a path
// that is not there is no descriptor at all (pathErrors).
//
// A descriptor's player is the first folder below the path given, unless
// that is one of the game's folders or the file lies in the path itself:
// then it is the path's own name (PlayerName::ofFolder). With
// playerDepth0, always the path's own name.
//
// In a collector's folder (it holds verdicts.jsonl), the first folder is
// the sender's whatever its name, and only each sender's latest copy of a
// car is found, unless allCopies.
//
// Only the folders being walked are held. With a branching width, a folder
// that holds as many folders gives each of them as a branch instead of
// walking into it: the walks of the branches, each given in its branch's place,
// make the walk without branches.
class DescriptorFinder
{
public:
    // Folders in one folder from which a run on many threads has each
    // walked on its own: fewer are walked into, as a league's folder of
    // players is reached through a few.
    static constexpr std::ptrdiff_t BranchingWidth = 8;

    DescriptorFinder(const QList<QByteArray>& paths, const FinderOptions& options);
    // The walk of one branch another finder gave, on its options.
    explicit DescriptorFinder(std::shared_ptr<const FinderBranch> branch);
    ~DescriptorFinder();
    DescriptorFinder(const DescriptorFinder&) = delete;
    DescriptorFinder& operator=(const DescriptorFinder&) = delete;

    // False once every path is done.
    bool next(FoundDescriptor* found);

    // A branch this finder gave held a descriptor, or an error.
    void branchGave(const FinderBranch& branch);
    // Whether the walk met a descriptor, or gave an error.
    bool gave() const;

    // The paths that held no descriptor and gave no error, in the order
    // given: complete once next has returned false and each branch's
    // walk is told of (branchGave).
    QList<QByteArray> emptyPaths() const;

    // Why each path that is not there (or cannot be looked at) was passed
    // by, naming it, in the order given: complete once next has returned false.
    QStringList pathErrors() const { return m_pathErrors; }

private:
    struct Folder;
    friend struct FinderBranch;

    bool startPath(const QByteArray& path, FoundDescriptor* found);
    bool enter(const QByteArray& folder, QByteArrayView name, FoundDescriptor* found);

    QList<QByteArray> m_paths;
    qsizetype m_nextPath = 0;
    FinderOptions m_options;
    std::vector<Folder> m_walk;
    std::shared_ptr<const FinderBranch> m_branch; // the branch walked, if that is all
    bool m_branchEntered = false;

    // The path being walked: its player, and whether it is a collector's folder.
    QByteArray m_pathPlayer;
    bool m_inCollector = false;
    std::vector<bool> m_pathGave;
    QStringList m_pathErrors;
};
