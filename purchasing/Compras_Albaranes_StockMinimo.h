#pragma once
// Fills a delivery note with the products of its supplier and group whose stock in the note's
// shop is below their minimum (plus a margin typed here), each with the units that bring it
// there. A window beside the note, owned by it:
//
//   TfrmCompras_Albaranes_StockMinimo::CreateSeleccion(nota, tienda, proveedor, "Lentes Sur", grupo,
//                                                      "Cristales", [](qint64 producto, int unidades) {});
#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

class TfrmCompras_Albaranes_StockMinimo : public QWidget {
  Q_OBJECT
 public:
  using TAlAnadir = std::function<void(qint64 PRD_ID, int Unidades)>;
  // Shown at once without blocking the owner; it goes when it adds, is left, or the owner goes.
  static TfrmCompras_Albaranes_StockMinimo* CreateSeleccion(QWidget* Owner, qint64 EMP_ID, qint64 PRV_ID,
                                                            const QString& Proveedor, qint64 PRG_ID,
                                                            const QString& Grupo, TAlAnadir AlAnadir);

  // The products below minimum + margin, in key order, each with its units; then the window
  // closes. A failure of the read is shown and nothing is added.
  void btnAnadirClick();
  // The brands of the supplier and group that are not hidden, of the chosen category or none.
  void FiltrarMarcas();

  QLabel *lblProveedor, *lblProductos;
  QComboBox *cmbCategoria, *cmbMarca;
  QLineEdit* txtMargen;
  QToolButton *btnSalir, *btnAnadir;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override;

 private:
  TfrmCompras_Albaranes_StockMinimo(QWidget* owner, qint64 emp, qint64 prv, qint64 prg, TAlAnadir alAnadir);
  qint64 emp_, prv_, prg_;
  TAlAnadir alAnadir_;
};
