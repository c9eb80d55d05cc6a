#pragma once
// The "Impresora Fiscal" menu of a sale: the saved sale as a fiscal ticket or an "A" or "B"
// fiscal invoice on the controller named in kqcf.ini, and the day's Z closing.
//
// The sale is read from the database once it is saved (lines, invoicing data, what is paid),
// never from the window's controls. Each step is checked: at the first failure the open
// document is cancelled and the device's words are shown; only a document the device closed is
// reported as printed.
#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "dataset/Money.h"
#include "sales/fiscal/KqCF.h"

class QAction;
class QMenu;
class QToolButton;
class QWidget;

namespace Fiscal {

// A stored sale line as the device will charge it.
struct TLineaFiscal {
  QString descripcion;
  qint64 unidades = 0;
  Money pvp, dto, iva;  // unit price with VAT, line discount, VAT rate
  Money total, base;    // as stored
  qint64 id = 0;        // ID_LINEA
};

// One item for the device.
struct TItemFiscal {
  QString descripcion;
  bool resta = false;  // subtracts ("m")
  qint64 cantidad = 0;
  Money precio, iva;
  bool operator==(const TItemFiscal&) const = default;
};

// The items that charge what the sale charges: each line at its units and price (to the cent),
// then, when its discount and its share of the sale discount take something off, one item
// "Descuento" that subtracts that much at the line's VAT (a line charged more, "Recargo"). So
// the device's totals by VAT rate are the sale's shares by rate.
std::vector<TItemFiscal> ItemsVenta(const std::vector<TLineaFiscal>& lineas, Money dtoVenta);

// The first line the device refuses (units or price not above zero), as the user reads it.
std::optional<QString> LineaNoAdmitida(const std::vector<TLineaFiscal>& lineas);

// What the menu needs of the sale's window.
struct TVentaFiscal {
  std::function<bool()> Guardar;   // the save with its question; false: not saved
  std::function<qint64()> Clave;   // the saved sale's key
  std::function<void()> Recargar;  // the sale read again by its key, its state shown
};

}  // namespace Fiscal

class TMenuFiscal : public QObject {
  Q_OBJECT
 public:
  // The device kind and port come from kqcf.ini ([config] marca, puerto; by default beside the
  // session's Lentora.ini, the program's folder); a port name ("COM2") is looked up in
  // `ficheroDispositivos` (by default that Lentora.ini) like the other counter devices.
  TMenuFiscal(QWidget* ventana, Fiscal::TVentaFiscal venta, const QString& ficheroConfig = QString(),
              const QString& ficheroDispositivos = QString());
  ~TMenuFiscal() override;

  TKqCF KqCF1;
  QToolButton* boton;  // "Impresora Fiscal", holds the menu
  QMenu* menu;
  QAction* mniTiquet;
  QAction* mniFacturaA;
  QAction* mniFacturaB;
  QAction* mniNotaCreditoA;
  QAction* mniNotaCreditoB;
  QAction* mniCierreZ;

  // Why the entries are off (no device kind, no port, a bad kind); empty when they are on.
  const QString& Motivo() const { return motivo_; }

  // The button goes into the toolbar row of `boton`, right after it.
  void ColocarTras(QWidget* otro);

  void Tiquet();
  void Factura(QChar letra);
  void CierreZ();

 private:
  struct TVentaLeida;
  std::optional<TVentaLeida> LeerVenta(qint64 id);
  bool PuedeImprimir(const TVentaLeida& v);
  bool Fallo(const QString& que, bool documentoAbierto);

  Fiscal::TVentaFiscal venta_;
  QString motivo_;
};
