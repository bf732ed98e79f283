#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The verdict logs of a collector's folder as rotation leaves them:
// verdicts.jsonl.N (the oldest) … verdicts.jsonl.1, then verdicts.jsonl, each
// rotated one plain or compressed by logrotate (.gz, read with zlib). The
// history at start and the chain's verification read them through here.
namespace VerdictLogFiles {

inline constexpr char CurrentName[] = "verdicts.jsonl";

// Their paths, oldest first; verdicts.jsonl last, where it exists.
QStringList inOrder(const QString& dir);
// Each of a log's lines as written, without its line end, handed to take
// until it returns false; a last line that lost its end to a crash is a
// line too. A .gz one is inflated with zlib, and gives no line unless it is
// whole. False, with the reason in error, where the log cannot be read.
bool eachLine(const QString& path, const std::function<bool(QByteArrayView line)>& take, QString* error);
// The last line of the newest of verdicts.jsonl, .1 and .1.gz that holds a
// line: where the chain goes on from. Empty when none does.
std::optional<QByteArray> lastLine(const QString& dir, QString* error);

} // namespace VerdictLogFiles
