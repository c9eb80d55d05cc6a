#pragma once
// What the bought and the sold products' lists share: one product group at a time (its button
// pressed), category, supplier and brand from the cached lists, a period, the rows of a
// procedure read again at each change, and a product card opened by edit.
#include <QPointer>
#include <QVariantMap>

#include "frame/forms/Gestion.h"

class QButtonGroup;
class QComboBox;
class QToolButton;
class TWzDataAvancat;
class TfrxPreview;

class TfrmProductos_Relacion : public TfrmGestion {
  Q_OBJECT
 public:
  explicit TfrmProductos_Relacion(QWidget* owner = nullptr);

  // Reads the rows again for what the filters hold (skipped while the window sets them).
  void FiltrarDades();
  // The group's button pressed: categories and suppliers of the group, all three emptied, one read.
  void AplicarGrupo(int grupo);
  int Grupo() const { return grupo_; }
  // The group's name, translated.
  QString NombreGrupo() const;
  bool VerCostes() const { return verCostes_; }
  int Lecturas() const { return lecturas_; }

  void FormCreate() override;
  void cmbOpticaChange() override { FiltrarDades(); }
  void btnEditarClick() override;
  void gridResultatsDblClick() override;

  std::array<QToolButton*, 5> btnGrupos{};
  QButtonGroup* grpGrupos;
  QComboBox *cmbCategoria, *cmbProveedor, *cmbMarca;
  TWzDataAvancat *datDesde, *datHasta;

 protected:
  // The list's own parameters besides the shared ones.
  virtual void ParametrosPropios() {}
  // The print's variables.
  QVariantMap VariablesInforme() const;
  // Previews `plantilla` over the list's rows read again by `consulta` (the template's columns,
  // the costs empty below the cost level) with the list's parameters, ordered by supplier and
  // units sold. The preview shown, nullptr when the template failed (said to the user).
  TfrxPreview* ImprimirRelacion(const QString& plantilla, const QString& consulta);
 public:
  // The last preview shown.
  QPointer<TfrxPreview> Vista;

 protected:
  // A sum over every row of a column, as money in the footer's format.
  QString SumaColumna(const QString& campo) const;
  QWidget* pnlFiltros;
  bool suprimir_ = true;
  bool verCostes_ = false;

 private:
  void AsignarParametros();
  void LlenarProveedores();
  void LlenarMarcas();
  void AbrirProducto();
  int grupo_ = 1;
  int lecturas_ = 0;
};
