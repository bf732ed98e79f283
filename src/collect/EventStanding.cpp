#include "EventStanding.h"

#include <QJsonArray>

void EventStanding::add(const CollectRecord& record, const QByteArray& lineHash)
{
    using Status = CollectRecord::Status;
    if (!record.isKeptFile() || record.status == Status::Unchecked || record.car.isEmpty() || record.receivedAt.isEmpty())
        return;
    const QString& car = record.car;
    const QByteArray player = record.player.toUtf8();
    const QString& receivedText = record.receivedAt;
    const QDateTime received = QDateTime::fromString(receivedText, Qt::ISODateWithMs);
    if (!received.isValid() || received < m_event.opens || received >= m_event.closes)
        return;
    if (!m_event.cars.contains(car) || !m_event.hasEntrant(player))
        return;
    Counted& counted = m_cars[{player, car}];
    if (counted.received.isValid() && received < counted.received)
        return;
    counted = {record.status, received, receivedText, lineHash};
}

const EventStanding::Counted* EventStanding::counted(const QByteArray& player, const QString& car) const
{
    const auto found = m_cars.find({player, car});
    return found == m_cars.end() ? nullptr : &found->second;
}

QString EventStanding::entrantStatus(const QByteArray& player) const
{
    bool passed = true;
    for (const QString& car : m_event.cars) {
        const Counted* verdict = counted(player, car);
        using Status = CollectRecord::Status;
        if (verdict && verdict->status == Status::Tweaked)
            return QStringLiteral("failed");
        if (!verdict || !(verdict->status == Status::Genuine || verdict->status == Status::Formatting
                          || verdict->status == Status::Allowed))
            passed = false;
    }
    return passed ? QStringLiteral("passed") : QStringLiteral("incomplete");
}

QJsonObject EventStanding::result() const
{
    QJsonArray entrants;
    for (const QByteArray& player : m_event.entrants) {
        QJsonArray cars;
        for (const QString& car : m_event.cars) {
            const Counted* verdict = counted(player, car);
            cars.append(QJsonObject{
                {QStringLiteral("car"), car},
                {QStringLiteral("status"), verdict ? CollectRecord::statusName(verdict->status) : QStringLiteral("missing")},
                {QStringLiteral("received"), verdict ? QJsonValue(verdict->receivedText) : QJsonValue()},
                {QStringLiteral("record_sha256"),
                 verdict ? QJsonValue(QString::fromLatin1(verdict->recordSha256)) : QJsonValue()}});
        }
        entrants.append(QJsonObject{{QStringLiteral("player"), QString::fromUtf8(player)},
                                    {QStringLiteral("status"), entrantStatus(player)},
                                    {QStringLiteral("cars"), cars}});
    }
    return {{QStringLiteral("event"), m_event.id},
            {QStringLiteral("name"), m_event.name},
            {QStringLiteral("opens"), RaceEvent::timeText(m_event.opens)},
            {QStringLiteral("closes"), RaceEvent::timeText(m_event.closes)},
            {QStringLiteral("entrants"), entrants}};
}
