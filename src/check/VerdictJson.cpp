#include "VerdictJson.h"

#include "Cp1252.h"
#include "ShownText.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <functional>

namespace {

QJsonValue textOf(const std::optional<QByteArray>& bytes)
{
    return bytes ? QJsonValue(fromCp1252(*bytes)) : QJsonValue();
}

QJsonValue numberOf(const std::optional<qint64>& number)
{
    return number ? QJsonValue(*number) : QJsonValue();
}

QJsonObject differenceJson(const Difference& difference)
{
    QJsonObject object{
        {QStringLiteral("class"), Difference::className(difference.kind)},
        {QStringLiteral("section"), textOf(difference.section)},
        {QStringLiteral("key"), textOf(difference.key)},
        {QStringLiteral("genuine"), textOf(difference.genuine)},
        {QStringLiteral("value"), textOf(difference.value)},
        {QStringLiteral("line"), numberOf(difference.line)},
        {QStringLiteral("genuine_line"), numberOf(difference.genuineLine)},
    };
    if (difference.toSection)
        object.insert(QStringLiteral("to_section"), textOf(difference.toSection));
    if (difference.firstLine)
        object.insert(QStringLiteral("first_line"), *difference.firstLine);
    if (difference.byDamage)
        object.insert(QStringLiteral("by_damage"), true);
    if (difference.allowed)
        object.insert(QStringLiteral("allowed"), true);
    if (difference.rule > 0)
        object.insert(QStringLiteral("rule"), difference.rule);
    if (!difference.reason.isEmpty())
        object.insert(QStringLiteral("reason"), difference.reason);
    return object;
}

QJsonObject tweakJson(const Tweak& tweak)
{
    return QJsonObject{
        {QStringLiteral("line"), tweak.line},
        {QStringLiteral("text"), fromCp1252(tweak.text)},
        {QStringLiteral("genuine"), textOf(tweak.genuine)},
    };
}

QJsonObject missingJson(const MissingLine& line)
{
    return QJsonObject{{QStringLiteral("line"), line.line}, {QStringLiteral("text"), fromCp1252(line.text)}};
}

template <typename Item>
QJsonArray arrayOf(const std::vector<Item>& items, QJsonObject (*itemJson)(const Item&))
{
    QJsonArray array;
    for (const Item& item : items)
        array.append(itemJson(item));
    return array;
}

// The verdict's fields with its three lists empty.
QJsonObject verdictFields(const Verdict& verdict)
{
    const QString kind = verdict.kind();
    QJsonObject object{
        {QStringLiteral("path"), ShownText::jsonName(verdict.path)},
        {QStringLiteral("player"), ShownText::jsonName(verdict.player)},
        {QStringLiteral("car"), verdict.car ? QJsonValue(verdict.car->listEntry) : QJsonValue()},
        {QStringLiteral("status"), verdict.statusText()},
        {QStringLiteral("kind"), kind.isEmpty() ? QJsonValue() : QJsonValue(kind)},
        {QStringLiteral("lines"), verdict.lines},
        {QStringLiteral("tweaks"), QJsonArray()},
        {QStringLiteral("missing"), QJsonArray()},
        {QStringLiteral("differences"), QJsonArray()},
    };
    if (verdict.status != Verdict::Status::Error) {
        object.insert(QStringLiteral("version"), verdict.version);
        object.insert(QStringLiteral("version_sha256"), QString::fromLatin1(verdict.versionSha256));
    }
    // Two names that differ only in bytes that are not UTF-8 read the same as
    // text: scripts tell them apart by these.
    if (!ShownText::isUtf8(verdict.path))
        object.insert(QStringLiteral("path_base64"), QString::fromLatin1(verdict.path.toBase64()));
    if (!ShownText::isUtf8(verdict.player))
        object.insert(QStringLiteral("player_base64"), QString::fromLatin1(verdict.player.toBase64()));
    if (verdict.status == Verdict::Status::Error)
        object.insert(QStringLiteral("error"), verdict.error);
    return object;
}

// One value as JSON writes it, without the brackets of the array that
// carries it there.
QByteArray compactJson(const QJsonValue& value)
{
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.sliced(1, array.size() - 2);
}

template <typename Item>
void writeArray(const std::vector<Item>& items, QJsonObject (*itemJson)(const Item&), QByteArray& piece,
                const std::function<void(const QByteArray&)>& write)
{
    constexpr qsizetype Piece = 16 * 1024;
    piece += '[';
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            piece += ',';
        piece += QJsonDocument(itemJson(items[i])).toJson(QJsonDocument::Compact);
        if (piece.size() >= Piece) {
            write(piece);
            piece.clear();
        }
    }
    piece += ']';
}

} // namespace

QJsonObject verdictJson(const Verdict& verdict)
{
    QJsonObject object = verdictFields(verdict);
    object.insert(QStringLiteral("tweaks"), arrayOf(verdict.tweaks, tweakJson));
    object.insert(QStringLiteral("missing"), arrayOf(verdict.missing, missingJson));
    object.insert(QStringLiteral("differences"), arrayOf(verdict.differences, differenceJson));
    return object;
}

void writeVerdictJsonLine(const Verdict& verdict, const QJsonObject& beside,
                          const std::function<void(const QByteArray&)>& write)
{
    QJsonObject object = verdictFields(verdict);
    for (auto field = beside.begin(); field != beside.end(); ++field)
        object.insert(field.key(), field.value());
    // The fields in the order jsonLine gives them (QJsonObject's), the
    // lists item by item.
    QByteArray piece = "{";
    for (auto field = object.begin(); field != object.end(); ++field) {
        if (field != object.begin())
            piece += ',';
        piece += compactJson(field.key()) + ':';
        if (field.key() == QLatin1String("tweaks"))
            writeArray(verdict.tweaks, tweakJson, piece, write);
        else if (field.key() == QLatin1String("missing"))
            writeArray(verdict.missing, missingJson, piece, write);
        else if (field.key() == QLatin1String("differences"))
            writeArray(verdict.differences, differenceJson, piece, write);
        else
            piece += compactJson(field.value());
    }
    write(piece + "}\n");
}

QByteArray jsonLine(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}
