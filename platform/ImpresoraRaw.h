#pragma once
// Raw jobs to a print queue of this machine (CUPS), for control bytes such as the cash drawer's.
#include <QByteArray>
#include <QString>

namespace Plataforma {

// Sends `datos` unchanged as one raw job named `titulo` to the queue `cola` (the default queue
// when `cola` is empty). True only when the server accepted the whole document; a job that
// could not be completed is cancelled.
bool EnviarRaw(const QString& cola, const QByteArray& datos, const QString& titulo);

}  // namespace Plataforma
