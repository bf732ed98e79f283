#pragma once

#include "Verdict.h"

#include <QByteArray>
#include <QJsonObject>

#include <functional>

// A verdict as one JSON object: path (UTF-8, with U+FFFD for bytes that are
// not, and then path_base64 with its exact bytes), player (so too, with
// player_base64), car, status,
// kind, the window's tweaks and the lines missing, the differences, and for
// an error its reason. Descriptor bytes are read as Windows-1252.
// Every field is described in docs/verdict-record.md and its schema.
QJsonObject verdictJson(const Verdict& verdict);

// The same object with the fields beside it (none of them one of its lists)
// as one line of JSON Lines, the bytes jsonLine gives, handed to write a few
// kilobytes at a time: a hostile file's lists may run to megabytes.
void writeVerdictJsonLine(const Verdict& verdict, const QJsonObject& beside,
                          const std::function<void(const QByteArray&)>& write);

// A JSON object as one line of JSON Lines.
QByteArray jsonLine(const QJsonObject& object);
