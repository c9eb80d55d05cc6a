/*
 * Builds the fiscal printer menu of a sale and runs its tickets, invoices and Z closing on the
 * driver KqCF1. A document starts by saving the sale and reading it back from the database, so
 * what is printed is what was stored. The lines then become fiscal items whose signed sum equals
 * what the sale charges, and these go to the device between an opening and a closing command.
 * KqCF1.Error is checked after each document command, and the first failure ends the run through
 * Fallo, which also cancels a half-printed document. A reason found at construction, kept in
 * motivo_, leaves the printing actions disabled.
 */
#include "sales/fiscal/ventanas/MenuFiscal.h"

#include <QAction>
#include <QBoxLayout>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolButton>
#include <QWidget>

#include "dataset/DataSetTypes.h"
#include "dataset/TextoNumero.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "sales/core/Ventas_Calculos.h"

#define S QStringLiteral

namespace Fiscal {

std::vector<TItemFiscal> ItemsVenta(const std::vector<TLineaFiscal>& lineas, Money dtoVenta) {
  std::vector<Ventas::TLineaVenta> v;
  v.reserve(lineas.size());
  for (const TLineaFiscal& l : lineas) v.push_back({l.unidades, l.pvp, l.dto, l.iva, l.total, l.base, l.id});
  // The breakdown is read below by the index of the sale line, so it must hold one entry per line
  // in the same order.
  const Ventas::TDesgloseVenta d = Ventas::DesglosarVenta(v, dtoVenta);
  std::vector<TItemFiscal> items;
  for (size_t i = 0; i < lineas.size(); ++i) {
    const TLineaFiscal& l = lineas[i];
    const Money precio = l.pvp.Round2();
    items.push_back({l.descripcion, false, l.unidades, precio, l.iva});
    // what the device adds up for the line against what the sale charges for it
    const Money diferencia = precio * l.unidades - d.lineas[i].importes.total;
    // The correction is sent as a positive amount; the resta flag carries the sign, which is why
    // the surcharge negates the difference.
    if (diferencia > Money())
      items.push_back({S("Descuento"), true, 1, diferencia, l.iva});
    else if (diferencia < Money())
      items.push_back({S("Recargo"), false, 1, -diferencia, l.iva});
  }
  return items;
}

// Returns the message for the first line that cannot be printed, or nothing when all can. The
// price is tested after rounding, as that is what ItemsVenta sends: 0.004 becomes 0.00 and is
// refused. An empty list passes, so the caller tests for that itself.
std::optional<QString> LineaNoAdmitida(const std::vector<TLineaFiscal>& lineas) {
  for (const TLineaFiscal& l : lineas)
    if (l.unidades <= 0 || l.pvp.Round2() <= Money())
      return _("La línea \"%1\" (%2 unidades a %3) no se puede imprimir en el controlador fiscal: "
               "la cantidad y el precio deben ser mayores que cero.")
          .arg(l.descripcion, QString::number(l.unidades), Ventas::TextoEuros(l.pvp));
  return std::nullopt;
}

}  // namespace Fiscal

namespace {
// kqcf.ini goes beside the session's Lentora.ini (the program's folder), which also maps the
// port names.
QString Junto(const QString& fichero, const QString& nombre) {
  // An empty path stays empty so that the driver falls back to its own default instead of getting
  // a path in the current folder.
  if (fichero.isEmpty()) return QString();
  return QFileInfo(fichero).absoluteDir().filePath(nombre);
}
}  // namespace

// The sale as read back from the database, with null amounts as zero; pagado already adds up the
// payments and the amount on account.
struct TMenuFiscal::TVentaLeida {
  std::vector<Fiscal::TLineaFiscal> lineas;
  Money dto, total, pagado;
  QString nombre, nif, direccion, poblacion, cp, provincia;
};

TMenuFiscal::TMenuFiscal(QWidget* ventana, Fiscal::TVentaFiscal venta, const QString& ficheroConfig,
                         const QString& ficheroDispositivos)
    : QObject(ventana),
      KqCF1(ficheroConfig.isEmpty() ? Junto(FicheroIni, S("kqcf.ini")) : ficheroConfig,
            ficheroDispositivos.isEmpty() ? FicheroIni : ficheroDispositivos),
      venta_(std::move(venta)) {
  setObjectName(S("menuFiscal"));
  // The handlers show one message with the device's words; the driver shows none itself.
  KqCF1.ErrorDisplay = false;

  menu = new QMenu(ventana);
  menu->setObjectName(S("mnuImpresoraFiscal"));
  menu->setTitle(_("Impresora Fiscal"));
  menu->setToolTipsVisible(true);
  auto entrada = [this](const char* nombre, const char* texto) {
    QAction* a = menu->addAction(_(texto));
    a->setObjectName(QString::fromLatin1(nombre));
    return a;
  };
  mniTiquet = entrada("mniTiquet", "Tiquet");
  mniFacturaA = entrada("mniFacturaA", "Factura A");
  mniFacturaB = entrada("mniFacturaB", "Factura B");
  mniNotaCreditoA = entrada("mniNotaCreditoA", "Nota de Crédito A");
  mniNotaCreditoB = entrada("mniNotaCreditoB", "Nota de Crédito B");
  menu->addSeparator();
  mniCierreZ = entrada("mniCierreZ", "Cierre Z");

  boton = new QToolButton(ventana);
  boton->setObjectName(S("btnImpresoraFiscal"));
  boton->setText(_("Impresora Fiscal"));
  boton->setToolButtonStyle(Qt::ToolButtonTextOnly);
  boton->setMenu(menu);
  boton->setPopupMode(QToolButton::InstantPopup);

  // These two entries stay visible but disabled, and no handler is connected to them.
  for (QAction* a : {mniNotaCreditoA, mniNotaCreditoB}) {
    a->setEnabled(false);
    a->setToolTip(_("Las notas de crédito no se emiten desde la venta."));
  }

  // LeerConfiguracion must run first, since it fills the kind and port tested next. The first
  // reason found wins, and an empty motivo_ means the printer can be used. Every kind but
  // cfMarcaLPT needs a port here, even those to which nothing is sent.
  if (!KqCF1.LeerConfiguracion())
    motivo_ = KqCF1.ErrorText;
  else if (KqCF1.Marca() == cfMarcaNinguna)
    motivo_ = _("No hay impresora fiscal configurada: indique su tipo en \"marca\" de la sección [config] de %1.")
                  .arg(KqCF1.FicheroConfig());
  else if (KqCF1.Marca() != cfMarcaLPT && KqCF1.ComPort.isEmpty())
    motivo_ = _("Falta el puerto de la impresora fiscal (%1): indíquelo en \"puerto\" de la sección [config] de %2.")
                  .arg(KqCF1.MarcaDesc(), KqCF1.FicheroConfig());
  for (QAction* a : {mniTiquet, mniFacturaA, mniFacturaB, mniCierreZ}) {
    a->setEnabled(motivo_.isEmpty());
    a->setToolTip(motivo_.isEmpty() ? KqCF1.MarcaDesc() : motivo_);
  }
  boton->setToolTip(motivo_.isEmpty() ? KqCF1.MarcaDesc() : motivo_);

  connect(mniTiquet, &QAction::triggered, this, [this] { EjecutarProtegido([this] { Tiquet(); }); });
  connect(mniFacturaA, &QAction::triggered, this, [this] { EjecutarProtegido([this] { Factura(QLatin1Char('A')); }); });
  connect(mniFacturaB, &QAction::triggered, this, [this] { EjecutarProtegido([this] { Factura(QLatin1Char('B')); }); });
  connect(mniCierreZ, &QAction::triggered, this, [this] { EjecutarProtegido([this] { CierreZ(); }); });
}

TMenuFiscal::~TMenuFiscal() = default;

// Moves the button into the row of the given widget, just after it. Without a widget, a parent or
// a box layout nothing changes. If the widget is not directly in that layout, indexOf gives -1 and
// the button goes to position 0, the start of the row.
void TMenuFiscal::ColocarTras(QWidget* otro) {
  QWidget* barra = otro ? otro->parentWidget() : nullptr;
  auto* fila = barra ? qobject_cast<QBoxLayout*>(barra->layout()) : nullptr;
  if (!fila) return;
  boton->setParent(barra);
  fila->insertWidget(fila->indexOf(otro) + 1, boton);
}

// Reads header, lines and payments. Every empty result has already been explained to the user, so
// callers just return.
std::optional<TMenuFiscal::TVentaLeida> TMenuFiscal::LeerVenta(qint64 id) {
  const QSqlDatabase cn = dmData ? dmData->Cn() : QSqlDatabase();
  auto fallo = [](const QSqlQuery& q) {
    MostrarError(_("No se pudo leer la venta.") + SaltosLinea(2) + MensajeServidor(q.lastError()));
    return std::nullopt;
  };
  // Amounts travel as text, cast in the SQL, and are parsed straight into Money, so they never
  // pass through a binary double.
  auto dinero = [](const QVariant& v) { return v.isNull() ? Money() : Money::FromString(v.toString()); };
  TVentaLeida v;
  QSqlQuery q(cn);
  q.prepare(S("SELECT CAST(VTA_DTO AS VARCHAR(30)), CAST(VTA_IMPORTE_TOTAL AS VARCHAR(30)), "
              "CAST(VTA_A_CTA_IMPORTE AS VARCHAR(30)), VTA_FAC_NOMBRE, VTA_FAC_NIF, VTA_FAC_DIRECCION, "
              "VTA_FAC_POBLACION, VTA_FAC_CP, VTA_FAC_PROVINCIA FROM VT_VENTAS WHERE ID = ?"));
  q.addBindValue(id);
  if (!q.exec()) return fallo(q);
  // No row also covers the -1 that callers pass when there is no Clave callback.
  if (!q.next()) {
    MostrarAviso(_("La venta no está guardada: no se puede imprimir en el controlador fiscal."));
    return std::nullopt;
  }
  v.dto = dinero(q.value(0));
  v.total = dinero(q.value(1));
  const Money aCuenta = dinero(q.value(2));
  v.nombre = q.value(3).toString();
  v.nif = q.value(4).toString();
  v.direccion = q.value(5).toString();
  v.poblacion = q.value(6).toString();
  v.cp = q.value(7).toString();
  v.provincia = q.value(8).toString();

  // The same query object is prepared again, which discards the header row; its values must all
  // have been copied by now.
  q.prepare(S("SELECT ID_LINEA, VPR_NOMBRE_GENERICO, VPR_NOMBRE, VPR_UNIDADES, CAST(VPR_PVP AS VARCHAR(30)), "
              "CAST(VPR_DTO AS VARCHAR(30)), CAST(VPR_IVA AS VARCHAR(30)), CAST(VPR_IMPORTE_TOTAL AS VARCHAR(30)), "
              "CAST(VPR_IMPORTE_BASE AS VARCHAR(30)) FROM VT_PRODUCTOS WHERE VPR_VTA_ID = ? ORDER BY ID_LINEA"));
  q.addBindValue(id);
  if (!q.exec()) return fallo(q);
  while (q.next()) {
    Fiscal::TLineaFiscal l;
    l.id = q.value(0).toLongLong();
    // the generic name is the ticket's; a line without one shows its product name
    l.descripcion = q.value(1).toString().trimmed();
    if (l.descripcion.isEmpty()) l.descripcion = q.value(2).toString().trimmed();
    l.unidades = q.value(3).toLongLong();
    l.pvp = dinero(q.value(4));
    l.dto = dinero(q.value(5));
    l.iva = dinero(q.value(6));
    l.total = dinero(q.value(7));
    l.base = dinero(q.value(8));
    v.lineas.push_back(l);
  }

  // What is paid, as the sale shows it: its payments, its share of invoice payments and the
  // amount on account.
  q.prepare(S("SELECT CAST(COALESCE((SELECT SUM(VPA_IMPORTE) FROM VT_PAGOS WHERE VPA_VTA_ID = ?), 0) AS VARCHAR(30)), "
              "CAST(COALESCE((SELECT SUM(IMPORTE_SOBRE_VENTA) FROM \"VTA_PagosEnFactura\"(?)), 0) AS VARCHAR(30)) "
              "FROM RDB$DATABASE"));
  // The id is bound twice, once for each placeholder. RDB$DATABASE has a single row, so a missing
  // row is treated as a failure, while a sale without payments gives zeros.
  q.addBindValue(id);
  q.addBindValue(id);
  if (!q.exec() || !q.next()) return fallo(q);
  v.pagado = dinero(q.value(0)) + dinero(q.value(1)) + aCuenta;
  return v;
}

// An empty sale or an inadmissible line stops the printing; a payment shortfall only asks the
// user. Each refusal shows its own message.
bool TMenuFiscal::PuedeImprimir(const TVentaLeida& v) {
  if (v.lineas.empty()) {
    MostrarAviso(_("La venta no tiene líneas: no hay nada que imprimir en el controlador fiscal."));
    return false;
  }
  if (const auto motivo = Fiscal::LineaNoAdmitida(v.lineas)) {
    MostrarAviso(*motivo);
    return false;
  }
  // The controller does not close a document that is not paid in full.
  Money importe;
  // Adds the very items that will be sent, subtracting those marked resta: 3 x 10.00 less a
  // discount of 3.00 gives 27.00. Having paid 20.00 then asks for confirmation, while paying 27.00
  // or more does not.
  for (const Fiscal::TItemFiscal& i : Fiscal::ItemsVenta(v.lineas, v.dto))
    importe += i.resta ? -(i.precio * i.cantidad) : i.precio * i.cantidad;
  if (v.pagado < importe)
    return Confirmar(_("Lo pagado (%1) no cubre el total de la venta (%2): el controlador fiscal no cerrará el "
                       "comprobante hasta que se pague entero.")
                         .arg(Ventas::TextoEuros(v.pagado), Ventas::TextoEuros(importe)) +
                     SaltosLinea(2) + _("¿ Desea imprimirlo de todos modos ?"));
  return true;
}

// Shows one message with the failure and, if documentoAbierto says a document may have been
// started, the outcome of cancelling it. The driver's ErrorText is copied before the cancellation,
// which can replace it with its own. Always returns false.
bool TMenuFiscal::Fallo(const QString& que, bool documentoAbierto) {
  QString texto = que + SaltosLinea(2) + KqCF1.ErrorText;
  if (documentoAbierto) {
    // what the device last said is open; the cancellation asks it again
    const bool abierto = KqCF1.DocumentoFiscalAbierto() || KqCF1.DocumentoPlanoAbierto();
    KqCF1.AbortarComprobante();
    if (KqCF1.Error)
      texto += SaltosLinea(2) + _("No se pudo cancelar el comprobante abierto:") + SaltosLinea(1) + KqCF1.ErrorText;
    else if (abierto)
      texto += SaltosLinea(2) + _("El comprobante abierto se ha cancelado.");
  }
  MostrarError(texto);
  return false;
}

void TMenuFiscal::Tiquet() {
  if (!venta_.Guardar || !venta_.Guardar()) return;
  // The key is asked for only after saving, and LeerVenta sees only what the save has written.
  const std::optional<TVentaLeida> v = LeerVenta(venta_.Clave ? venta_.Clave() : -1);
  if (!v || !PuedeImprimir(*v)) return;
  const QString que = _("No se ha impreso el tiquet.");
  if (!KqCF1.InicializarControlador()) {
    Fallo(que, false);
    return;
  }
  // A number of 0 is not taken as a failure by itself; only Error decides. From here on Fallo gets
  // true, because a document may be open.
  const int numero = KqCF1.AbrirTicket();
  if (KqCF1.Error) {
    Fallo(que, true);
    return;
  }
  for (const Fiscal::TItemFiscal& i : Fiscal::ItemsVenta(v->lineas, v->dto)) {
    KqCF1.ImprimirItemFiscal(i.descripcion, i.resta, double(i.cantidad), i.precio.ToDouble(), 0, 0, i.iva.ToDouble());
    if (KqCF1.Error) {
      Fallo(que, true);
      return;
    }
  }
  // Everything paid goes as a single payment line, whatever the number of payments in the sale.
  KqCF1.ComputarPago(S("PAGOS"), false, v->pagado.ToDouble());
  if (KqCF1.Error) {
    Fallo(que, true);
    return;
  }
  const int cerrado = KqCF1.CerrarTicket();
  if (KqCF1.Error) {
    Fallo(que, true);
    return;
  }
  // The number given on closing takes precedence over the one from opening: 0 on closing and 125
  // on opening shows 125. If both are 0, the message has no number.
  const int n = cerrado ? cerrado : numero;
  MostrarInformacion(n ? _("Tiquet número %1 impreso.").arg(n) : _("Tiquet impreso."));
}

void TMenuFiscal::Factura(QChar letra) {
  if (!venta_.Guardar || !venta_.Guardar()) return;
  const std::optional<TVentaLeida> v = LeerVenta(venta_.Clave ? venta_.Clave() : -1);
  if (!v || !PuedeImprimir(*v)) return;
  const QString que = _("No se ha impreso la factura %1.").arg(letra);
  if (!KqCF1.InicializarControlador()) {
    Fallo(que, false);
    return;
  }
  const bool a = letra == QLatin1Char('A');
  QStringList cpProvincia;
  // Blank parts are left out, so a missing postcode does not leave a leading space before the
  // province.
  for (const QString& t : {v->cp.trimmed(), v->provincia.trimmed()})
    if (!t.isEmpty()) cpProvincia << t;
  // The issuer category is fixed at 1; the customer's is 1 for letter A and 6 for any other
  // letter.
  const int numero = KqCF1.AbrirFactura(letra, 1, a ? 1 : 6, v->nombre, QString(), v->nif, v->direccion, v->poblacion,
                                        cpProvincia.join(QLatin1Char(' ')), QString(), QString());
  if (KqCF1.Error) {
    Fallo(que, true);
    return;
  }
  for (const Fiscal::TItemFiscal& i : Fiscal::ItemsVenta(v->lineas, v->dto)) {
    // The argument order differs from ImprimirItemFiscal: here VAT comes before the additional
    // rate, and resta is last.
    KqCF1.ImprimirItemFactura(i.descripcion, QString(), double(i.cantidad), i.precio.ToDouble(), 0, i.iva.ToDouble(), 0,
                              QString(), QString(), i.resta);
    if (KqCF1.Error) {
      Fallo(que, true);
      return;
    }
  }
  KqCF1.ComputarPagoFactura(S("PAGOS"), false, v->pagado.ToDouble());
  if (KqCF1.Error) {
    Fallo(que, true);
    return;
  }
  const int cerrada = KqCF1.CerrarFactura();
  if (KqCF1.Error) {
    Fallo(que, true);
    return;
  }
  // Reached only once the invoice has closed without error; the callback is optional.
  if (venta_.Recargar) venta_.Recargar();
  const int n = cerrada ? cerrada : numero;
  MostrarInformacion(n ? _("Factura %1 número %2 impresa.").arg(letra).arg(n) : _("Factura %1 impresa.").arg(letra));
}

// Needs no sale, and passes false to Fallo because it opens no document that would have to be
// cancelled.
void TMenuFiscal::CierreZ() {
  const QString que = _("No se ha emitido el cierre Z.");
  if (!KqCF1.InicializarControlador()) {
    Fallo(que, false);
    return;
  }
  TKqCFResultadoZ z;
  if (!KqCF1.CierreZ(z)) {
    Fallo(que, false);
    return;
  }
  // Without this check, figures the device never sent would be shown as if they were results.
  if (!z.conCifras) {
    MostrarInformacion(_("Cierre Z emitido."));
    return;
  }
  QStringList enteros, importes;
  for (int e : z.enteros) enteros << QString::number(e);
  // Amounts are joined with semicolons, which keeps them apart even when they carry a decimal
  // comma.
  for (double i : z.importes) importes << TextoNumero(i, 'f', 2);
  MostrarInformacion(_("Cierre Z emitido.") + SaltosLinea(2) + _("Contadores: %1").arg(enteros.join(S(", "))) +
                     SaltosLinea(1) + _("Importes: %1").arg(importes.join(S("; "))));
}
