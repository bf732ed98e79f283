#include "CollectRecordJson.h"

#include <QJsonDocument>

namespace CollectRecordJson {

namespace {

using Status = CollectRecord::Status;

QJsonValue orNull(const QString& text)
{
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

QJsonValue orNull(const std::optional<QString>& text)
{
    return text ? QJsonValue(*text) : QJsonValue();
}

void insertIf(QJsonObject& object, bool present, const QString& key, const QJsonValue& value)
{
    if (present)
        object.insert(key, value);
}

QString text(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toString();
}

std::optional<QString> textOrNull(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

qint64 number(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toInteger();
}

QJsonArray list(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toArray();
}

QJsonObject keptFile(const CollectRecord& record)
{
    QJsonObject object{
        {QStringLiteral("path"), record.path},
        {QStringLiteral("player"), record.player},
        {QStringLiteral("car"), car(record)},
        {QStringLiteral("kind"), orNull(record.kind)},
        {QStringLiteral("lines"), record.lines},
        {QStringLiteral("tweaks"), record.tweaks},
        {QStringLiteral("tweaks_total"), record.tweaksTotal},
        {QStringLiteral("missing"), record.missing},
        {QStringLiteral("missing_total"), record.missingTotal},
        {QStringLiteral("differences"), record.differences},
        {QStringLiteral("differences_total"), record.differencesTotal},
        {QStringLiteral("reference"), orNull(record.reference)},
        {QStringLiteral("rules"), orNull(record.rules)},
        {QStringLiteral("received_at"), record.receivedAt},
    };
    insertIf(object, !record.pathBase64.isEmpty(), QStringLiteral("path_base64"), record.pathBase64);
    insertIf(object, !record.playerBase64.isEmpty(), QStringLiteral("player_base64"), record.playerBase64);
    insertIf(object, record.isVerdict(), QStringLiteral("version"), record.version);
    insertIf(object, record.isVerdict(), QStringLiteral("version_sha256"), record.versionSha256);
    insertIf(object, record.status == Status::Error, QStringLiteral("error"), record.error);
    return object;
}

// A refusal, or a file cut off by a stop.
QJsonObject transfer(const CollectRecord& record)
{
    const bool refused = record.status == Status::Refused;
    QJsonObject object{
        {QStringLiteral("reason"), record.reason},
        {QStringLiteral("player"), refused ? orNull(record.player) : QJsonValue(record.player)},
        {QStringLiteral("name"), record.name},
        {QStringLiteral("received"), record.received},
    };
    insertIf(object, refused, QStringLiteral("code"), record.code);
    insertIf(object, !record.claimedPlayer.isEmpty(), QStringLiteral("claimed_player"), record.claimedPlayer);
    insertIf(object, !refused || !record.kept.isEmpty(), QStringLiteral("kept"), record.kept);
    insertIf(object, record.heldBack > 0, QStringLiteral("held_back"), record.heldBack);
    return object;
}

} // namespace

QJsonObject write(const CollectRecord& record)
{
    QJsonObject object = record.isKeptFile() ? keptFile(record) : transfer(record);
    object.insert(QStringLiteral("status"), CollectRecord::statusName(record.status));
    object.insert(QStringLiteral("size"), record.size);
    object.insert(QStringLiteral("time"), record.time);
    object.insert(QStringLiteral("tool"), record.tool);
    // A public record leaves it out.
    insertIf(object, !record.sender.isEmpty(), QStringLiteral("sender"), record.sender);
    return object;
}

std::optional<CollectRecord> read(const QJsonObject& object)
{
    const std::optional<Status> status = CollectRecord::statusNamed(text(object, "status"));
    if (!status)
        return std::nullopt;
    CollectRecord record;
    record.status = *status;
    record.player = text(object, "player");
    record.sender = text(object, "sender");
    record.size = number(object, "size");
    record.time = text(object, "time");
    record.tool = text(object, "tool");
    record.car = text(object, "car");
    if (record.isKeptFile()) {
        record.path = text(object, "path");
        record.pathBase64 = text(object, "path_base64");
        record.playerBase64 = text(object, "player_base64");
        record.kind = text(object, "kind");
        record.lines = number(object, "lines");
        record.tweaks = list(object, "tweaks");
        record.missing = list(object, "missing");
        record.differences = list(object, "differences");
        record.tweaksTotal = number(object, "tweaks_total");
        record.missingTotal = number(object, "missing_total");
        record.differencesTotal = number(object, "differences_total");
        record.version = text(object, "version");
        record.versionSha256 = text(object, "version_sha256");
        record.error = text(object, "error");
        addProof(record, object);
        record.receivedAt = text(object, "received_at");
        return record;
    }
    record.code = text(object, "code");
    record.reason = text(object, "reason");
    record.claimedPlayer = text(object, "claimed_player");
    record.name = text(object, "name");
    record.received = number(object, "received");
    record.kept = text(object, "kept");
    record.heldBack = number(object, "held_back");
    return record;
}

std::optional<CollectRecord> readLine(QByteArrayView line)
{
    const QJsonDocument document = QJsonDocument::fromJson(line.toByteArray());
    return document.isObject() ? read(document.object()) : std::nullopt;
}

QJsonValue car(const CollectRecord& record)
{
    return orNull(record.car);
}

void addProof(CollectRecord& record, const QJsonObject& proof)
{
    record.reference = textOrNull(proof, "reference");
    record.rules = textOrNull(proof, "rules");
    record.tool = text(proof, "tool");
}

} // namespace CollectRecordJson
