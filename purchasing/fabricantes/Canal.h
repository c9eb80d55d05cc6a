#pragma once
// What the makers' channels share: the clock, the program starter, the status window's holder,
// the private folder of an order file, the warning naming the lines left out, the glasses
// lenses of an order and the makers' Access connection.
#include <QDateTime>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "platform/Access.h"
#include "purchasing/fabricantes/Pedido_Gafa.h"
#include "purchasing/fabricantes/Pedido_eMail.h"

class QSqlQuery;
class QTemporaryDir;

namespace Canales {

// Now, from the channels' clock (EntornoPedidoElectronico().reloj) when set.
QDateTime Ahora();
// Waits without blocking the painting of the windows; the user's input waits too.
void Pausa(int ms);
// Starts `programa` by path with its argument list, no shell, without waiting; nothing when
// the file is not there. False when it did not start.
bool Lanzar(const QString& programa, const QStringList& argumentos, const QString& carpeta);

// The channel's status window, released however the channel ends (shown in the main window's
// area, its frame goes with it).
struct TVentanaCanal {
  QPointer<TfrmPedido_eMail> f;
  ~TVentanaCanal();
};

// The order lines a send carried, to note them as sent.
template <class T>
std::vector<qint64> Claves(const std::vector<T>& lineas) {
  std::vector<qint64> ids;
  for (const T& l : lineas) ids.push_back(l.id);
  return ids;
}

// The private folder an order file is written in: two sends in one minute get the same name.
std::unique_ptr<QTemporaryDir> CarpetaPedido();
// One warning naming the order lines that do not go, and why.
void AvisarExcluidas(const QStringList& excluidas);
// " - " and the line's name (column `nombre`), or its key (column `id`) when it has none.
QString NombreLinea(const QSqlQuery& q, int nombre, int id);

// An order lens of the glasses channels, with what each channel takes of it.
struct TLenteOrden {
  TLineaPedidoGafa lente;  // the powers, the side, the brand's reference and the supplements
  qint64 id = 0;           // PLI_ID
  qint64 lineaVenta = 0;   // PLI_VPR_ID
  qint64 cliente = 0;      // VTA_CLI_ID
  bool izquierdo = false;  // PLI_IZQUIERDO = 1
  QString marca, libre1;   // MAR_MARCA, MAR_LIBRE_1
};
// The order's lines not sent yet that come from a sale and have a brand, by sale, right lens
// first; the others are named in `excluidas`.
std::vector<TLenteOrden> LentesPedido(QSqlDatabase db, qint64 pedId, QStringList& excluidas);

// The makers' Access databases as Lentora.ini's [Access] opens them.
Plataforma::TConexionAccess ConexionAccess();

}  // namespace Canales
