#pragma once

#include "DescriptorFinder.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>
#include <utility>

// What a walk gives, taken in its order: a descriptor is checked the first
// time its file is met as its car's, and a link to a folder is told of once.
class FirstMeetings
{
public:
    // Whether found is to be taken: false for a file met again, with the
    // notice of that in told, and for a link told of already.
    bool take(const FoundDescriptor& found, std::optional<QString>* told);

private:
    using FileKey = std::tuple<dev_t, ino_t, const Car*>;
    struct FileKeyHash {
        std::size_t operator()(const FileKey& file) const;
    };

    // Each file found, with where in m_paths the path it was found under
    // starts: a league's paths end to end cost little more than their bytes.
    std::unordered_map<FileKey, qsizetype, FileKeyHash> m_met;
    QByteArray m_paths;
    std::set<std::pair<dev_t, ino_t>> m_linksTold;
};
