#include "PublicRecord.h"

#include <QDir>
#include <QFileInfo>

namespace PublicRecord {

CollectRecord of(const CollectRecord& record, const QString& dir)
{
    CollectRecord shown = record;
    shown.sender.clear();
    // Its bytes are the server's path.
    shown.pathBase64.clear();
    if (!record.path.isEmpty())
        shown.path = record.player + u'/' + QFileInfo(record.path).fileName();
    // Words may name a file within the collector's folder.
    const QString within = QDir::cleanPath(dir) + u'/';
    for (QString* words : {&shown.error, &shown.reason, &shown.kept})
        words->replace(within, QString());
    return shown;
}

} // namespace PublicRecord
