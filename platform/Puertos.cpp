/*
 * Turns a port text from the settings into a type, a number and a device path. ResolverPuerto
 * tries the forms in a fixed order (none, serial, parallel, PRN, malformed port name, anything
 * else) and lets an entry of the settings file override the built-in device. The file is read
 * again at each lookup, so an edited entry counts from the next call.
 */
#include "platform/Puertos.h"

#include "platform/IniTexto.h"

namespace Plataforma {

namespace {
// "com12" -> 12 for the prefix "com"; 0 when the text is not prefix + a number from 1 up.
int NumeroTras(const QString& texto, QLatin1String prefijo) {
  if (!texto.startsWith(prefijo, Qt::CaseInsensitive)) return 0;
  QString resto = texto.mid(prefijo.size());
  if (resto.endsWith(QLatin1Char(':'))) resto.chop(1);  // "COM1:" as Windows writes it
  // At most three digits, so "com999" is accepted and "com1000" gives 0; this also keeps toInt far
  // from overflowing.
  if (resto.isEmpty() || resto.size() > 3) return 0;
  for (QChar c : resto)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return 0;
  return resto.toInt();
}

bool EsNinguno(const QString& t) {
  return t.isEmpty() || t.compare(QLatin1String("(ninguno)"), Qt::CaseInsensitive) == 0 ||
         t.compare(QLatin1String("(ninguna)"), Qt::CaseInsensitive) == 0 ||
         t.compare(QLatin1String("(cap)"), Qt::CaseInsensitive) == 0;
}
}  // namespace

int NumeroPuertoSerie(const QString& texto) { return NumeroTras(texto.trimmed(), QLatin1String("com")); }

TPuerto ResolverPuerto(const QString& texto, const QString& ficheroIni) {
  TPuerto p;
  p.nombre = texto.trimmed();
  // The type stays Ninguno, but the trimmed text is kept in nombre.
  if (EsNinguno(p.nombre)) return p;
  auto configurado = [&](const QString& clave) {
    // A missing entry and a blank one both give empty text, so either leads to the default device.
    return Ini::Leer(ficheroIni, QLatin1String(SeccionDispositivos), clave).value_or(QString()).trimmed();
  };
  const bool conPrefijo = p.nombre.startsWith(QLatin1String("com"), Qt::CaseInsensitive) ||
                          p.nombre.startsWith(QLatin1String("lpt"), Qt::CaseInsensitive);
  if (const int com = NumeroTras(p.nombre, QLatin1String("com"))) {
    p.tipo = TPuerto::Tipo::Serie;
    p.numero = com;
    // The key is built from the number, not from the text: "com03:" looks up "COM3" and, without
    // an entry, becomes /dev/ttyS2.
    p.dispositivo = configurado(QStringLiteral("COM%1").arg(com));
    if (p.dispositivo.isEmpty()) p.dispositivo = QStringLiteral("/dev/ttyS%1").arg(com - 1);
  } else if (const int lpt = NumeroTras(p.nombre, QLatin1String("lpt"))) {
    p.tipo = TPuerto::Tipo::Paralelo;
    p.numero = lpt;
    p.dispositivo = configurado(QStringLiteral("LPT%1").arg(lpt));
    if (p.dispositivo.isEmpty()) p.dispositivo = QStringLiteral("/dev/lp%1").arg(lpt - 1);
  } else if (p.nombre.compare(QLatin1String("PRN"), Qt::CaseInsensitive) == 0) {
    p.tipo = TPuerto::Tipo::Impresora;
    p.dispositivo = configurado(QStringLiteral("PRN"));
  } else if (conPrefijo) {
    // "com", "com0", "comx": a malformed port name is no port, never a file name
  } else {
    p.tipo = TPuerto::Tipo::Dispositivo;
    // A name of one's own can also have an entry in the section; only without one is the text
    // itself taken as the path.
    p.dispositivo = configurado(p.nombre);
    if (p.dispositivo.isEmpty()) p.dispositivo = p.nombre;
  }
  return p;
}

}  // namespace Plataforma
