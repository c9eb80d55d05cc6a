/*
 * Turns choices and typed text into values to store, and stored values into text to show. Nothing
 * here writes or keeps state: the caller gets column and value pairs or an optional and does the
 * writing itself. An empty optional means the text was refused. The shop functions build on each
 * other, from key to shop number to letters to series prefix.
 */
#include "frame/admin/Config_Reglas.h"

#include <QStringList>

#include "frame/data/Lentora_Ini.h"

namespace ReglasConfig {

// The order of the columns fixes what elegido means, and AperturaCajonElegida reads it back in the
// same order. A value outside 0 to 2 sets all three flags to 0.
TCambios AperturaCajon(int elegido) {
  static const char* const columnas[] = {"CFG_VTA_ABRIR_CAJA_AL_A_CTA", "CFG_VTA_ABRIR_CAJA_AL_GUARDAR",
                                         "CFG_VTA_ABRIR_CAJA_AL_TICKET"};
  TCambios cambios;
  for (int i = 0; i < 3; ++i) cambios.append({QString::fromLatin1(columnas[i]), i == elegido ? 1 : 0});
  return cambios;
}

TCambios ModoIva(bool porTipoCliente) {
  return {{QStringLiteral("CFG_FACTURAR_IVA_X_TIPO_PROD"), porTipoCliente ? 0 : 1},
          {QStringLiteral("CFG_FACTURAR_IVA_X_TIPO_CLIENT"), porTipoCliente ? 1 : 0}};
}

// If several flags are 1, the first one tested wins.
int AperturaCajonElegida(int alACuenta, int alGuardar, int alTicket) {
  if (alACuenta == 1) return 0;
  if (alGuardar == 1) return 1;
  if (alTicket == 1) return 2;
  return -1;
}

qint64 DepositoLentes(qint64 elegido, qint64 idOptica) { return elegido != 0 ? elegido : idOptica; }

QString ListaBytesCajon(const TLentoraIni& ini) {
  QStringList items;
  for (const TClaveIni& c : ClaveIni::CaracterCajon) {
    // "-1" marks an unused key, so "27", "-1", "112" gives "27,112".
    const QString v = ini.Texto(c).trimmed();
    if (v != QLatin1String("-1")) items << v;
  }
  return items.join(QLatin1Char(','));
}

QString TextoMargenDiario(const QVariant& valor) {
  if (valor.isNull() || valor.toString().trimmed().isEmpty() || valor.toLongLong() == 0) return QStringLiteral("-1");
  return QString::number(valor.toLongLong());
}

std::optional<QVariant> LeerEntero(const QString& texto, const QVariant& vacio) {
  const QString t = texto.trimmed();
  if (t.isEmpty()) return vacio;
  bool ok = false;
  // Text beyond the int range, such as "3000000000", is refused too.
  const int n = t.toInt(&ok);
  if (!ok) return std::nullopt;
  return QVariant(n);
}

std::optional<QTime> LeerHora(const QString& texto) {
  const QString t = texto.trimmed();
  for (const char* formato : {"h:mm", "hh:mm", "h:mm:ss", "hh:mm:ss"}) {
    const QTime hora = QTime::fromString(t, QString::fromLatin1(formato));
    if (hora.isValid()) return hora;
  }
  return std::nullopt;
}

QString TextoHora(const QVariant& valor) {
  if (valor.isNull()) return QString();
  const QTime hora = valor.typeId() == QMetaType::QTime ? valor.toTime() : valor.toDateTime().time();
  return hora.isValid() ? hora.toString(QStringLiteral("hh:mm")) : QString();
}

QString LetrasOptica(qint64 idOptica) {
  QString letras;
  // There is no zero digit, hence the n - 1: 28 gives "B", then n = 1 gives "A", so "AB".
  for (qint64 n = idOptica; n > 0; n = (n - 1) / 26) letras.prepend(QChar(char16_t('A' + (n - 1) % 26)));
  return letras;
}

qint64 NumeroOptica(qint64 idOptica, qint64 multiplicador) {
  // Also keeps the division below from dividing by zero.
  if (multiplicador < 1) multiplicador = 100;
  return idOptica >= multiplicador ? idOptica / multiplicador : idOptica;
}

QString PrefijoSerie(qint64 idOptica, qint64 idUbicacion, qint64 multiplicador) {
  return LetrasOptica(NumeroOptica(idOptica, multiplicador)) + QStringLiteral("%1").arg(idUbicacion, 2, 10, QLatin1Char('0')) + QLatin1Char('-');
}

// Keys stay distinct only while idUbicacion is 0 to 99: 7 and 1 give 701.
qint64 ClaveConUbicacion(qint64 valorSecuencia, qint64 idUbicacion) { return valorSecuencia * 100 + idUbicacion; }

}  // namespace ReglasConfig
