#pragma once
// The customer list: a filter panel over the rows of "CLI_Gestion", the customer card for new
// and edit, printing, the merge of two customers, and the picker other windows choose a
// customer with (single, with its full name, multiple).
//
//   TfrmGestion::MostrarGestion<TfrmClientes_Gestion>(owner);
//   TfrmGestion::CreateSeleccionTexto<TfrmClientes_Gestion>(card, [](qint64 id, const QString& nombre) {});
#include <QLineEdit>
#include <QVariantList>
#include <functional>
#include <optional>

#include "customers/Clientes_Gestion_Lectura.h"
#include "frame/forms/Gestion.h"

class QToolButton;
class TWzDataAvancat;

// The customer key typed or scanned into "Código": a label's code loses its check digit, a
// number typed by hand keeps every digit (ClaveCodigoEtiqueta).
std::optional<qint64> CodigoCliente(const QString& texto);

class TfrmClientes_Gestion : public TfrmGestion {
  Q_OBJECT
 public:
  explicit TfrmClientes_Gestion(QWidget* owner = nullptr);

  // The customer print dialog: the current customer, the list's rows and the sort field and
  // descending field (empty when not descending). While unset, printing gives the listing of
  // the rows shown.
  using TImprimirCliente = std::function<void(QWidget* owner, qint64 id, TClientDataSet* datos,
                                              const QString& campoOrden, const QString& campoDescendente)>;
  static TImprimirCliente& ImprimirCliente();

  // Rereads the rows with the filter boxes as they stand.
  void AplicarFiltro();
  // The twelve values handed to "CLI_Gestion", in its parameter order.
  QVariantList ParametrosFiltro() const;

  // Merges the selected customer into one the user picks from the rows shown.
  virtual void btnFusionarClick();

  void FormCreate() override;
  void btnImprimirClick() override;
  void cmbOpticaChange() override;

  QWidget* pnlFiltros;
  QLineEdit *txtNombre, *txtApellidos, *txtCodigo, *txtTelefono, *txtPoblacion, *txtCP, *txtRefOptica;
  TWzDataAvancat* dtpFecha;
  QToolButton* btnFusionar;

 protected:
  QString TextoLeyendo(int filas) const override;
  QString TextoLecturaDetenida(int filas) const override;

 private:
  TLecturaClientesGestion lectura_;
};
