/*
 * Sends bytes to a CUPS queue as one raw job, without filtering for the printer. A failure after
 * the job is created cancels it, so no incomplete job stays queued.
 */
#include "platform/ImpresoraRaw.h"

#include <cups/cups.h>

namespace Plataforma {

bool EnviarRaw(const QString& cola, const QByteArray& datos, const QString& titulo) {
  QByteArray nombre = cola.toUtf8();
  if (nombre.isEmpty()) {
    cups_dest_t* predeterminado = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
    if (!predeterminado) return false;
    // Copied into the QByteArray before cupsFreeDests releases the string.
    nombre = predeterminado->name;
    cupsFreeDests(1, predeterminado);
  }
  const QByteArray tituloUtf8 = titulo.toUtf8();
  const int trabajo = cupsCreateJob(CUPS_HTTP_DEFAULT, nombre.constData(), tituloUtf8.constData(), 0, nullptr);
  if (trabajo <= 0) return false;
  if (cupsStartDocument(CUPS_HTTP_DEFAULT, nombre.constData(), trabajo, tituloUtf8.constData(), CUPS_FORMAT_RAW,
                        1) != HTTP_STATUS_CONTINUE) {
    cupsCancelJob(nombre.constData(), trabajo);
    return false;
  }
  const bool escrito =
      cupsWriteRequestData(CUPS_HTTP_DEFAULT, datos.constData(), size_t(datos.size())) == HTTP_STATUS_CONTINUE;
  // Called even after a failed write, to close the request; either failure cancels the job.
  const bool terminado = cupsFinishDocument(CUPS_HTTP_DEFAULT, nombre.constData()) == IPP_STATUS_OK;
  if (!escrito || !terminado) {
    cupsCancelJob(nombre.constData(), trabajo);
    return false;
  }
  return true;
}

}  // namespace Plataforma
