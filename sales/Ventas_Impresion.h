#pragma once
// The sale's raw ticket for a ticket printer: its bytes from the sale's values, with no device
// or database behind it, so that the layout can be checked byte by byte.
#include <QByteArray>
#include <QChar>
#include <QDate>
#include <QList>
#include <QString>
#include <QTime>

#include "dataset/Money.h"

namespace Ventas {

struct TLineaTicket {
  int unidades = 0;
  QString descripcion;
  Money importe;  // price x units
};

struct TDatosTicket {
  QString nombreComercial, direccion, poblacion, codigoPostal, provincia, telefono, fax;
  QString razonSocial, cif;
  QString facturaNumero;  // empty: not invoiced
  QString facturaNombre, facturaNif;
  bool ventaDirecta = false;
  qint64 id = 0;
  QDate fecha;
  QTime hora;
  QString empleado;
  QList<TLineaTicket> lineas;
  Money total;
};

// The ticket: `inicio`, the lines (each ended by CR LF; product and rule lines exactly `columnas`
// characters), `fin` and one more empty line. Shop, customer and product texts keep their
// accents in code page 850; the other texts are plain ASCII. Amounts are never cut: the
// description, or the blanks before a total, give way to them.
QByteArray TicketRaw(const TDatosTicket& datos, int columnas, const QByteArray& inicio, const QByteArray& fin,
                     QChar separadorMiles = QLatin1Char('.'), QChar separadorDecimal = QLatin1Char(','));

// Code page 850 bytes of a text; characters it lacks lose their accent or become '?'.
QByteArray TextoOEM(const QString& texto);

// A name usable as a file name: characters no file system allows become "_".
QString NombreFicheroValido(const QString& nombre);

}  // namespace Ventas
