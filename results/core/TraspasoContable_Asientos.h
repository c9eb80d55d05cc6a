#pragma once
// The accounting journal of a period: sales invoices, collections, transfers between tills and
// banks, supplier invoices and their payments, expense invoices and their payments, and product
// transfers between shops, one balanced entry per document or movement. No windows: the window
// shows the lines and the writers turn them into the accounting programs' files.
#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <vector>

#include "dataset/Money.h"

class TClientDataSet;

namespace Contabilidad {

struct TLinea {
  int asiento = 0;
  QDateTime fecha;
  QString cuenta;
  QString definicion;
  QString tipo;  // "D" debit, "H" credit
  Money importe;
  QString ctaSecundaria;
  QString nombre;
  QString factura;
  QVariant iva, recEq;  // rates of a VAT line, null elsewhere
  QVariant baseIva;     // Money of a VAT line, null elsewhere
  QString contrapartida;
};

// Accounts: a prefix and a key or a rate as nine digits. A key that does not fit nine digits is
// refused (EMensajeUsuario), never cut.
QString Cuenta(const char* prefijo, qint64 clave);
QString CuentaCliente(const QVariant& clave);
QString CuentaProveedor(const QVariant& clave);
QString CuentaAcreedor(const QVariant& clave);
QString CuentaTesoreria(const QVariant& caja, const QVariant& cuenta);
QString CuentaIvaRepercutido(const QVariant& tipo);
QString CuentaIvaSoportado(const QVariant& tipo);
// The supplier's own purchases account, or 600000000000; one longer than 12 is refused.
QString CuentaCompras(const QVariant& cuentaContable);
QString Optica(const QVariant& empresa);  // "0000"

// The journal of [desde, hasta] for shop `empresa` (-1: every shop). An entry whose debits and
// credits differ is refused naming its document.
std::vector<TLinea> GenerarAsientos(const QSqlDatabase& bd, qint64 empresa, const QDate& desde, const QDate& hasta);

// The fourteen fields, in file order, with their display labels.
struct TCampo { const char* nombre; const char* etiqueta; };
const std::vector<TCampo>& Campos();
// cdsAsientos's fields (in memory), then its rows.
void CrearDataSet(TClientDataSet& ds);
void LlenarDataSet(TClientDataSet& ds, const std::vector<TLinea>& lineas);

// The fourteen values of a line as the files write them: numbers in general form (up to 15
// significant digits) with `decimal`, dates dd/MM/yyyy with the time when there is one.
QStringList Valores(const TLinea& l, QChar decimal);
// Windows-1252 bytes of a text; a character the code page lacks becomes '?'.
QByteArray Windows1252(const QString& texto);

// CSV: quoted header of the labels, ";", quoted values (quotes doubled), "," decimals, CR LF,
// Windows-1252. Eurowin: "|", no quotes, no header, "." decimals, a "|" or line break inside a
// text turned into a blank. Both return false when the file could not be written.
QByteArray TextoCSV(const std::vector<TLinea>& lineas);
QByteArray TextoEurowin(const std::vector<TLinea>& lineas);
bool EscribirCSV(const std::vector<TLinea>& lineas, const QString& fichero);
bool EscribirEurowin(const std::vector<TLinea>& lineas, const QString& fichero);

}  // namespace Contabilidad
