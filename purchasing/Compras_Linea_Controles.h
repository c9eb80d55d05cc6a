#pragma once
// The controls and rules the order's and the delivery note's line editors have in common: the
// brand, category, model and reference above the group's page, the description and the cost box
// below it, the save buttons; the brand search and the checks before a line is saved.
#include <QList>
#include <QString>
#include <functional>

#include "purchasing/Compras_P_Paginas.h"

class QEvent;
class QGridLayout;
class QGroupBox;
class QLineEdit;
class QObject;
class QPushButton;
class QVBoxLayout;
class TField;
class TReglasLineaCompra;
class TWzBuscarFitxa;
class TWzMemoAvancat;

struct TControlesLineaCompra {
  TWzEditAvancat* txtIdMarca = nullptr;
  QLineEdit* txtMarca = nullptr;
  TWzLookupComboAvancat* cmbCategoria = nullptr;
  TWzEditAvancat *txtModelo = nullptr, *txtRefFabricante = nullptr;
  TWzMemoAvancat* memDescripcion = nullptr;
  QGroupBox* frameCoste = nullptr;
  QLabel* lblPvc = nullptr;
  TWzEditAvancat *txtPvc = nullptr, *txtPvp = nullptr, *txtIva = nullptr, *txtMargen = nullptr,
                 *txtDtoCompra = nullptr, *txtRecEq = nullptr;
  TPaginaGrupoCompra Pagina;

  // Hands the controls to the editor's members of the same names.
  template <class V>
  void Asignar(V& v) const {
    v.txtIdMarca = txtIdMarca;
    v.txtMarca = txtMarca;
    v.cmbCategoria = cmbCategoria;
    v.txtModelo = txtModelo;
    v.txtRefFabricante = txtRefFabricante;
    v.Pagina = Pagina;
    v.memDescripcion = memDescripcion;
    v.frameCoste = frameCoste;
    v.lblPvc = lblPvc;
    v.txtPvc = txtPvc;
    v.txtPvp = txtPvp;
    v.txtIva = txtIva;
    v.txtMargen = txtMargen;
    v.txtDtoCompra = txtDtoCompra;
    v.txtRecEq = txtRecEq;
  }
  // Another column of the cost box: its caption above, the edit below. The caption is kept in
  // the edit's "etiqueta" so that MostrarCostes hides both.
  TWzEditAvancat* AnadirPrecio(const QString& texto, const char* nombre, const char* campo, QLabel** etiqueta = nullptr);
  // The next free column of the cost box, for a control that is not a price.
  int SiguienteColumna() { return columna_++; }
  QGridLayout* Costes() const { return costes_; }

  TDataSource* ds_ = nullptr;
  QString prefijo_;
  QGridLayout* costes_ = nullptr;
  int columna_ = 0;
};

// Builds, in `raiz` of `cuerpo`, the controls bound to `ds` under `prefijo`, up to the cost box
// with purchase and sale price, VAT, margin, purchase discount and surcharge; the brand's two
// boxes report to `filtro`. `lados` is the dataset whose side flags the page's buttons write.
TControlesLineaCompra CrearControlesLineaCompra(QWidget* cuerpo, QVBoxLayout* raiz, TDataSource* ds, TClientDataSet* lados,
                                                const QString& prefijo, int grupo, QObject* filtro);
// The "Guardar" (save and start another) and "Duplicar" buttons, right-aligned, then the stretch.
void CrearBotonesLineaCompra(QWidget* cuerpo, QVBoxLayout* raiz, const QString& pistaGuardar, QPushButton** guardar,
                             QPushButton** duplicar);
// Amounts and rates shown and typed with two decimals.
void FormatoDosDecimales(const QList<TWzEditAvancat*>& edits);
// Cost columns and their captions only for a user who may see costs.
void MostrarCostes(const QList<TWzEditAvancat*>& edits, bool visibles);
// The visible categories of `grupo`.
void FiltrarCategoriasGrupo(TClientDataSet& categorias, int grupo);

// A double click on the brand's boxes, or Enter in the code box while no brand is named, opens
// the search; true when the event was taken. `escribirPendiente`: a code typed is written first
// (a refusal is shown and the event taken), so Enter searches only when it names no brand;
// otherwise Enter over a pending code is left to the box.
bool FiltroMarcaLinea(QObject* o, QEvent* e, TWzEditAvancat* txtIdMarca, QLineEdit* txtMarca, bool escribirPendiente,
                      const std::function<void()>& buscar);
// The brand search (after `antes`, when given): a choice is written to the column `campo` of
// `ds` (editing it if needed) and the focus goes to `siguiente`. Errors are shown.
void ElegirMarcaLinea(QWidget* ventana, TWzBuscarFitxa* buscar, TClientDataSet& ds, const QString& campo,
                      QWidget* siguiente, const std::function<void()>& antes = {});
// A new line through `nuevo`, carrying the brand of the current line of `linea`: written when
// `estado` is inserting afterwards and the brand was not empty; errors are shown.
void NuevaConMarca(TClientDataSet& estado, TClientDataSet& linea, const QString& campo,
                   const std::function<void()>& nuevo);

// The checks both editors make before a line is saved: a model, and a confirmation when a
// duplicate is saved unchanged.
bool ValidarLineaCompra(TField* modelo, QWidget* txtModelo, bool duplicando, bool cambiosDuplicado);
// The rules of a column change both editors apply alike: group, category (and the lens colour),
// the amounts. False when `columna` (without prefix) is none of them.
bool CambioComunLinea(TReglasLineaCompra& reglas, TClientDataSet& ds, const QString& columna,
                      const TPaginaGrupoCompra& pagina, const QString& prefijo);
