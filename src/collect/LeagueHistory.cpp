#include "LeagueHistory.h"

#include "CollectRecordJson.h"
#include "PublicRecord.h"
#include "VerdictLogFiles.h"

#include <QFileInfo>
#include <QJsonDocument>

#include <algorithm>

namespace {

using Status = CollectRecord::Status;

bool deviates(Status status)
{
    return status == Status::Tweaked || status == Status::Damaged || status == Status::Allowed;
}

} // namespace

bool LeagueHistory::backToGenuine(Status status)
{
    return status == Status::Genuine || status == Status::Formatting;
}

LeagueHistory::LeagueHistory(QString publicDir)
    : m_publicDir(std::move(publicDir))
{
}

void LeagueHistory::add(const CollectRecord& record)
{
    if (record.player.isEmpty())
        return;
    Car& car = m_players[record.player][record.carName()];
    const Status status = record.status;
    const QString& time = record.time;
    car.transfers.push_back({time, CollectRecord::statusName(status), record.version, record.reference.value_or(QString()),
                             record.rules.value_or(QString()),
                             record.code});
    if (car.transfers.size() > MostKept)
        car.transfers.pop_front();
    ++car.transferCount;
    // A refusal or a partial file is a transfer, never the car's latest verdict.
    if (!record.isKeptFile())
        return;
    car.latest = record;
    // The page draws the evidence from it once, and lets it go.
    car.latest->verdict.reset();
    car.latestLine = QJsonDocument(CollectRecordJson::write(m_publicDir.isEmpty() ? record : PublicRecord::of(record, m_publicDir)))
                         .toJson(QJsonDocument::Compact);
    car.evidence.clear();
    const bool deviating = !car.deviations.empty() && car.deviations.back().back.isEmpty();
    if (deviates(status) && !deviating) {
        car.deviations.push_back({time, CollectRecord::statusName(status), QString()});
        // The first is kept, and the latest.
        if (car.deviations.size() > MostKept)
            car.deviations.erase(car.deviations.begin() + 1);
    }
    else if (backToGenuine(status) && deviating)
        car.deviations.back().back = time;
}

void LeagueHistory::setEvidence(const QString& player, const QString& car, const QString& time,
                                const QByteArray& evidence)
{
    const auto cars = m_players.find(player);
    if (cars == m_players.end())
        return;
    const auto found = cars->second.find(car);
    if (found != cars->second.end() && found->second.latest && found->second.latest->time == time)
        found->second.evidence = evidence;
}

LeagueHistory::Loaded LeagueHistory::load(const QString& dir)
{
    Loaded loaded;
    for (const QString& path : VerdictLogFiles::inOrder(dir)) {
        QString error;
        qint64 records = 0;
        const bool read = VerdictLogFiles::eachLine(path, [&](QByteArrayView line) {
            if (const std::optional<CollectRecord> record = CollectRecordJson::readLine(line)) {
                add(*record);
                ++records;
            } else {
                ++loaded.unreadable;
            }
            return true;
        }, &error);
        if (!read)
            loaded.failures << error;
        if (!read && records == 0)
            continue;
        loaded.files.push_back({QFileInfo(path).fileName(), records});
        loaded.records += records;
    }
    return loaded;
}

const LeagueHistory::Cars* LeagueHistory::player(const QString& name) const
{
    const auto found = m_players.find(name);
    return found == m_players.end() ? nullptr : &found->second;
}

QString LeagueHistory::latestStatus(const QString& player, const QString& car) const
{
    const Cars* cars = this->player(player);
    const auto found = cars ? cars->find(car) : Cars::const_iterator();
    return cars && found != cars->end() && found->second.latest ? CollectRecord::statusName(found->second.latest->status)
                                                                : QString();
}

QByteArray LeagueHistory::latestRecords() const
{
    QByteArray records = "[";
    for (const auto& [name, cars] : m_players) {
        for (const auto& [carName, car] : cars) {
            if (car.latestLine.isEmpty())
                continue;
            if (records.size() > 1)
                records += ',';
            records += car.latestLine;
        }
    }
    return records + "]\n";
}
