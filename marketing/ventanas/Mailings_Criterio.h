#pragma once
// One selection criterion of a mailing: category, field and operator from the catalogue, and the
// value in the editor of its kind. Edits the mailing card's nested rows; the card's save writes them.
#include "frame/forms/FichaDetalle.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QToolButton;
class QWidget;

class TfrmMailings_Criterio : public TfrmFichaDetalle {
  Q_OBJECT
 public:
  explicit TfrmMailings_Criterio(QWidget* owner);

  QComboBox *cmbCategorias, *cmbCampos, *cmbOperadores;
  QLineEdit *txtValor_Texto, *txtValor_Numero, *txtValor_Desactivat;
  QDateEdit* dtpValor_Fecha;
  QComboBox *cmbValor_Booleano, *cmbValor_EstadoCivil, *cmbValor_Lookup;
  QWidget* pnlValor_Seleccion;
  QLineEdit* txtValor_Seleccion;
  QToolButton* btnValor_Seleccion;

  // The picker callbacks: the chosen name and key become the value.
  void AsignarCategoria(qint64 id, const QString& texto);
  void AsignarProveedor(qint64 id, const QString& texto);
  void AsignarMarca(qint64 id, const QString& texto);
  void AsignarProducto(qint64 id, const QString& texto);

  void RefrescarRelacionats() override;
  bool Validar() override;
  void FormCreate() override;
  void cdsDatosAfterInsert() override;

 private:
  void LlenarCampos();
  void LlenarOperadores();
  void ElegirEditor();
  void CategoriaElegida();
  void CampoElegido();
  void OperadorElegido();
  void AsignarSeleccion(qint64 id, const QString& texto);
  void AbrirSelector();
  void Poner(const char* campo, const QVariant& v);
  QVariant Valor(const char* campo) const;
  bool mostrando_ = false;
};
