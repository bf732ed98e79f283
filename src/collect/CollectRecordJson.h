#pragma once

#include "CollectRecord.h"

#include <QByteArrayView>
#include <QJsonObject>

#include <optional>

// A collector's record as its line in verdicts.jsonl: the only place its
// fields are written, each kind with its own (docs/verdict-record.md and
// its schema), and where they are read back, at start, from the logs.
// "prev" is the log's own (VerdictLog).
namespace CollectRecordJson {

QJsonObject write(const CollectRecord& record);
// Nothing for an object that is no record of the collector's: no status it
// knows. A field missing is left empty.
std::optional<CollectRecord> read(const QJsonObject& object);
std::optional<CollectRecord> readLine(QByteArrayView line);

// The car as the record writes it, for the events too: its name, or null.
QJsonValue car(const CollectRecord& record);
// A check setup's proof (reference, rules, tool) taken into a record.
void addProof(CollectRecord& record, const QJsonObject& proof);

} // namespace CollectRecordJson
