/*
 * Builds the shared part of a purchase line editor and handles its common events.
 * CrearControlesLineaCompra creates the bound controls from top to bottom and returns them in a
 * struct of pointers, while Qt parents own the widgets. The remaining functions take the controls
 * or datasets they need as arguments: they format and hide cost boxes, filter categories, run the
 * brand search, check a line before saving and pass column changes to the rules. No state is kept
 * between calls outside the struct and the widgets.
 */
#include "purchasing/Compras_Linea_Controles.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Data.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/BuscarFitxa.h"
#include "frame/forms/WzControles.h"
#include "purchasing/core/Compras_P_Reglas.h"

namespace {
QString S(const char* s) { return QString::fromLatin1(s); }
}  // namespace

TWzEditAvancat* TControlesLineaCompra::AnadirPrecio(const QString& texto, const char* nombre, const char* campo,
                                                    QLabel** etiqueta) {
  // The cost box and its grid must exist before the first call, since both are used here without a
  // test.
  auto* l = new QLabel(texto, frameCoste);
  costes_->addWidget(l, 0, columna_);
  auto* e = new TWzEditAvancat(frameCoste);
  e->setObjectName(S(nombre));
  e->SetDataSource(ds_, prefijo_ + S(campo));
  // The column moves on only here, after the caption has used the same one, so the edit lands
  // right under its caption.
  costes_->addWidget(e, 1, columna_++);
  if (etiqueta) *etiqueta = l;
  // Stored as a QObject pointer, the type MostrarCostes asks for before casting back to a label.
  e->setProperty("etiqueta", QVariant::fromValue<QObject*>(l));
  return e;
}

TControlesLineaCompra CrearControlesLineaCompra(QWidget* cuerpo, QVBoxLayout* raiz, TDataSource* ds, TClientDataSet* lados,
                                                const QString& prefijo, int grupo, QObject* filtro) {
  TControlesLineaCompra c;
  c.ds_ = ds;
  c.prefijo_ = prefijo;
  // Edits in the upper part share this: the object name is for lookup and styling, the column is
  // the prefix plus the short name.
  auto edit = [&](const char* nombre, const char* campo) {
    auto* e = new TWzEditAvancat(cuerpo);
    e->setObjectName(S(nombre));
    e->SetDataSource(ds, prefijo + S(campo));
    return e;
  };
  auto* g = new QGridLayout();
  raiz->addLayout(g);
  g->addWidget(new QLabel(_("Marca"), cuerpo), 0, 0);
  c.txtIdMarca = edit("txtIdMarca", "MAR_ID");
  g->addWidget(c.txtIdMarca, 0, 1);
  // The brand's name is a plain read-only box with no data binding; nothing in this function fills
  // it.
  c.txtMarca = new QLineEdit(cuerpo);
  c.txtMarca->setObjectName(S("txtMarca"));
  c.txtMarca->setReadOnly(true);
  g->addWidget(c.txtMarca, 0, 2, 1, 2);
  g->addWidget(new QLabel(_("Categoría"), cuerpo), 1, 0);
  c.cmbCategoria = new TWzLookupComboAvancat(cuerpo);
  c.cmbCategoria->setObjectName(S("cmbCategoria"));
  c.cmbCategoria->SetDataSource(ds, prefijo + S("PRS_ID"));
  g->addWidget(c.cmbCategoria, 1, 1, 1, 3);
  g->addWidget(new QLabel(_("Modelo"), cuerpo), 2, 0);
  c.txtModelo = edit("txtModelo", "MODELO");
  g->addWidget(c.txtModelo, 2, 1, 1, 3);
  g->addWidget(new QLabel(_("Ref. Fabricante"), cuerpo), 3, 0);
  c.txtRefFabricante = edit("txtRefFabricante", "REF_FABRICANTE");
  g->addWidget(c.txtRefFabricante, 3, 1, 1, 3);
  // Both boxes report to the filter because a double click on either opens the search, though
  // Enter counts only in the code box.
  c.txtIdMarca->installEventFilter(filtro);
  c.txtMarca->installEventFilter(filtro);

  // The sphere comes first only when the setting is 1; with another value, or with no data module,
  // the axis leads.
  c.Pagina = CrearPaginaGrupoCompra(cuerpo, ds, prefijo, grupo,
                                    dmData && dmData->Config().CFG_FORMATO_ESF_CIL_EJE() == 1);
  raiz->addWidget(c.Pagina.pagina);
  // The connections keep the `lados` pointer, so that dataset must outlive the page.
  ConectarLados(c.Pagina, lados, prefijo);

  raiz->addWidget(new QLabel(_("Descripción"), cuerpo));
  c.memDescripcion = new TWzMemoAvancat(cuerpo);
  c.memDescripcion->setObjectName(S("memDescripcion"));
  c.memDescripcion->SetDataSource(ds, prefijo + S("DESCRIPCION"));
  c.memDescripcion->setMaximumHeight(60);
  raiz->addWidget(c.memDescripcion);

  // Frame and grid come before the AnadirPrecio calls, whose order fixes the columns: purchase
  // price in 0 up to surcharge in 5.
  c.frameCoste = new QGroupBox(_("Coste"), cuerpo);
  c.frameCoste->setObjectName(S("frameCoste"));
  c.costes_ = new QGridLayout(c.frameCoste);
  // Of the captions, only this one is handed back in the struct; the others are reached through
  // their edit's property.
  c.txtPvc = c.AnadirPrecio(_("Precio Compra"), "txtPvc", "PVC", &c.lblPvc);
  c.txtPvp = c.AnadirPrecio(_("Precio Venta"), "txtPvp", "PVP");
  c.txtIva = c.AnadirPrecio(_("IVA"), "txtIva", "IVA");
  c.txtIva->setToolTip(_("IVA (%)"));
  c.txtMargen = c.AnadirPrecio(_("Margen"), "txtMargen", "MARGEN_COMERCIAL");
  c.txtMargen->setToolTip(_("Margen Comercial (%)"));
  c.txtDtoCompra = c.AnadirPrecio(_("Dto. Compra"), "txtDtoCompra", "DTO_COMPRA");
  c.txtDtoCompra->setToolTip(_("Descuento compra"));
  c.txtRecEq = c.AnadirPrecio(_("Rec. Eq."), "txtRecEq", "REC_EQ");
  c.txtRecEq->setToolTip(_("Recargo Equivalencia (%)"));
  raiz->addWidget(c.frameCoste);
  return c;
}

// Both output pointers are written without a test, so the caller must pass valid addresses.
void CrearBotonesLineaCompra(QWidget* cuerpo, QVBoxLayout* raiz, const QString& pistaGuardar, QPushButton** guardar,
                             QPushButton** duplicar) {
  auto* botones = new QHBoxLayout();
  *guardar = new QPushButton(_("Guardar"), cuerpo);
  (*guardar)->setObjectName(S("btnGuardar_y_Seguir"));
  (*guardar)->setToolTip(pistaGuardar);
  *duplicar = new QPushButton(_("Duplicar"), cuerpo);
  (*duplicar)->setObjectName(S("btnDuplicar"));
  (*duplicar)->setToolTip(_("Guardar y duplicar este producto en uno nuevo"));
  botones->addStretch(1);
  botones->addWidget(*guardar);
  botones->addWidget(*duplicar);
  raiz->addLayout(botones);
  // This stretch takes the spare height, which keeps the controls packed at the top when the
  // window grows.
  raiz->addStretch(1);
}

void FormatoDosDecimales(const QList<TWzEditAvancat*>& edits) {
  const TWzEditAvancat::TFormato dosDecimales = [](const TField& f) {
    QLocale l;
    // Thousands are not grouped: with a Spanish locale 1234.5 reads 1234,50 and not 1.234,50. The
    // same function serves as both formats, so the text does not change form when the box is
    // entered.
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(f.AsFloat(), 'f', 2);
  };
  for (TWzEditAvancat* e : edits) e->SetFormato(dosDecimales, dosDecimales);
}

void MostrarCostes(const QList<TWzEditAvancat*>& edits, bool visibles) {
  for (TWzEditAvancat* e : edits) {
    e->setVisible(visibles);
    // An edit without the property gives a null label here, and then only the edit itself is shown
    // or hidden.
    if (auto* l = qobject_cast<QLabel*>(e->property("etiqueta").value<QObject*>())) l->setVisible(visibles);
  }
}

void FiltrarCategoriasGrupo(TClientDataSet& categorias, int grupo) {
  // The group is captured by value, as the handler stays in the dataset after this call. The
  // hidden flag is optional: a dataset without that column filters by group alone.
  categorias.OnFilterRecord = [grupo](TClientDataSet& ds) {
    TField* o = ds.FindField(S("PRS_OCULTO"));
    return (!o || o->AsInteger() == 0) && ds.FieldByName(S("PRS_PRG_ID"))->AsInteger() == grupo;
  };
  // Switched off and on again so that a filter already active is applied afresh with the new
  // group.
  categorias.SetFiltered(false);
  categorias.SetFiltered(true);
}

bool FiltroMarcaLinea(QObject* o, QEvent* e, TWzEditAvancat* txtIdMarca, QLineEdit* txtMarca, bool escribirPendiente,
                      const std::function<void()>& buscar) {
  // While the code box is disabled neither box reacts, so the brand of a locked line cannot be
  // searched.
  if ((o != txtIdMarca && o != txtMarca) || !txtIdMarca->isEnabled()) return false;
  if (e->type() == QEvent::MouseButtonDblClick) {
    buscar();
    return true;
  }
  if (o != txtIdMarca || e->type() != QEvent::KeyPress) return false;
  const int k = static_cast<QKeyEvent*>(e)->key();
  if (k != Qt::Key_Return && k != Qt::Key_Enter) return false;
  // A typed code not yet written must go to the dataset first, or the name tested below would
  // still belong to the previous brand.
  if (txtIdMarca->Enlace()->Pendiente()) {
    if (!escribirPendiente) return false;
    try {
      txtIdMarca->Enlace()->Escribir();
    } catch (const std::exception& ex) {
      MostrarAviso(QString::fromUtf8(ex.what()));
      // The refused Enter is consumed, so that it does not also move on or save with the bad code.
      return true;
    }
  }
  // A name in the box means the code was recognised; Enter then goes on to its usual handling.
  if (!txtMarca->text().isEmpty()) return false;
  buscar();
  return true;
}

void ElegirMarcaLinea(QWidget* ventana, TWzBuscarFitxa* buscar, TClientDataSet& ds, const QString& campo,
                      QWidget* siguiente, const std::function<void()>& antes) {
  try {
    // Run inside the try so that a failure in this preparation is shown and the search does not
    // open.
    if (antes) antes();
    QVariant elegido;
    buscar->BuscarModal(elegido);
    // The variant stays null when nothing is chosen, and the line is left untouched, not even put
    // into edit.
    if (elegido.isNull()) return;
    // A line already being inserted or edited keeps its state; only a browsed one is opened.
    if (!ds.Editing()) ds.Edit();
    ds.FieldByName(campo)->SetValue(elegido);
    ventana->raise();
    ventana->activateWindow();
    siguiente->setFocus();
  } catch (const std::exception& ex) {
    MostrarExcepcion(ex);
  }
}

void NuevaConMarca(TClientDataSet& estado, TClientDataSet& linea, const QString& campo,
                   const std::function<void()>& nuevo) {
  // Read before `nuevo` runs, because afterwards the current line is a different one. A closed or
  // empty dataset has no brand to carry.
  const QVariant marca = linea.Active() && !linea.IsEmpty() ? linea.FieldByName(campo)->Value() : QVariant();
  nuevo();
  // No insertion may have begun, and a brand of 0 counts as none; in both cases nothing is
  // written.
  if (estado.State() != TDataSetState::dsInsert || marca.isNull() || marca.toLongLong() == 0) return;
  try {
    linea.FieldByName(campo)->SetValue(marca);
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
  }
}

bool ValidarLineaCompra(TField* modelo, QWidget* txtModelo, bool duplicando, bool cambiosDuplicado) {
  if (modelo->AsString().trimmed().isEmpty()) {
    MostrarAviso(_("Debe introducir el Modelo"));
    // Focus is moved only when the box is on screen, as a hidden control cannot take it.
    if (txtModelo->isVisible()) txtModelo->setFocus();
    return false;
  }
  // The question is reached only for a duplicate with no changes; the other lines pass without
  // asking.
  return !duplicando || cambiosDuplicado ||
         Confirmar(_("Ha duplicado un Producto sin realizar ningún cambio") + SaltosLinea(1) +
                   _("¿ Desea guardar este duplicado del Producto anterior ?"));
}

bool CambioComunLinea(TReglasLineaCompra& reglas, TClientDataSet& ds, const QString& columna,
                      const TPaginaGrupoCompra& pagina, const QString& prefijo) {
  if (columna == QLatin1String("PRG_ID")) {
    reglas.CambioGrupo(ds);
  } else if (columna == QLatin1String("PRS_ID")) {
    reglas.CambioCategoria(ds);
    // Comes after the category rule, as the visibility of the lens colour depends on the line's
    // category.
    MostrarColorLente(pagina, ds, prefijo);
  } else if (columna == QLatin1String("PVC") || columna == QLatin1String("PVP") || columna == QLatin1String("IVA") ||
             columna == QLatin1String("MARGEN_COMERCIAL")) {
    // These four columns trigger the calculation. The purchase discount and the surcharge are not
    // among them, so for those the caller gets false.
    reglas.CalcularImportes(ds);
  } else {
    return false;
  }
  return true;
}
