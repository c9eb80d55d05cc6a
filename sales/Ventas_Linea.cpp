/*
 * Edits one product line of a sale in a form that adapts to the product's group. NuevaLinea and
 * EditarLinea choose the editor class by group, and each editor works on its own filtered cursor
 * over the sale's lines. The base constructor builds the shared boxes, a subclass fills
 * paginaGrupo, and FormCreate then attaches the change rules to the fields. From there a changed
 * field drives the rest: key boxes bring in rates, prices and names, and Validar works out the
 * line's totals before it is accepted. Lens lines also carry a nested list of supplements whose
 * sum and text feed back into the line.
 */
#include "sales/Ventas_Linea.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QScopedValueRollback>
#include <QVBoxLayout>
#include <cmath>

#include "dataset/Field.h"
#include "dataset/Money.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/BuscarFitxa.h"
#include "frame/forms/Grid.h"
#include "sales/Ventas.h"
#include "sales/core/Iva.h"
#include "sales/core/Ventas_Calculos.h"

namespace {
// Reads the literal as Latin-1, so it suits plain names such as fields and objects. Captions with
// accents go through _() instead, because their bytes would come out wrong here.
QString S(const char* s) { return QString::fromLatin1(s); }


// Reads a null column as a default Money(), so sums and comparisons need no null test of their
// own.
Money Importe(const TClientDataSet& ds, const char* campo) {
  TField* f = ds.FieldByName(S(campo));
  return f->IsNull() ? Money() : f->AsMoney();
}

// Writes a money column only when its value changes (so its own rules do not run for nothing).
void PonerImporte(TClientDataSet& ds, const char* campo, Money m) {
  // A null column is written even when the amount equals Money(), so after the call the column
  // holds a value. An equal amount is skipped, which also ends chains of rules that would write
  // the same figure back.
  TField* f = ds.FieldByName(S(campo));
  if (f->IsNull() || f->AsMoney() != m) f->SetAsMoney(m);
}

// The naming fields of each group (data fields only).
const QStringList& CamposNombreGrupo(int grupo) {
  // These lists must hold the same fields that NombresLinea passes on for the group. A field used
  // there but absent here would change without the line being renamed. They are static because the
  // function returns a reference to them.
  static const QStringList monturas{"VPR_MODELO", "VPR_PRV_ID", "VPR_MAR_ID", "VPR_MONT_PUENTE", "VPR_MONT_FRENTE",
                                    "VPR_MONT_COLOR", "VPR_PRS_ID", "VPR_MONT_MAT_ID"};
  // There is no VPR_MAR_ID here: a lens takes its brand through VPR_MODELO, which the brand rule
  // in FormCreate fills with the brand's name.
  static const QStringList lentes{"VPR_MODELO",      "VPR_PRV_ID",        "VPR_DERECHO",      "VPR_IZQUIERDO",
                                  "VPR_CRIS_DIAMETRO", "VPR_CRIS_EJE",    "VPR_CRIS_CILINDRO", "VPR_CRIS_ESFERA",
                                  "VPR_CRIS_ADICION",  "VPR_PRS_ID",      "VPR_CRIS_MAT_ID"};
  static const QStringList lentillas{"VPR_MODELO",       "VPR_PRV_ID",       "VPR_DERECHO",     "VPR_IZQUIERDO",
                                     "VPR_LENT_CURVA_BASE", "VPR_LENT_DIAMETRO", "VPR_LENT_EJE", "VPR_LENT_CILINDRO",
                                     "VPR_LENT_ESFERA",  "VPR_LENT_ADICION", "VPR_PRS_ID"};
  static const QStringList audifonos{"VPR_MODELO",    "VPR_PRV_ID",          "VPR_MAR_ID",          "VPR_DERECHO",
                                     "VPR_IZQUIERDO", "VPR_AUDI_GAN_MAXIMA", "VPR_AUDI_POT_MAXIMA", "VPR_PRS_ID"};
  static const QStringList otros{"VPR_MODELO", "VPR_PRV_ID", "VPR_MAR_ID", "VPR_PRS_ID"};
  // Any other group number gets this empty list, so no field counts as a naming field for it.
  static const QStringList ninguno;
  switch (grupo) {
    case GrupoProducto::Monturas: return monturas;
    case GrupoProducto::Lentes: return lentes;
    case GrupoProducto::Lentillas: return lentillas;
    case GrupoProducto::Audifonos: return audifonos;
    case GrupoProducto::Otros: return otros;
    default: return ninguno;
  }
}
}  // namespace

// --- line figures and names -----------------------------------------------------------------------

namespace Ventas {

// Joins the supplements into one text, with the reference in brackets when there is one. The pairs
// ("A1", "Tinte") and ("", "Filtro") give "(A1) Tinte, Filtro"; an empty list gives an empty text.
QString TextoSuplementos(const QList<QPair<QString, QString>>& refYNombre) {
  QStringList partes;
  for (const auto& [ref, nombre] : refYNombre)
    partes << (ref.isEmpty() ? nombre : QStringLiteral("(") + ref + QStringLiteral(") ") + nombre);
  return partes.join(QStringLiteral(", "));
}

// Brings a lens line's supplement text, prices and totals up to date from its supplement rows. The
// line must already be in edit or insert state, since its fields are written here; both callers
// see to that. With a price of 100 before supplements and rows of 15 and 5, the sum is 20 and
// VPR_PVP becomes 120.
void CifrasLineaLente(TClientDataSet& linea, TClientDataSet& suplementos) {
  // A supplement still being typed is posted first so that its amount is counted. In the lens
  // editor that post fires AfterPost, which calls this function again; the outer call then finds
  // the same figures and PonerImporte skips them.
  if (suplementos.Active() && suplementos.Editing()) suplementos.Post();
  QList<QPair<QString, QString>> textos;
  Money suma;
  if (suplementos.Active()) {
    // The columns are resolved once and the rows are read by number, without stepping the cursor
    // that the grid is showing.
    const int ref = suplementos.FieldByName(S("VSP_REF_FABRICANTE"))->Index();
    const int nombre = suplementos.FieldByName(S("VSP_SUPLEMENTO"))->Index();
    const int pvp = suplementos.FieldByName(S("VSP_PVP"))->Index();
    for (int r = 0; r < suplementos.RecordCount(); ++r) {
      textos.append({suplementos.ValueAt(r, ref).toString(), suplementos.ValueAt(r, nombre).toString()});
      suma += VariantAMoneda(suplementos.ValueAt(r, pvp));
    }
  }
  // The sum goes in before the price. An inactive supplement set leaves the sum at its default and
  // the text empty, so both columns are reset and the price falls back to the one without
  // supplements.
  PonerImporte(linea, "VPR_SUPLEMENTO_IMPORTE", suma);
  const QString texto = TextoSuplementos(textos);
  if (linea.FieldByName(S("VPR_SUPLEMENTO"))->AsString() != texto) linea.FieldByName(S("VPR_SUPLEMENTO"))->SetValue(texto);
  // In the lens editor this write fires the VPR_PVP rule, which takes the supplement total off
  // again: 120 - 20 puts 100 back in VPR_PVP_SIN_SUPLEMENTOS, so the base price does not drift
  // with repeated calls.
  PonerImporte(linea, "VPR_PVP", (Importe(linea, "VPR_PVP_SIN_SUPLEMENTOS") + suma).Round(2));
  // The price is read back from the line, so this step has to follow the write of VPR_PVP above.
  const TImportesLinea l = CalcularLinea(linea.FieldByName(S("VPR_UNIDADES"))->AsInteger(), Importe(linea, "VPR_PVP"),
                                         Importe(linea, "VPR_DTO"), Importe(linea, "VPR_IVA"));
  PonerImporte(linea, "VPR_IMPORTE_TOTAL", l.total);
  PonerImporte(linea, "VPR_IMPORTE_BASE", l.base);
}

// The lists are in capitals and the comparison is case-sensitive, hence the conversion of the name
// asked for.
bool CampoDeNombre(int grupo, const QString& campo) { return CamposNombreGrupo(grupo).contains(campo.toUpper()); }

// Returns the line's own name first and its generic description second, both composed from the
// values now in the line. A group outside the five gives two empty texts. A field added to a call
// here belongs in CamposNombreGrupo too.
QPair<QString, QString> NombresLinea(const TFuenteProductos& f, int grupo, const TClientDataSet& linea) {
  auto v = [&](const char* c) { return linea.FieldByName(S(c))->Value(); };
  switch (grupo) {
    case GrupoProducto::Monturas:
      return {ComposarNomMontura(f, v("VPR_PRV_ID"), v("VPR_MAR_ID"), v("VPR_MODELO"), v("VPR_MONT_PUENTE"),
                                 v("VPR_MONT_FRENTE"), v("VPR_MONT_COLOR")),
              ComposarDescripcioMontura(f, v("VPR_PRS_ID"), v("VPR_MONT_MAT_ID"))};
    case GrupoProducto::Lentes:
      return {ComposarNomLent(f, v("VPR_PRV_ID"), v("VPR_MODELO"), v("VPR_DERECHO"), v("VPR_IZQUIERDO"),
                              v("VPR_CRIS_DIAMETRO"), v("VPR_CRIS_EJE"), v("VPR_CRIS_CILINDRO"), v("VPR_CRIS_ESFERA"),
                              v("VPR_CRIS_ADICION")),
              ComposarDescripcioLent(f, v("VPR_PRS_ID"), v("VPR_CRIS_MAT_ID"), v("VPR_CRIS_DIAMETRO"), v("VPR_CRIS_EJE"),
                                     v("VPR_CRIS_CILINDRO"), v("VPR_CRIS_ESFERA"), v("VPR_CRIS_ADICION"))};
    case GrupoProducto::Lentillas:
      return {ComposarNomLentilla(f, v("VPR_PRV_ID"), v("VPR_MODELO"), v("VPR_DERECHO"), v("VPR_IZQUIERDO"),
                                  v("VPR_LENT_CURVA_BASE"), v("VPR_LENT_DIAMETRO"), v("VPR_LENT_EJE"),
                                  v("VPR_LENT_CILINDRO"), v("VPR_LENT_ESFERA"), v("VPR_LENT_ADICION")),
              ComposarDescripcioLentilla(f, v("VPR_PRS_ID"), v("VPR_LENT_CURVA_BASE"), v("VPR_LENT_DIAMETRO"),
                                         v("VPR_LENT_EJE"), v("VPR_LENT_CILINDRO"), v("VPR_LENT_ESFERA"),
                                         v("VPR_LENT_ADICION"))};
    case GrupoProducto::Audifonos:
      return {ComposarNomAudifon(f, v("VPR_PRV_ID"), v("VPR_MAR_ID"), v("VPR_MODELO"), v("VPR_DERECHO"),
                                 v("VPR_IZQUIERDO"), v("VPR_AUDI_GAN_MAXIMA"), v("VPR_AUDI_POT_MAXIMA")),
              ComposarDescripcioAudifon(f, v("VPR_PRS_ID"))};
    case GrupoProducto::Otros:
      return {ComposarNomAltres(f, v("VPR_PRV_ID"), v("VPR_MAR_ID"), v("VPR_MODELO")),
              ComposarDescripcioAltres(f, v("VPR_PRS_ID"))};
    default:
      return {};
  }
}

// Shows a power with its sign set apart and two decimals in the user's locale: -1.25 becomes "-
// 1.25", 2 becomes "+ 2.00" and zero becomes "+ 0.00". Null, invalid or empty values give an empty
// text, which keeps "no value" distinct from zero.
QString TextoDioptria(const QVariant& valor) {
  if (valor.isNull() || !valor.isValid() || valor.toString().isEmpty()) return {};
  const double d = valor.toDouble();
  QLocale l;
  l.setNumberOptions(QLocale::OmitGroupSeparator);
  // The sign is written by hand, so the number itself is formatted from its absolute value;
  // otherwise a negative power would show two signs.
  return (d < 0 ? QStringLiteral("- ") : QStringLiteral("+ ")) + l.toString(std::abs(d), 'f', 2);
}

}  // namespace Ventas

// --- power box ------------------------------------------------------------------------------------

TEditDioptria::TEditDioptria(QWidget* parent) : TWzEditAvancat(parent) {
  // Replaces the way the link displays its field, so the box has two looks. With the focus it
  // shows a plain number ready to type over, such as -1.25; without it, the signed text of
  // TextoDioptria.
  enlace_->Mostrar = [this](TField* f) {
    QString t;
    if (f && !f->IsNull()) {
      // Group separators are removed so that the text being edited holds just digits, sign and
      // decimal mark. The 'g' format with 15 digits keeps the stored decimals without padding
      // zeros.
      if (hasFocus()) t = QLocale().toString(f->AsFloat(), 'g', 15).remove(QLocale().groupSeparator());
      else t = Ventas::TextoDioptria(f->Value());
    }
    setText(t);
    // Text put in by the program must not count as typed by the user.
    setModified(false);
  };
}

// The base handler runs first, then the value is shown again in its editing form. Text still
// waiting to be written is left alone, since redrawing from the field would wipe it out.
void TEditDioptria::focusInEvent(QFocusEvent* e) {
  TWzEditAvancat::focusInEvent(e);
  // Typed as a plain number.
  if (!enlace_->Pendiente() && enlace_->Campo()) enlace_->Mostrar(enlace_->Campo());
}

// Goes back to the signed form once the base handler has run. If typed text is still pending at
// that point it stays in the box instead of being replaced by the field's old value.
void TEditDioptria::focusOutEvent(QFocusEvent* e) {
  TWzEditAvancat::focusOutEvent(e);
  if (!enlace_->Pendiente() && enlace_->Campo()) enlace_->Mostrar(enlace_->Campo());
}

// --- the base editor ------------------------------------------------------------------------------

TfrmVentas_Prod::TfrmVentas_Prod(QWidget* owner, int grupo, const QString& titulo)
    : TfrmFichaDetalle(owner), Grupo(grupo) {
  setObjectName(S("frmVentas_Prod"));
  setWindowTitle(titulo);
  // Venta is null when the owner is not a sale form, so later uses of it are guarded.
  Venta = qobject_cast<TfrmVentas*>(owner);
  Fuente = &fuenteData_;

  // The data sets are only created here. FormCreate clones the supplements and PrepararListas the
  // three lookup lists, and code that uses them checks Active() because a source may not be open.
  cdsSuplementos = new TClientDataSet(this);
  cdsSuplementos->setObjectName(S("cdsSuplementos"));
  auto lista = [this](const char* nombre) {
    auto* ds = new TClientDataSet(this);
    ds->setObjectName(S(nombre));
    return ds;
  };
  cdsProveedores = lista("cdsProveedores");
  cdsMarcas = lista("cdsMarcas");
  cdsSubgrupos = lista("cdsSubgrupos");
  // Each search box gets its list here, while that list is still closed and unfiltered; what the
  // user may pick is decided later by the filters on these cursors.
  auto buscar = [this](const char* nombre, TClientDataSet* ds, const QString& titulo) {
    auto* b = new TWzBuscarFitxa(this);
    b->setObjectName(S(nombre));
    b->Dades = ds;
    b->Titol = titulo;
    return b;
  };
  buscarProveedor = buscar("buscarProveedor", cdsProveedores, _("Buscar Proveedor"));
  buscarMarca = buscar("buscarMarca", cdsMarcas, _("Buscar Marca"));
  buscarSubgrupo = buscar("buscarSubgrupo", cdsSubgrupos, _("Buscar Categoría"));

  auto* raiz = new QVBoxLayout(Cuerpo());
  auto* g = new QGridLayout();
  raiz->addLayout(g);
  int fila = 0;
  auto etiqueta = [&](const QString& t, int f, int c) { g->addWidget(new QLabel(t, Cuerpo()), f, c); };
  // These boxes show the name that belongs to the key beside them. They are not bound to a field:
  // RefrescarRelacionats fills them, and eventFilter treats an empty one as a key that names
  // nothing.
  auto nombreAlLado = [this](const char* nombre) {
    auto* e = new QLineEdit(Cuerpo());
    e->setObjectName(S(nombre));
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    return e;
  };
  etiqueta(_("Código"), fila, 0);
  txtCodigo = Edit(Cuerpo(), "txtCodigo", "VPR_PRD_ID");
  txtCodigo->setReadOnly(true);
  txtCodigo->setFocusPolicy(Qt::NoFocus);
  g->addWidget(txtCodigo, fila, 1);
  etiqueta(_("Nombre"), fila, 2);
  txtNombre = Edit(Cuerpo(), "txtNombre", "VPR_NOMBRE");
  txtNombre->setReadOnly(true);
  txtNombre->setFocusPolicy(Qt::NoFocus);
  g->addWidget(txtNombre, fila++, 3);
  etiqueta(_("Proveedor"), fila, 0);
  txtIdProveedor = Edit(Cuerpo(), "txtIdProveedor", "VPR_PRV_ID");
  g->addWidget(txtIdProveedor, fila, 1);
  txtProveedor = nombreAlLado("txtProveedor");
  g->addWidget(txtProveedor, fila++, 2, 1, 2);
  etiqueta(_("Marca"), fila, 0);
  txtIdMarca = Edit(Cuerpo(), "txtIdMarca", "VPR_MAR_ID");
  g->addWidget(txtIdMarca, fila, 1);
  txtMarca = nombreAlLado("txtMarca");
  g->addWidget(txtMarca, fila++, 2, 1, 2);
  etiqueta(_("Categoría"), fila, 0);
  txtIdCategoria = Edit(Cuerpo(), "txtIdCategoria", "VPR_PRS_ID");
  g->addWidget(txtIdCategoria, fila, 1);
  txtCategoria = nombreAlLado("txtCategoria");
  g->addWidget(txtCategoria, fila++, 2, 1, 2);
  etiqueta(_("Modelo"), fila, 0);
  txtModelo = Edit(Cuerpo(), "txtModelo", "VPR_MODELO");
  g->addWidget(txtModelo, fila++, 1, 1, 3);
  // The three key boxes send their events through eventFilter, which turns Enter and a double
  // click into a search.
  for (QWidget* w : std::initializer_list<QWidget*>{txtIdProveedor, txtIdMarca, txtIdCategoria}) w->installEventFilter(this);

  // Left empty for the subclass, whose constructor runs after this one and lays out its group's
  // own fields inside it.
  paginaGrupo = new QWidget(Cuerpo());
  paginaGrupo->setObjectName(S("paginaGrupo"));
  raiz->addWidget(paginaGrupo);

  memDescripcion = new TWzMemoAvancat(Cuerpo());
  memDescripcion->setObjectName(S("memDescripcion"));
  memDescripcion->SetDataSource(dsDatos, S("VPR_DESCRIPCION"));
  memDescripcion->setMaximumHeight(60);

  frameCoste = new QGroupBox(Cuerpo());
  frameCoste->setObjectName(S("frameCoste"));
  auto* c = new QGridLayout(frameCoste);
  auto precio = [&](const QString& t, const char* nombre, const char* campo, int col) {
    c->addWidget(new QLabel(t, frameCoste), 0, col);
    TWzEditAvancat* e = Edit(frameCoste, nombre, campo);
    c->addWidget(e, 1, col);
    return e;
  };
  txtIva = precio(_("IVA (%)"), "txtIva", "VPR_IVA", 0);
  txtDto = precio(_("Dto. (%)"), "txtDto", "VPR_DTO", 1);
  txtPvp = precio(_("PVP"), "txtPvp", "VPR_PVP", 2);
  txtUnidades = precio(_("Uds."), "txtUnidades", "VPR_UNIDADES", 3);
  txtRecEq = precio(_("Rec. Eq. (%)"), "txtRecEq", "VPR_REC_EQ", 4);
  c->addWidget(new QLabel(_("Reposición"), frameCoste), 0, 5);
  dtpReposicion = new TWzDataAvancat(frameCoste);
  dtpReposicion->setObjectName(S("dtpReposicion"));
  dtpReposicion->SetDataSource(dsDatos, S("VPR_FECHA_REPOSICION"));
  c->addWidget(dtpReposicion, 1, 5);
  raiz->addWidget(new QLabel(_("Descripción"), Cuerpo()));
  raiz->addWidget(memDescripcion);
  raiz->addWidget(frameCoste);
  raiz->addStretch(1);
}

// Creates a box bound to a field of the line through dsDatos. The caller places it in a layout;
// the parent widget owns it.
TWzEditAvancat* TfrmVentas_Prod::Edit(QWidget* padre, const char* nombre, const char* campo) {
  auto* e = new TWzEditAvancat(padre);
  e->setObjectName(S(nombre));
  e->SetDataSource(dsDatos, S(campo));
  return e;
}

// The jump hangs on clicked, which Qt does not emit when the box is set from code, so moving to
// another line or loading a value leaves the focus where it is.
TWzCheckAvancat* TfrmVentas_Prod::Casilla(QWidget* padre, const char* nombre, const QString& texto, const char* campo) {
  TWzCheckAvancat* c = TWzCheckAvancat::Crear(padre, nombre, texto, dsDatos, S(campo));
  // A click while it has the focus goes on to the next control.
  connect(c, &QCheckBox::clicked, this, [c] {
    if (c->hasFocus()) FocoSiguiente(c);
  });
  return c;
}

TField* TfrmVentas_Prod::Campo(const char* nombre) const { return cdsDatos->FieldByName(S(nombre)); }

// Opens the editor T over the sale's lines, with the sale's own data set as master. The callback
// recalculates the sale's totals; it holds the sale in a QPointer, which turns null if that window
// is destroyed first, so the call is then skipped.
template <class T>
TfrmVentas_Prod* TfrmVentas_Prod::Abrir(TfrmVentas* venta, bool nueva) {
  return TfrmFichaDetalle::CreateCompleto<T>(venta, venta->Documento().Lineas(), venta->cdsDatos, nueva,
                                             [v = QPointer<TfrmVentas>(venta)] {
                                               if (v) v->RecalcularTotales();
                                             },
                                             nullptr);
}

// Picks the editor class from the group number. Numbers without a class of their own fall to the
// "others" editor, and EditarLinea depends on that for lines of unlisted groups.
TfrmVentas_Prod* TfrmVentas_Prod::AbrirGrupo(TfrmVentas* venta, int grupo, bool nueva) {
  switch (grupo) {
    case GrupoProducto::Monturas: return Abrir<TfrmVentas_ProdMonturas>(venta, nueva);
    case GrupoProducto::Lentes: return Abrir<TfrmVentas_ProdLentes>(venta, nueva);
    case GrupoProducto::Lentillas: return Abrir<TfrmVentas_ProdLentillas>(venta, nueva);
    case GrupoProducto::Audifonos: return Abrir<TfrmVentas_ProdAudifonos>(venta, nueva);
    default: return Abrir<TfrmVentas_ProdOtros>(venta, nueva);
  }
}

// Returns null for a missing sale or a group outside the range from Monturas to Otros. New lines
// are therefore held to the named groups, while existing lines of other groups can still be
// edited.
TfrmVentas_Prod* TfrmVentas_Prod::NuevaLinea(TfrmVentas* venta, int grupo) {
  if (!venta || grupo < GrupoProducto::Monturas || grupo > GrupoProducto::Otros) return nullptr;
  return AbrirGrupo(venta, grupo, true);
}

// Opens the editor on the sale's current line, or returns null when there is no sale or no line to
// edit.
TfrmVentas_Prod* TfrmVentas_Prod::EditarLinea(TfrmVentas* venta) {
  if (!venta || !venta->Documento().Lineas()->Active() || venta->Documento().Lineas()->IsEmpty()) return nullptr;
  // Pending changes are posted before the key and group are read, so the editor's own cursor
  // starts from the finished line.
  if (venta->Documento().Lineas()->Editing()) venta->Documento().Lineas()->Post();
  const QVariant id = venta->Documento().Lineas()->FieldByName(S("ID_LINEA"))->Value();
  const int grupo = venta->Documento().Lineas()->FieldByName(S("VPR_PRG_ID"))->AsInteger();
  TfrmVentas_Prod* e = AbrirGrupo(venta, grupo, false);
  // The "others" editor also takes the lines of groups it is not named after.
  if (grupo != e->Grupo) {
    // FormCreate filtered the cursor by the editor's own group, which would hide this line from
    // the Locate below. The filter now follows the line's group, and switching it off and on puts
    // the new function into force.
    e->cdsDatos->OnFilterRecord = [grupo](TClientDataSet& ds) {
      return ds.FieldByName(S("VPR_PRG_ID"))->AsInteger() == grupo;
    };
    e->cdsDatos->SetFiltered(false);
    e->cdsDatos->SetFiltered(true);
  }
  // The cursor has to stand on the line before the locks and names are refreshed, because both are
  // worked out from the current record.
  e->cdsDatos->Locate(S("ID_LINEA"), id);
  e->BloquearSegunLinea();
  e->RefrescarRelacionats();
  if (e->frameCoste->isEnabled() && e->txtUnidades->isEnabled()) e->txtUnidades->setFocus();
  return e;
}

// The order matters here: the filter and the supplement cursor come first, then the field rules,
// and the lookup lists last. The rules sit on the fields of this editor's cursor.
void TfrmVentas_Prod::FormCreate() {
  TfrmFichaDetalle::FormCreate();
  const int grupo = Grupo;
  // The group is captured by value, so the filter does not reach back into the form while it runs.
  cdsDatos->OnFilterRecord = [grupo](TClientDataSet& ds) {
    return ds.FieldByName(S("VPR_PRG_ID"))->AsInteger() == grupo;
  };
  cdsDatos->SetFiltered(true);

  // The line's supplements, nested under this cursor.
  if (Venta && Venta->Documento().Suplementos()->Active()) {
    cdsSuplementos->CloneCursor(Venta->Documento().Suplementos(), true);
    // Limits the supplements to those whose VSP_VPR_ID equals the current line's ID_LINEA, so the
    // sum and the grid follow the line in view.
    cdsSuplementos->SetMasterSource(cdsDatos, S("ID_LINEA"), S("VSP_VPR_ID"));
    // The lens price rule looks this aggregate up by the name "Total"; rename both together.
    cdsSuplementos->AddAggregate(S("Total"), S("SUM(VSP_PVP)"));
    cdsSuplementos->AfterInsert = [this](TClientDataSet& ds) {
      TProcedimientoClave p;
      p.StoredProcName = S("VT_SUPLEMENTOS_AutoInc");
      // Spreads the key by location. If MaxUbicaciones were 100 and IdUbicacion 3, a counter value
      // of 12 would give 1203, so locations with different numbers below that maximum cannot
      // produce the same key.
      ds.FieldByName(S("VSP_ID"))->SetValue(p.Ejecutar(ds.ConnectionName()) * MaxUbicaciones + IdUbicacion);
      // Ties the supplement to the line by hand; without this value the row would fall outside the
      // master link set above.
      ds.FieldByName(S("VSP_VPR_ID"))->SetValue(Campo("ID_LINEA")->Value());
      ds.FieldByName(S("VSP_PVO"))->SetValue(0);
      ds.FieldByName(S("VSP_PVP"))->SetValue(0);
    };
  }

  // The rates of a group or category row of the editor's lists.
  auto tasas = [this](const char* lista, const QVariant& id, const char* iva, const char* rec) -> std::optional<Ventas::TIva> {
    // No key, or a key the list does not hold, means no rates at all, and the line keeps those it
    // has. A row found without a surcharge still counts, with Money() in its place.
    if (id.isNull()) return std::nullopt;
    const std::optional<QVariant> i = Fuente->Buscar(S(lista), id, S(iva));
    if (!i) return std::nullopt;
    const std::optional<QVariant> r = Fuente->Buscar(S(lista), id, S(rec));
    return Ventas::TIva{VariantAMoneda(*i), r ? VariantAMoneda(*r) : Money()};
  };
  // Choosing the group brings its VAT and surcharge into the line. When IvaLinea returns nothing,
  // the present rates stay.
  Campo("VPR_PRG_ID")->OnChange = [this, tasas](TField& f) {
    if (const auto i = Ventas::IvaLinea(IvaPorTipoCliente, {.grupo = tasas("cdsProductosGrupos", f.Value(), "PRG_IVA", "PRG_REC_EQ")}))
      Ventas::AsignarIva(*cdsDatos, *i);
  };
  // The category is set after the group, so its rates replace the group's. It is also part of the
  // generic description, hence the renaming.
  Campo("VPR_PRS_ID")->OnChange = [this, tasas](TField& f) {
    if (const auto i =
            Ventas::IvaLinea(IvaPorTipoCliente, {.subgrupo = tasas("cdsProductosSubgrupos", f.Value(), "PRS_IVA", "PRS_REC_EQ")}))
      Ventas::AsignarIva(*cdsDatos, *i);
    Renombrar();
    RefrescarRelacionats();
  };
  Campo("VPR_PRV_ID")->OnChange = [this](TField&) {
    Renombrar();
    RefrescarRelacionats();
  };
  // A change of brand can bring prices with it. Cost and sale price are both written when the
  // brand yields a cost other than Money(); otherwise the cost is cleared and the sale price stays
  // as it was.
  Campo("VPR_MAR_ID")->OnChange = [this](TField& f) {
    Money pvc, pvp;
    int margen = 0;
    // A null VAT is handed on as "no value" and not as a zero rate, so AplicarPreusMarca can tell
    // the two apart.
    const std::optional<Money> iva =
        Campo("VPR_IVA")->IsNull() ? std::nullopt : std::optional<Money>(Campo("VPR_IVA")->AsMoney());
    const bool hay = !f.IsNull() && AplicarPreusMarca(*Fuente, f.AsLargeInt(), iva, pvc, pvp, margen);
    if (hay && pvc != Money()) {
      Campo("VPR_PVO")->SetAsMoney(pvc);
      Campo("VPR_PVP")->SetAsMoney(pvp);
    } else {
      Campo("VPR_PVO")->Clear();
    }
    // For lenses the brand's name serves as the model, and the model is what the composed name
    // uses. A brand that is not found empties the model.
    if (Grupo == GrupoProducto::Lentes) {
      const std::optional<QVariant> marca = Fuente->Buscar(S("cdsMarcas"), f.Value(), S("MAR_MARCA"));
      Campo("VPR_MODELO")->SetValue(marca ? *marca : QVariant());
    }
    Renombrar();
    RefrescarRelacionats();
  };
  // Makes right and left exclude each other. Ticking one sets the other to 0; that write fires the
  // other's rule, which sees 0 and goes no further than renaming, so the two do not call each
  // other without end. Clearing one leaves the other untouched, so both may be 0.
  auto lado = [this](const char* campo, const char* otro) {
    Campo(campo)->OnChange = [this, otro](TField& f) {
      if (f.AsInteger() == 1 && Campo(otro)->AsInteger() != 0) Campo(otro)->SetValue(0);
      Renombrar();
    };
  };
  lado("VPR_DERECHO", "VPR_IZQUIERDO");
  lado("VPR_IZQUIERDO", "VPR_DERECHO");
  // Gives the remaining naming fields a plain renaming rule. Fields that already have a rule are
  // passed over, so this loop must stay after the assignments above: those rules rename too, and
  // do more. Naming fields the cursor does not have are skipped.
  for (const QString& n : CamposNombreGrupo(Grupo))
    if (TField* f = cdsDatos->FindField(n); f && !f->OnChange) f->OnChange = [this](TField&) { Renombrar(); };
  if (Venta) Venta->Documento().ConectarReglasLineas(*cdsDatos);
  // Runs after the common rules, so an OnChange assigned by the group, such as the one for
  // VPR_PVP, takes the place of any set earlier on the same field.
  ReglasGrupo();
  PrepararListas();
}

// Composes the name and generic name again from the current fields. It does nothing outside edit
// or insert state, because writing the fields would not be possible there.
void TfrmVentas_Prod::Renombrar() {
  if (renombrando_ || !cdsDatos->Editing()) return;
  // A catalogue product keeps its own name.
  if (!Campo("VPR_PRD_ID")->IsNull()) return;
  // Blocks a second entry while the names are being written, since those writes may fire rules
  // that come back here. The flag is restored on leaving, also when an exception cuts the work
  // short.
  QScopedValueRollback<bool> guarda(renombrando_, true);
  const auto [nombre, generico] = Ventas::NombresLinea(*Fuente, Grupo, *cdsDatos);
  Campo("VPR_NOMBRE")->SetValue(AjustarLongitudNombre(nombre));
  Campo("VPR_NOMBRE_GENERICO")->SetValue(AjustarLongitudNombre(generico));
}

// Gives the editor its own cursors over the shared lists, so filtering them here does not disturb
// other forms. A list that is missing or closed is left inactive, and its filter is then skipped.
void TfrmVentas_Prod::PrepararListas() {
  auto clonar = [](TClientDataSet* ds, const char* lookup) {
    TClientDataSet* origen = dmData ? dmData->Lookup(S(lookup)) : nullptr;
    if (origen && origen->Active() && !ds->Active()) ds->CloneCursor(origen, true);
  };
  clonar(cdsProveedores, "cdsProveedores");
  clonar(cdsMarcas, "cdsMarcas");
  clonar(cdsSubgrupos, "cdsProductosSubgrupos");
  // The order follows the group numbers: group 1 reads PRV_MONT and group 5 reads PRV_OTRO,
  // through grupo - 1.
  static const char* const kSuministra[] = {"PRV_MONT", "PRV_CRIS", "PRV_LENT", "PRV_AUDI", "PRV_OTRO"};
  const int grupo = Grupo;
  if (cdsProveedores->Active()) {
    // A group outside 1 to 5 leaves the column name empty, and the filter below then rejects all
    // suppliers.
    const QString marca = grupo >= 1 && grupo <= 5 ? S(kSuministra[grupo - 1]) : QString();
    cdsProveedores->OnFilterRecord = [marca](TClientDataSet& ds) {
      if (marca.isEmpty()) return false;
      TField* s = ds.FindField(marca);
      TField* o = ds.FindField(S("PRV_OCULTO"));
      // The two columns are treated differently when absent: without the supply column the
      // supplier is rejected, without PRV_OCULTO it counts as visible.
      return s && s->AsInteger() > 0 && (!o || o->AsInteger() == 0);
    };
    cdsProveedores->SetFiltered(false);
    cdsProveedores->SetFiltered(true);
  }
  if (cdsMarcas->Active()) {
    cdsMarcas->OnFilterRecord = [](TClientDataSet&) { return false; };  // none until a supplier is chosen
    cdsMarcas->SetFiltered(false);
    cdsMarcas->SetFiltered(true);
  }
  if (cdsSubgrupos->Active()) {
    // Offers the categories of this editor's group that are not marked hidden.
    cdsSubgrupos->OnFilterRecord = [grupo](TClientDataSet& ds) {
      TField* o = ds.FindField(S("PRS_OCULTO"));
      return (!o || o->AsInteger() == 0) && ds.FieldByName(S("PRS_PRG_ID"))->AsInteger() == grupo;
    };
    cdsSubgrupos->SetFiltered(false);
    cdsSubgrupos->SetFiltered(true);
  }
}

// Narrows the brands to those of the line's supplier and group. The supplier is copied into the
// filter at this moment, so the call has to be repeated after the supplier changes; Buscar does so
// before each brand search.
void TfrmVentas_Prod::FiltrarMarcas() {
  if (!cdsMarcas->Active()) return;
  // Typed values, never text joined into a filter.
  const TField* prv = Campo("VPR_PRV_ID");
  // Zero stands for "no supplier", and the filter answers it by showing no brand at all.
  const qint64 proveedor = prv->IsNull() ? 0 : prv->AsLargeInt();
  const int grupo = Grupo;
  cdsMarcas->OnFilterRecord = [proveedor, grupo](TClientDataSet& ds) {
    if (proveedor == 0) return false;
    TField* o = ds.FindField(S("MAR_OCULTO"));
    return (!o || o->AsInteger() == 0) && ds.FieldByName(S("MAR_PRG_ID"))->AsInteger() == grupo &&
           ds.FieldByName(S("MAR_PRV_ID"))->AsLargeInt() == proveedor;
  };
  cdsMarcas->SetFiltered(false);
  cdsMarcas->SetFiltered(true);
}

// Fills the defaults of a new line. The writes fire the rules set in FormCreate, so their order
// decides what the line ends up with.
void TfrmVentas_Prod::cdsDatosAfterInsert() {
  // The sale's own defaults (key, its shop, VAT of the invoicing type) ran in the base.
  TfrmFichaDetalle::cdsDatosAfterInsert();
  // Ties the line to its sale through the sale's ID.
  if (Venta) Campo("VPR_VTA_ID")->SetValue(Venta->cdsDatos->FieldByName(S("ID"))->Value());
  Campo("VPR_UNIDADES")->SetValue(1);
  Campo("VPR_DTO")->SetValue(0);
  Campo("VPR_PVP")->SetValue(0);
  // These zeros are a starting point that the group's rates replace below. When VAT goes by
  // customer type, the rates already in the line are kept.
  if (!IvaPorTipoCliente) {
    Campo("VPR_IVA")->SetValue(0);
    Campo("VPR_REC_EQ")->SetValue(0);
  }
  // A line typed by hand has no stock to serve it.
  Campo("VPR_PEDIR")->SetValue(1);
  Campo("VPR_LENT_DESHECHABLE")->SetValue(0);
  Campo("VPR_DERECHO")->SetValue(0);
  Campo("VPR_IZQUIERDO")->SetValue(0);
  // A new line is still to be described by hand, so the product boxes have to be open whatever the
  // previous line left behind.
  DesbloquearProducto();
  // Comes after the VAT zeros on purpose: this write fires the group rule that assigns the rates,
  // and zeros written later would erase them. It also makes the line match the editor's filter.
  Campo("VPR_PRG_ID")->SetValue(Grupo);
  RefrescarRelacionats();
}

// Moving to another line may go from a catalogue product to one typed by hand, so the locks are
// decided again each time.
void TfrmVentas_Prod::cdsDatosAfterScroll() {
  TfrmFichaDetalle::cdsDatosAfterScroll();
  BloquearSegunLinea();
}

// Locks the product boxes when an existing line carries a catalogue product key. A line being
// inserted stays open even if it already has such a key, and with no current line nothing changes.
void TfrmVentas_Prod::BloquearSegunLinea() {
  if (!cdsDatos->Active() || cdsDatos->IsEmpty()) return;
  if (cdsDatos->State() != TDataSetState::dsInsert && !Campo("VPR_PRD_ID")->IsNull()) BloquearProducto();
  else DesbloquearProducto();
}

// Fills the names beside the three keys. A null or unknown key leaves its box empty, which is the
// sign eventFilter uses to open the search.
void TfrmVentas_Prod::RefrescarRelacionats() {
  if (!cdsDatos->Active() || !Fuente) return;
  auto nombre = [this](QLineEdit* e, const char* lista, const char* campo, const char* columna) {
    const std::optional<QVariant> v = Fuente->Buscar(S(lista), Campo(campo)->Value(), S(columna));
    e->setText(v ? v->toString() : QString());
  };
  nombre(txtProveedor, "cdsProveedores", "VPR_PRV_ID", "PRV_RAZON_SOCIAL");
  nombre(txtMarca, "cdsMarcas", "VPR_MAR_ID", "MAR_MARCA");
  nombre(txtCategoria, "cdsProductosSubgrupos", "VPR_PRS_ID", "PRS_SUBGRUPO");
}

// Adds the line's totals to the base checks. When the line is not being edited there is nothing to
// write, so it passes without calculating.
bool TfrmVentas_Prod::Validar() {
  if (!TfrmFichaDetalle::Validar()) return false;
  if (!cdsDatos->Editing()) return true;
  // A lens goes through its supplements, which also settles its price and text. The other groups
  // calculate directly from the price in the line.
  if (Grupo == GrupoProducto::Lentes) {
    Ventas::CifrasLineaLente(*cdsDatos, *cdsSuplementos);
  } else {
    const Ventas::TImportesLinea l = Ventas::CalcularLinea(Campo("VPR_UNIDADES")->AsInteger(), Importe(*cdsDatos, "VPR_PVP"),
                                                           Importe(*cdsDatos, "VPR_DTO"), Importe(*cdsDatos, "VPR_IVA"));
    PonerImporte(*cdsDatos, "VPR_IMPORTE_TOTAL", l.total);
    PonerImporte(*cdsDatos, "VPR_IMPORTE_BASE", l.base);
  }
  return true;
}

// Enables or disables the controls and colours them to match: the palette's tooltip colour when
// locked, white when open.
void TfrmVentas_Prod::Bloquear(const QList<QWidget*>& controles, bool bloquear) {
  for (QWidget* w : controles) {
    w->setEnabled(!bloquear);
    SetColorControl(w, bloquear ? palette().color(QPalette::ToolTipBase) : QColor(Qt::white));
  }
}

// Covers the boxes that all groups share. Subclasses with product fields of their own call this
// first and then add theirs.
void TfrmVentas_Prod::BloquearProducto() { Bloquear({txtModelo, txtIdMarca, txtIdProveedor, txtIdCategoria}, true); }

void TfrmVentas_Prod::DesbloquearProducto() { Bloquear({txtModelo, txtIdMarca, txtIdProveedor, txtIdCategoria}, false); }

// Handles Enter and double clicks on the supplier, brand and category keys. Other events, and keys
// locked by a catalogue product, go on to the base class.
bool TfrmVentas_Prod::eventFilter(QObject* o, QEvent* e) {
  auto* clave = qobject_cast<TWzEditAvancat*>(o);
  if (clave && (clave == txtIdProveedor || clave == txtIdMarca || clave == txtIdCategoria) && clave->isEnabled()) {
    const QLineEdit* nombre = clave == txtIdProveedor ? txtProveedor : clave == txtIdMarca ? txtMarca : txtCategoria;
    if (e->type() == QEvent::KeyPress) {
      const int k = static_cast<QKeyEvent*>(e)->key();
      if (k == Qt::Key_Return || k == Qt::Key_Enter) {
        // A key typed in the box goes in first; the search opens only when it names nothing.
        if (clave->Enlace()->Pendiente()) {
          // Writing the key fires its change rule, which refreshes the name box, so the emptiness
          // test further down judges the key just typed. If the write fails, the message is shown
          // and the key press ends here, so nothing else acts on it.
          try {
            clave->Enlace()->Escribir();
          } catch (const std::exception& ex) {
            MostrarAviso(QString::fromUtf8(ex.what()));
            return true;
          }
        }
        // When the key has a name, the key press falls through to the base class and is handled as
        // in any other box.
        if (nombre->text().isEmpty()) {
          Buscar(clave);
          return true;
        }
      }
    } else if (e->type() == QEvent::MouseButtonDblClick) {
      Buscar(clave);
      return true;
    }
  }
  return TfrmFichaDetalle::eventFilter(o, e);
}

// Opens the search for one of the three keys and stores the choice in the line. Failures on the
// way, from writing the pending text to setting the value, are caught and shown here.
void TfrmVentas_Prod::Buscar(TWzEditAvancat* clave) {
  TWzBuscarFitxa* b = clave == txtIdProveedor ? buscarProveedor : clave == txtIdMarca ? buscarMarca : buscarSubgrupo;
  if (clave == txtIdMarca) FiltrarMarcas();
  QVariant elegido;
  try {
    // A number half typed in the box goes in first, so the brand list follows the supplier.
    if (cdsDatos->Editing()) dsDatos->UpdateRecord();
    if (clave == txtIdMarca) FiltrarMarcas();
    b->BuscarModal(elegido);
    // Nothing chosen leaves the field as it was and does not put the line into edit state.
    if (elegido.isNull()) return;
    if (!cdsDatos->Editing()) cdsDatos->Edit();
    // The field name comes from the box itself, so one path serves all three keys. Setting the
    // value fires the field's rule, which updates names and, depending on the key, rates or
    // prices.
    Campo(clave->Enlace()->NombreCampo().toLatin1().constData())->SetValue(elegido);
  } catch (const std::exception& ex) {
    MostrarExcepcion(ex);
  }
}

// --- frames ---------------------------------------------------------------------------------------

TfrmVentas_ProdMonturas::TfrmVentas_ProdMonturas(QWidget* owner)
    : TfrmVentas_Prod(owner, GrupoProducto::Monturas, _("Montura de Venta")) {
  auto* g = new QGridLayout(paginaGrupo);
  // Binds the combo to its field even when the lookup list is missing or closed; it then simply
  // has no list to choose from.
  auto lookup = [this](const char* nombre, const char* campo, const char* lista, const char* texto) {
    auto* c = new TWzLookupComboAvancat(paginaGrupo);
    c->setObjectName(S(nombre));
    c->SetDataSource(dsDatos, S(campo));
    if (TClientDataSet* l = dmData ? dmData->Lookup(S(lista)) : nullptr; l && l->Active())
      c->SetLista(l, S("ID"), S(texto));
    return c;
  };
  int n = 0;
  // Places label and control pairs three to a row. The fifth pair has n = 4, so it goes to row 1
  // with its label in column 2 and its control in column 3.
  auto poner = [&](const QString& etiqueta, QWidget* w) {
    g->addWidget(new QLabel(etiqueta, paginaGrupo), n / 3, (n % 3) * 2);
    g->addWidget(w, n / 3, (n % 3) * 2 + 1);
    ++n;
  };
  cmbTipo = lookup("cmbTipo", "VPR_MONT_SEX_ID", "cdsProd_Monturas_Sexo", "PMS_SEXO");
  cmbMaterial = lookup("cmbMaterial", "VPR_MONT_MAT_ID", "cdsProd_Monturas_Materiales", "PMM_MATERIAL");
  poner(_("Tipo"), cmbTipo);
  poner(_("Material"), cmbMaterial);
  poner(_("Color"), txtColor = Edit(paginaGrupo, "txtColor", "VPR_MONT_COLOR"));
  poner(_("Varilla"), txtVarilla = Edit(paginaGrupo, "txtVarilla", "VPR_MONT_VARILLA"));
  poner(_("Calibre"), txtCalibreAro = Edit(paginaGrupo, "txtCalibreAro", "VPR_MONT_FRENTE"));
  poner(_("Puente"), txtCalibrePuente = Edit(paginaGrupo, "txtCalibrePuente", "VPR_MONT_PUENTE"));
  // Kept hidden and out of the grid, so it uses up no cell, but it exists because the lock lists
  // below name it.
  txtColorLente = Edit(paginaGrupo, "txtColorLente", "VPR_MONT_COLOR_LENTE");
  txtColorLente->hide();
  poner(_("Altura LD"), txtAlturaLD = Edit(paginaGrupo, "txtAlturaLD", "VPR_MONT_ALTURA_LD"));
  poner(_("Altura LI"), txtAlturaLI = Edit(paginaGrupo, "txtAlturaLI", "VPR_MONT_ALTURA_LI"));
  poner(_("Suplemento"), txtSuplemento = Edit(paginaGrupo, "txtSuplemento", "VPR_SUPLEMENTO"));
  poner(_("Importe Suplemento"), txtSuplementoImporte = Edit(paginaGrupo, "txtSuplementoImporte", "VPR_SUPLEMENTO_IMPORTE"));
}

// Keeps price = price without supplements + supplement, whichever side changes. With 100 and a
// supplement of 20 the price becomes 120; that write fires the price rule, which computes 120 - 20
// = 100 again. Typing a price of 150 moves the price without supplements to 130 and leaves the
// supplement alone.
void TfrmVentas_ProdMonturas::ReglasGrupo() {
  Campo("VPR_PVP")->OnChange = [this](TField&) {
    Campo("VPR_PVP_SIN_SUPLEMENTOS")->SetAsMoney(Importe(*cdsDatos, "VPR_PVP") - Importe(*cdsDatos, "VPR_SUPLEMENTO_IMPORTE"));
  };
  Campo("VPR_SUPLEMENTO_IMPORTE")->OnChange = [this](TField&) {
    Campo("VPR_PVP")->SetAsMoney(Importe(*cdsDatos, "VPR_PVP_SIN_SUPLEMENTOS") + Importe(*cdsDatos, "VPR_SUPLEMENTO_IMPORTE"));
  };
}

// Adds the frame's own catalogue data to the lock. Heights and supplement stay out of the list, so
// they can still be filled in for a catalogue frame.
void TfrmVentas_ProdMonturas::BloquearProducto() {
  TfrmVentas_Prod::BloquearProducto();
  Bloquear({cmbTipo, txtColor, txtVarilla, cmbMaterial, txtColorLente, txtCalibreAro, txtCalibrePuente}, true);
}

void TfrmVentas_ProdMonturas::DesbloquearProducto() {
  TfrmVentas_Prod::DesbloquearProducto();
  Bloquear({cmbTipo, txtColor, txtVarilla, cmbMaterial, txtColorLente, txtCalibreAro, txtCalibrePuente}, false);
}

// --- spectacle lenses ------------------------------------------------------------------------------

namespace {
// The counterpart of Edit for powers: the same binding, with a box that shows the sign when it is
// not being edited.
TEditDioptria* Dioptria(QWidget* padre, TDataSource* ds, const char* nombre, const char* campo) {
  auto* e = new TEditDioptria(padre);
  e->setObjectName(S(nombre));
  e->SetDataSource(ds, S(campo));
  return e;
}
}  // namespace

TfrmVentas_ProdLentes::TfrmVentas_ProdLentes(QWidget* owner)
    : TfrmVentas_Prod(owner, GrupoProducto::Lentes, _("Lente de Venta")) {
  auto* raiz = new QVBoxLayout(paginaGrupo);
  auto* g = new QGridLayout();
  raiz->addLayout(g);
  int n = 0;
  auto poner = [&](const QString& etiqueta, QWidget* w) {
    g->addWidget(new QLabel(etiqueta, paginaGrupo), n / 3, (n % 3) * 2);
    g->addWidget(w, n / 3, (n % 3) * 2 + 1);
    ++n;
  };
  cmbMaterial = new TWzLookupComboAvancat(paginaGrupo);
  cmbMaterial->setObjectName(S("cmbMaterial"));
  cmbMaterial->SetDataSource(dsDatos, S("VPR_CRIS_MAT_ID"));
  if (TClientDataSet* l = dmData ? dmData->Lookup(S("cdsProd_Cristales_Materiales")) : nullptr; l && l->Active())
    cmbMaterial->SetLista(l, S("ID"), S("PCM_MATERIAL"));
  poner(_("Material"), cmbMaterial);
  poner(_("Color"), txtColor = Edit(paginaGrupo, "txtColor", "VPR_CRIS_COLOR"));
  poner(_("Diámetro"), txtDiametro = Edit(paginaGrupo, "txtDiametro", "VPR_CRIS_DIAMETRO"));
  poner(_("Abbe"), txtAbbe = Edit(paginaGrupo, "txtAbbe", "VPR_CRIS_ABBE"));
  poner(_("Densidad"), txtDensidad = Edit(paginaGrupo, "txtDensidad", "VPR_CRIS_DENSIDAD"));
  poner(_("Índice"), txtIndice = Edit(paginaGrupo, "txtIndice", "VPR_CRIS_INDICE"));
  poner(_("Eje"), txtEje = Edit(paginaGrupo, "txtEje", "VPR_CRIS_EJE"));
  poner(_("Cilindro"), txtCilindro = Dioptria(paginaGrupo, dsDatos, "txtCilindro", "VPR_CRIS_CILINDRO"));
  poner(_("Esfera"), txtEsfera = Dioptria(paginaGrupo, dsDatos, "txtEsfera", "VPR_CRIS_ESFERA"));
  poner(_("Adición"), txtAdicion = Dioptria(paginaGrupo, dsDatos, "txtAdicion", "VPR_CRIS_ADICION"));
  poner(_("Tarifa"), txtDiaTarifa = Edit(paginaGrupo, "txtDiaTarifa", "VPR_CRIS_DIA_TARIFA"));
  txtDiaTarifa->setReadOnly(true);
  txtDiaTarifa->setFocusPolicy(Qt::NoFocus);
  // Eleven pairs have been placed, so n is 11 and their last row is 10 / 3 = 3. The check boxes go
  // to 11 / 3 + 1 = 4, below them.
  g->addWidget(chkDerecho = Casilla(paginaGrupo, "chkDerecho", _("Derecho"), "VPR_DERECHO"), n / 3 + 1, 0, 1, 2);
  g->addWidget(chkIzquierdo = Casilla(paginaGrupo, "chkIzquierdo", _("Izquierdo"), "VPR_IZQUIERDO"), n / 3 + 1, 2, 1, 2);
  gridSuplementos = new TGridDatos(paginaGrupo);
  gridSuplementos->setObjectName(S("gridSuplementos"));
  raiz->addWidget(gridSuplementos);
}

// Sets the price rule and prepares the supplement grid with the handlers that keep the line in
// step with it.
void TfrmVentas_ProdLentes::ReglasGrupo() {
  Campo("VPR_PVP")->OnChange = [this](TField&) {
    const TAggregate* total = cdsSuplementos->FindAggregate(S("Total"));
    // The supplement total comes from the aggregate over the nested rows. With no active
    // supplements nothing is taken off, and the price without supplements equals the price.
    const Money t = total && cdsSuplementos->Active() ? VariantAMoneda(total->Value()) : Money();
    Campo("VPR_PVP_SIN_SUPLEMENTOS")->SetAsMoney(Importe(*cdsDatos, "VPR_PVP") - t);
  };
  // Without an open supplement cursor the price rule above still works; the grid is left without
  // data.
  if (!cdsSuplementos->Active()) return;
  for (const auto& [campo, titulo] : {std::pair{"VSP_REF_FABRICANTE", "Ref. Fabricante"},
                                      std::pair{"VSP_SUPLEMENTO", "Suplementos"}, std::pair{"VSP_PVP", "Importe"}})
    cdsSuplementos->FieldByName(S(campo))->SetDisplayLabel(_(titulo));
  gridSuplementos->SetDataSet(cdsSuplementos);
  // Goes through all the columns and hides those not named here, so keys and the cost price do not
  // appear in the grid.
  for (const QString& n : cdsSuplementos->FieldNames())
    gridSuplementos->MostrarColumna(n, n == S("VSP_REF_FABRICANTE") || n == S("VSP_SUPLEMENTO") || n == S("VSP_PVP"));
  gridSuplementos->SetEditable(true);
  // The line carries its supplements' sum and text into its price.
  auto cifras = [this](TClientDataSet&) {
    // Posting or deleting a supplement can happen while the line is just being viewed. The line
    // must be put into edit state first, as CifrasLineaLente writes its fields.
    if (!cdsDatos->Editing()) cdsDatos->Edit();
    Ventas::CifrasLineaLente(*cdsDatos, *cdsSuplementos);
  };
  cdsSuplementos->AfterPost = cifras;
  cdsSuplementos->AfterDelete = cifras;
  cdsSuplementos->BeforeInsert = [this](TClientDataSet&) {
    // A supplement belongs to a line that has its key in the sale.
    if (cdsDatos->State() == TDataSetState::dsInsert) {
      // Posting takes the line out of insert state, and Edit reopens it at once so the user can go
      // on with it. From the second supplement on the line is no longer being inserted and this
      // step is skipped.
      cdsDatos->Post();
      cdsDatos->Edit();
    }
  };
}

// Of the lens's own fields only the material is locked. Sphere, cylinder, axis and the rest stay
// open, even on a catalogue lens.
void TfrmVentas_ProdLentes::BloquearProducto() {
  TfrmVentas_Prod::BloquearProducto();
  Bloquear({cmbMaterial}, true);
}

void TfrmVentas_ProdLentes::DesbloquearProducto() {
  TfrmVentas_Prod::DesbloquearProducto();
  Bloquear({cmbMaterial}, false);
}

// --- contact lenses ----------------------------------------------------------------------------------

TfrmVentas_ProdLentillas::TfrmVentas_ProdLentillas(QWidget* owner)
    : TfrmVentas_Prod(owner, GrupoProducto::Lentillas, _("Lentilla de Venta")) {
  auto* g = new QGridLayout(paginaGrupo);
  int n = 0;
  auto poner = [&](const QString& etiqueta, QWidget* w) {
    g->addWidget(new QLabel(etiqueta, paginaGrupo), n / 3, (n % 3) * 2);
    g->addWidget(w, n / 3, (n % 3) * 2 + 1);
    ++n;
  };
  poner(_("Color"), txtColor = Edit(paginaGrupo, "txtColor", "VPR_LENT_COLOR"));
  poner(_("Diámetro"), txtDiametro = Edit(paginaGrupo, "txtDiametro", "VPR_LENT_DIAMETRO"));
  poner(_("Espesor Central"), txtEspesor = Edit(paginaGrupo, "txtEspesor", "VPR_LENT_ESPESOR_CENTRAL"));
  poner(_("Hidratación"), txtHidratacion = Edit(paginaGrupo, "txtHidratacion", "VPR_LENT_HIDRATACION"));
  poner(_("Eje"), txtEje = Edit(paginaGrupo, "txtEje", "VPR_LENT_EJE"));
  poner(_("Cilindro"), txtCilindro = Edit(paginaGrupo, "txtCilindro", "VPR_LENT_CILINDRO"));
  poner(_("Esfera"), txtEsfera = Edit(paginaGrupo, "txtEsfera", "VPR_LENT_ESFERA"));
  poner(_("Adición"), txtAdicion = Edit(paginaGrupo, "txtAdicion", "VPR_LENT_ADICION"));
  poner(_("Curva Base"), txtCurvaBase = Edit(paginaGrupo, "txtCurvaBase", "VPR_LENT_CURVA_BASE"));
  poner(_("Zona Óptica"), txtZonaOptica = Edit(paginaGrupo, "txtZonaOptica", "VPR_LENT_ZONA_OPTICA"));
  poner(_("Cantidad Reposición"), txtReposicionCantidad = Edit(paginaGrupo, "txtReposicionCantidad", "VPR_LENT_REPOSICION_CANTIDAD"));
  poner(_("Unidades Caja"), txtUnidadesCaja = Edit(paginaGrupo, "txtUnidadesCaja", "VPR_LENT_UNIDADES"));
  cmbIntervalo = new TWzLookupComboAvancat(paginaGrupo);
  cmbIntervalo->setObjectName(S("cmbIntervalo"));
  cmbIntervalo->SetDataSource(dsDatos, S("VPR_LENT_REPOSICION_INTERVALO"));
  if (TClientDataSet* l = dmData ? dmData->Lookup(S("cdsIntervalos")) : nullptr; l && l->Active())
    cmbIntervalo->SetLista(l, S("INT_ID"), S("INT_INTERVALO"));
  poner(_("Intervalo Reposición"), cmbIntervalo);
  // Thirteen pairs give n = 13 and a last row of 12 / 3 = 4, so the check boxes share row 5.
  const int f = n / 3 + 1;
  g->addWidget(chkDesechable = Casilla(paginaGrupo, "chkDesechable", _("Desechable"), "VPR_LENT_DESHECHABLE"), f, 0, 1, 2);
  g->addWidget(chkDerecho = Casilla(paginaGrupo, "chkDerecho", _("Derecho"), "VPR_DERECHO"), f, 2, 1, 2);
  g->addWidget(chkIzquierdo = Casilla(paginaGrupo, "chkIzquierdo", _("Izquierdo"), "VPR_IZQUIERDO"), f, 4, 1, 2);
}

void TfrmVentas_ProdLentillas::ReglasGrupo() { Campo("VPR_LENT_ADICION")->SetDisplayFormat(S("#0.00")); }

// --- hearing aids and others --------------------------------------------------------------------------

TfrmVentas_ProdAudifonos::TfrmVentas_ProdAudifonos(QWidget* owner)
    : TfrmVentas_Prod(owner, GrupoProducto::Audifonos, _("Audífono de Venta")) {
  auto* g = new QGridLayout(paginaGrupo);
  g->addWidget(new QLabel(_("Ganancia Máxima"), paginaGrupo), 0, 0);
  g->addWidget(txtGananciaMaxima = Edit(paginaGrupo, "txtGananciaMaxima", "VPR_AUDI_GAN_MAXIMA"), 0, 1);
  g->addWidget(new QLabel(_("Tipo Pila"), paginaGrupo), 0, 2);
  g->addWidget(txtTipoPila = Edit(paginaGrupo, "txtTipoPila", "VPR_AUDI_TIPO_PILA"), 0, 3);
  g->addWidget(new QLabel(_("Potencia Máxima"), paginaGrupo), 0, 4);
  g->addWidget(txtPotenciaMaxima = Edit(paginaGrupo, "txtPotenciaMaxima", "VPR_AUDI_POT_MAXIMA"), 0, 5);
  g->addWidget(chkDerecho = Casilla(paginaGrupo, "chkDerecho", _("Derecho"), "VPR_DERECHO"), 1, 0, 1, 2);
  g->addWidget(chkIzquierdo = Casilla(paginaGrupo, "chkIzquierdo", _("Izquierdo"), "VPR_IZQUIERDO"), 1, 2, 1, 2);
}

// Has no group fields, so the empty page is hidden and the shared boxes are enough. This is also
// the editor that AbrirGrupo gives to lines of groups without a class of their own.
TfrmVentas_ProdOtros::TfrmVentas_ProdOtros(QWidget* owner)
    : TfrmVentas_Prod(owner, GrupoProducto::Otros, _("Producto de Venta")) {
  paginaGrupo->hide();
}
