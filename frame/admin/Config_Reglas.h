#pragma once
// The rules of the settings window that go beyond writing one control's value, kept apart from
// its widgets: what each choice writes, how stored values are shown and how typed text is read.
#include <QList>
#include <QPair>
#include <QString>
#include <QTime>
#include <QVariant>
#include <optional>

class TLentoraIni;

namespace ReglasConfig {

using TCambios = QList<QPair<QString, QVariant>>;

// Opening the cash drawer: 0 on changing the amount on account, 1 on saving the sale, 2 on
// printing a receipt. All three flags in one write, the chosen one 1.
TCambios AperturaCajon(int elegido);
// VAT by product group or by customer type: both flags in one write, exactly one of them 1.
TCambios ModoIva(bool porTipoCliente);
// Which of the three drawer radios the row shows checked; -1 when none of its flags is 1.
int AperturaCajonElegida(int alACuenta, int alGuardar, int alTicket);

// The lens store of the session: the chosen shop, or the current one when none is chosen.
qint64 DepositoLentes(qint64 elegido, qint64 idOptica);

// The drawer bytes as the window shows them: the keys in use, in key order, joined by ",".
QString ListaBytesCajon(const TLentoraIni& ini);
// The day-report margin as shown: "-1" when the column is 0 or empty.
QString TextoMargenDiario(const QVariant& valor);

// A whole number typed into a field. Empty gives `vacio` (null: no value); a text that is no
// whole number gives nothing, and the caller keeps the old value.
std::optional<QVariant> LeerEntero(const QString& texto, const QVariant& vacio = QVariant());
// The automatic clock-out hour typed as "hh:nn" (or "h:nn", "hh:nn:ss"); nothing when it is no time.
std::optional<QTime> LeerHora(const QString& texto);
QString TextoHora(const QVariant& valor);  // "hh:nn", empty when there is none

// The letters of a shop in the invoice-series prefix: 1 is "A" ... 26 "Z", then "AA", "AB", ...
// Empty for a key below 1.
QString LetrasOptica(qint64 idOptica);
// The shop's number in its key: keys are the shop's sequence value times the key multiplier plus
// the site (101 is shop 1 of site 1); a key below the multiplier is the number itself.
qint64 NumeroOptica(qint64 idOptica, qint64 multiplicador);
// Prefix of a new series: the shop's letters, the site with at least two digits, "-" ("A01-").
QString PrefijoSerie(qint64 idOptica, qint64 idUbicacion, qint64 multiplicador);
// Key of a new side-table row: the sequence value times 100 plus the site.
qint64 ClaveConUbicacion(qint64 valorSecuencia, qint64 idUbicacion);

}  // namespace ReglasConfig
