#pragma once

#include <QJsonArray>
#include <QString>

#include <memory>
#include <optional>

struct Verdict;

// One record of the collector's verdict log, as the collector passes it
// around: a file kept and checked (or not, when its name says no car), a
// refusal, or a file cut off by a stop. CollectRecordJson writes and reads
// its line; docs/verdict-record.md describes every field and which kinds
// have it.
struct CollectRecord {
    // In this order: the check's verdicts, then the other files kept, then
    // the transfers (isVerdict, isKeptFile).
    enum class Status { Genuine, Formatting, Allowed, Damaged, Tweaked, Error, Unchecked, Refused, Partial };

    Status status = Status::Unchecked;

    // Of every record.
    QString player; // empty: a refusal whose proof did not hold
    QString sender; // empty only where a public record leaves it out
    qint64 size = 0; // announced
    QString time;
    QString tool;

    // Of a file kept: a verdict, an error, or unchecked.
    QString path;
    QString pathBase64;   // only when path is not UTF-8
    QString playerBase64; // so too for the player
    QString car;          // its list name; empty: the name says no car
    QString kind;         // empty: nothing differs
    qint64 lines = 0;
    // The first entries of each list, as the check writes them, and how
    // many there were (BoundedEvidence).
    QJsonArray tweaks;
    QJsonArray missing;
    QJsonArray differences;
    qint64 tweaksTotal = 0;
    qint64 missingTotal = 0;
    qint64 differencesTotal = 0;
    QString version; // a verdict's
    QString versionSha256;
    QString error; // an error's
    std::optional<QString> reference; // none: the reference data could not be read
    std::optional<QString> rules;     // none: no rules
    QString receivedAt;

    // Of a refusal, and of a file cut off by a stop.
    QString code; // a refusal's: refusalCodeName
    QString reason;
    QString claimedPlayer; // a refusal whose proof did not hold
    QString name;          // announced
    qint64 received = 0;
    QString kept; // under the collector's folder; empty: nothing kept
    qint64 heldBack = 0;

    // The whole verdict, for the league page's evidence: only while the page
    // is served and the verdict is neither genuine nor an error. Never written.
    std::shared_ptr<const Verdict> verdict;

    bool operator==(const CollectRecord&) const = default;

    // A file kept, checked or not; the others are refusals and partial files.
    bool isKeptFile() const { return status <= Status::Unchecked; }
    // A check's verdict of a file it could read.
    bool isVerdict() const { return status <= Status::Tweaked; }
    // The car a record is of, by its list name: a kept file's own, or that of
    // the file announced (a line that names a car is taken at its word);
    // empty for a file of no car.
    QString carName() const;

    // "genuine", "refused", …, as the record says it.
    static QString statusName(Status status);
    static std::optional<Status> statusNamed(const QString& name);
};
