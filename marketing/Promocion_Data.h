#pragma once
// Promotions and their personalised vouchers: a voucher is a PR_PRODUCTOS row of group 8 with a
// negative price that a sale takes as a line. Vouchers are made for a sale (a percentage of its
// total, category 61), for one customer or for every recipient of a mailing (a fixed amount or
// percentage, category 62). No widgets: the print goes through Servicios().Marketing.ImprimirPromocion.
#include <QDate>
#include <QObject>
#include <QString>
#include <QVariant>
#include <optional>

#include "dataset/Money.h"

class TClientDataSet;

namespace Promociones {

inline constexpr int kGrupoVales = 8;
inline constexpr int kSubgrupoValeVenta = 61;    // a sale's voucher
inline constexpr int kSubgrupoValeCliente = 62;  // a customer's or a mailing recipient's voucher
inline constexpr int kSubgrupoValeAbono = 64;    // credit vouchers: never this module's
inline constexpr int kColumnasHoja = 3;          // vouchers across the label sheet

// A sale's percentage as a whole number, halves to the even one (12.5 -> 12, 13.5 -> 14).
// Empty counts as 0.
qint64 PorcentajeVentaEntero(const QVariant& porcentaje);
// The price of a sale's voucher: − total × P / 100 to the cent, P as above.
Money PrecioValeVenta(Money importeVenta, const QVariant& porcentaje);
// The price of a fixed promotion's voucher: − the amount (0 when empty).
Money PrecioValeFijo(const QVariant& importeFijo);
// `desde` plus `meses` months, the day kept or cut to the last day of a shorter month.
QDate CaducidadVale(const QDate& desde, int meses);
// The empty labels ahead of the first voucher when printing starts at row `fila`, column `columna`
// (both from 1) of the 3-column sheet.
int EtiquetasEnBlanco(int fila, int columna);

// The print data: vouchers joined to their customer and promotion, with the positive value in
// PRD_PVP. Each filter is in the text only when its value is given (bound as :PRD_ID, :MAI_ID,
// :PRM_ID).
QString SqlDatosPromocion(bool porVale, bool porMailing, bool porPromocion);

// The rows of the label sheet, in memory in `hoja` (the columns of `vales`): `vacias` empty
// labels (ID 0), then each voucher of the open `vales` `copias` times in a row, side by side.
void PrepararHojaPromocion(TClientDataSet& vales, TClientDataSet& hoja, int vacias, int copias);

}  // namespace Promociones

class TdmPromocion_Data : public QObject {
  Q_OBJECT
 public:
  explicit TdmPromocion_Data(QObject* owner = nullptr);

  // The voucher of a sale for a promotion by sales: made once; asked again it warns, is re-priced
  // to `importeVenta` and dated today. Printed when `imprimir`. The voucher's key; none (the
  // warning shown) when the promotion does not exist.
  std::optional<qint64> CrearPromocionVenta(qint64 idVenta, qint64 idCliente, qint64 idPromocion,
                                            const QDate& fechaVenta, Money importeVenta, bool imprimir);
  // A new voucher of a fixed promotion for a customer at every call.
  std::optional<qint64> CrearPromocionCliente(qint64 idCliente, qint64 idPromocion, bool imprimir);
  // One voucher per recipient of the mailing in one statement, dated today (validity counted
  // from today) and marked with the mailing. The rows written; none when the promotion does not
  // exist. The mailing's date is not what dates them: the undo finds them by the mailing.
  std::optional<int> CrearPromocionMailing(qint64 idMailing, qint64 idPromocion, const QDate& fechaMailing,
                                           bool imprimir);
  // Deletes the vouchers that mailing made and no sale has taken; joins the caller's transaction
  // (a selection run), so they go or stay with it. The rows deleted.
  int DeshacerPromocionMailing(qint64 idMailing);
  // Prints the vouchers that match (null: any) through the print service; nothing while unset.
  void ImprimirPromocion(const QVariant& idVale, const QVariant& idMailing, const QVariant& idPromocion);

  QString NombreConexion;

 private:
  struct TPromocion;
  std::optional<TPromocion> LeerPromocion(qint64 idPromocion);
  qint64 NuevaClaveProducto();
  QDate Hoy();
};

// The program's one instance, made at its first use.
TdmPromocion_Data& dmPromocion_Data();
