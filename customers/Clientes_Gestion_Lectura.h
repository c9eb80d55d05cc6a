#pragma once
// The read of "CLI_Gestion" that the customer list and the corporate customer list share: the
// filter boxes, the twelve parameters handed to the procedure, and a reread only when they
// changed, so that Enter and then leaving a box reads once.
//
//   lectura_(this, [this] { return ParametrosFiltro(); });
//   txtNombre = lectura_.Caja(grid, "txtNombre", _("Nombre"), 0, 0);
#include <QString>
#include <QVariantList>
#include <functional>

class QGridLayout;
class QLineEdit;
class TfrmGestion;

class TLecturaClientesGestion {
 public:
  using TParametros = std::function<QVariantList()>;
  // `parametros` gives the twelve values in the procedure's parameter order.
  TLecturaClientesGestion(TfrmGestion* lista, TParametros parametros);

  // A filter box with its label at (fila, columna) and (fila, columna + 1) of the grid; leaving
  // it rereads the rows.
  QLineEdit* Caja(QGridLayout* grid, const char* nombre, const QString& etiqueta, int fila, int columna);

  // Rereads the rows with the boxes as they stand. Nothing while the presets are set or the
  // rows are being read, nor when the values are those of the last read.
  void Aplicar();
  // The list's first open: the presets (which must not each reread) are set, the values and the
  // session's shop handed to the query, and the base opens it once; when the session's shop is
  // not in the shop filter, the rows are read again with the filter's values.
  void FormCreate(const std::function<void()>& preajustes = {});
  // The shop filter changed: the base's filter while presetting, otherwise a reread.
  void OpticaCambiada();

 private:
  void PonerParametros(const QVariantList& valores);

  TfrmGestion* lista_;
  TParametros parametros_;
  bool retener_ = false;
  QVariantList ultimos_;
};
