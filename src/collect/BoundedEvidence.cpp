#include "BoundedEvidence.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>

namespace BoundedEvidence {

namespace {

qsizetype sizeOf(const QJsonValue& entry)
{
    return QJsonDocument(entry.toObject()).toJson(QJsonDocument::Compact).size() + 1;
}

} // namespace

void bound(CollectRecord& record)
{
    const std::array<QJsonArray*, 3> lists{&record.tweaks, &record.missing, &record.differences};
    const std::array<qint64*, 3> totals{&record.tweaksTotal, &record.missingTotal, &record.differencesTotal};
    // The budget is shared out in turn, one entry of each list at a time, so
    // a long list of one kind never crowds out the others.
    std::array<QJsonArray, 3> kept;
    for (std::size_t i = 0; i < lists.size(); ++i)
        *totals[i] = lists[i]->size();
    qsizetype spent = 0;
    std::array<bool, 3> full{};
    for (qsizetype at = 0; at < MaxEntries; ++at) {
        bool any = false;
        for (std::size_t i = 0; i < lists.size(); ++i) {
            const QJsonArray& whole = *lists[i];
            if (full[i] || at >= whole.size())
                continue;
            const qsizetype size = sizeOf(whole[at]);
            if (spent + size > BudgetBytes) {
                full[i] = true;
                continue;
            }
            spent += size;
            kept[i].append(whole[at]);
            any = true;
        }
        if (!any)
            break;
    }
    for (std::size_t i = 0; i < lists.size(); ++i)
        *lists[i] = kept[i];
}

} // namespace BoundedEvidence
