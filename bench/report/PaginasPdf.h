#pragma once
// The pages of a PDF the benchmarks wrote, counted from its page objects, so that the engine's
// export and the direct drawing are compared on the same output.
#include <QByteArray>
#include <QFile>
#include <QString>

inline int PaginasPDF(const QString& fichero) {
  QFile f(fichero);
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QByteArray pdf = f.readAll();
  int n = 0;
  for (qsizetype i = pdf.indexOf("/Type /Page"); i >= 0; i = pdf.indexOf("/Type /Page", i + 1))
    if (pdf.mid(i + 11, 1) != "s") ++n;
  return n;
}
