/*
 * Builds and runs the contact-lens record card: its query, lookup lists, tabs, field rules and the
 * step to a sale. The constructor prepares the dataset, then the lists, then the pages whose
 * controls bind to both. Once the data opens, each writable field reports its changes to
 * CampoCambiado, which applies the rules through Asignar; those writes come back the same way, and
 * enReglas_ stops a column from re-entering its own rules. A new row is filled from the customer's
 * latest record and optometry. IdCliente ties these steps together: it comes in through the
 * constructor, is reread from the loaded row, and feeds the lookups of earlier records.
 */
#include "customers/Clientes_V_Queratometria.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QGridLayout>
#include <QScrollArea>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "dataset/Field.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/WzControles.h"
#include "platform/Errores.h"

using namespace Queratometria;

namespace {

// Latin-1 turns each byte into one character, so this suits plain ASCII names and SQL only; texts
// with accents or "º" go through other conversions.
QString S(const char* c) { return QString::fromLatin1(c); }

// Asked anew on each call, so the texts follow the default locale in force when they are drawn up.
QChar Separador() { return QLocale().decimalPoint().at(0); }

// The columns the card reads with the record and never writes.
const QStringList& ColumnasLeidas() {
  // These are the aliases SqlRegistro adds beside Q.*, in upper case because cdsDatosAfterOpen
  // compares upper-case names. A joined column added to the query has to be added here too, or it
  // is treated as an editable one.
  static const QStringList l = {S("VTA_ID"),         S("VTA_FECHA"),         S("VTA_IMPORTE_TOTAL"), S("DERECHO_PRODUCTO"),
                                S("DERECHO_PVP"),    S("IZQUIERDO_PRODUCTO"), S("IZQUIERDO_PVP"),     S("CLI_CODIGOCLIENTE"),
                                S("CLI_NOMBRE"),     S("CLI_APELLIDOS"),     S("CLI_DIRECCION"),     S("CLI_POBLACION"),
                                S("CLI_CP"),         S("CLI_PROVINCIA"),     S("CLI_PAIS"),          S("CLI_TELF1"),
                                S("CLI_TELF2"),      S("CLI_MOVIL"),         S("EPL_NOMBRECOMPLETO")};
  return l;
}

// The record with its latest sale (not deleted) and that sale's first contact lens of each eye,
// the customer and the contactologist; outer joins, so that a record without them still loads.
QString SqlRegistro(const QString& parametro) {
  // %1 is the column wanted, %2 the product group and %3 the eye's flag. The lowest line number
  // wins; without a sale V.ID is null, no line matches and the value is null.
  const QString linea = S("(SELECT FIRST 1 P.%1 FROM VT_PRODUCTOS P WHERE P.VPR_VTA_ID = V.ID AND P.VPR_PRG_ID = %2 "
                          "AND P.%3 = 1 ORDER BY P.ID_LINEA)");
  auto l = [&](const char* columna, const char* ojo) {
    return linea.arg(S(columna)).arg(kGrupoLentesContacto).arg(S(ojo));
  };
  // The sale is joined through a subselect that yields at most one key, so a record with several
  // sales still gives one row. Undated sales sort last and the higher key settles equal dates. A
  // null VTA_OCULTO counts as not hidden. Without a contactologist the name comes out as an empty
  // text, not a null. The parameter's name is appended after the final colon.
  return S("SELECT Q.*, V.ID AS VTA_ID, V.VTA_FECHA, V.VTA_IMPORTE_TOTAL, ") + l("VPR_NOMBRE", "VPR_DERECHO") +
         S(" AS DERECHO_PRODUCTO, ") + l("VPR_PVP", "VPR_DERECHO") + S(" AS DERECHO_PVP, ") +
         l("VPR_NOMBRE", "VPR_IZQUIERDO") + S(" AS IZQUIERDO_PRODUCTO, ") + l("VPR_PVP", "VPR_IZQUIERDO") +
         S(" AS IZQUIERDO_PVP, "
           "C.ID AS CLI_CODIGOCLIENTE, C.CLI_NOMBRE, C.CLI_APELLIDOS, C.CLI_DIRECCION, C.CLI_POBLACION, C.CLI_CP, "
           "C.CLI_PROVINCIA, C.CLI_PAIS, C.CLI_TELF1, C.CLI_TELF2, C.CLI_MOVIL, "
           "TRIM(COALESCE(E.EPL_NOMBRE, '') || ' ' || COALESCE(E.EPL_APELLIDOS, '')) AS EPL_NOMBRECOMPLETO "
           "FROM CL_QUERATOMETRIAS Q "
           "LEFT JOIN VT_VENTAS V ON V.ID = (SELECT FIRST 1 X.ID FROM VT_VENTAS X WHERE X.VTA_QUE_ID = Q.ID "
           "AND COALESCE(X.VTA_OCULTO, 0) = 0 ORDER BY X.VTA_FECHA DESC NULLS LAST, X.ID DESC) "
           "LEFT JOIN CL_CLIENTES C ON C.ID = Q.QUE_CLI_ID "
           "LEFT JOIN AX_EMPLEADOS E ON E.ID = Q.QUE_EPL_ID "
           "WHERE Q.ID = :") +
         parametro;
}

}  // namespace

// --- creation -------------------------------------------------------------------------------------

TfrmClientes_Queratometria* TfrmClientes_Queratometria::CreateNuevaParaCliente(QWidget* owner, qint64 idCliente,
                                                                              TAlGuardar alGuardar,
                                                                              TClientDataSet* datosNavegacion) {
  // The customer goes in through the constructor: the base form inserts the new row while it
  // is built, before the factory could set IdCliente.
  return CreateCompletoCon<TfrmClientes_Queratometria>(owner, -1, std::move(alGuardar), nullptr, datosNavegacion,
                                                        idCliente);
}

TfrmClientes_Queratometria* TfrmClientes_Queratometria::CreateExistente(QWidget* owner, qint64 id, TAlGuardar alGuardar,
                                                                       TClientDataSet* datosNavegacion) {
  // IdCliente is read from the row on every load (RefrescarRelacionats).
  return CreateConIdAlGuardar<TfrmClientes_Queratometria>(owner, id, std::move(alGuardar), datosNavegacion);
}

// The steps depend on one another: the calculated fields are declared before anything can open the
// dataset, and the lists are made before the pages that use them.
TfrmClientes_Queratometria::TfrmClientes_Queratometria(QWidget* owner, qint64 idCliente) : TfrmFicha(owner) {
  setObjectName(S("frmClientes_Queratometria"));
  IdCliente = idCliente;
  TituloFicha = _("Lentes de Contacto ");
  setWindowTitle(TituloFicha);
  TablaHistorico = 15;
  // The parameter is called ID here, and GrabarDatos sets it by that same name before it
  // refreshes.
  cdsDatos->SetCommandText(SqlRegistro(S("ID")));
  // The query joins several tables, so the one to be written and its key are named explicitly.
  cdsDatos->SetUpdateTableName(S("CL_QUERATOMETRIAS"));
  cdsDatos->SetKeyFields(S("ID"));
  spGeneraID.StoredProcName = S("CL_QUERATOMETRIAS_AutoInc");
  // The manual astigmatism, worked out whenever the record is shown, never stored.
  for (const char* o : {"OD", "OI"}) {
    // BloqueQueratometro binds its read-only edits to these names, so both places must change
    // together.
    cdsDatos->AddCalcField(S(o) + S("_Eje_Astigmatismo"), TFieldType::ftInteger);
    cdsDatos->AddCalcField(S(o) + S("_Potencia_Astigmatismo"), TFieldType::ftFloat);
  }
  // Works only on the dataset passed in and captures nothing of the form. The small reader puts
  // the eye into the column name: "QUE_%1_EJE_H" becomes QUE_OD_EJE_H.
  cdsDatos->OnCalcFields = [](TClientDataSet& ds) {
    for (const char* o : {"OD", "OI"}) {
      auto v = [&](const char* c) { return ds.FieldByName(QString::fromLatin1(c).arg(S(o)))->Value(); };
      ds.FieldByName(S(o) + S("_Eje_Astigmatismo"))
          ->SetValue(EjeAstigmatismo(v("QUE_%1_EJE_H"), v("QUE_%1_EJE_V"), v("QUE_%1_POT_H"), v("QUE_%1_POT_V")));
      const auto p = PotenciaAstigmatismo(v("QUE_%1_POT_H"), v("QUE_%1_POT_V"));
      ds.FieldByName(S(o) + S("_Potencia_Astigmatismo"))->SetValue(ValorCampo(p));
    }
  };

  // Has to come before the pages: PaginaGeneral and PaginaMantenimiento pass these list pointers
  // to their combos, and Lookup attaches no list when the pointer is null.
  CrearListas();
  CrearDetalles();

  pgcQueratometria = new QTabWidget(Cuerpo());
  pgcQueratometria->setObjectName(S("pgcQueratometria"));
  pgcQueratometria->setDocumentMode(true);  // button-style tabs
  // A page taller than the window scrolls instead of squeezing its boxes and labels.
  auto desplazable = [this](QWidget* pagina) {
    auto* d = new QScrollArea(pgcQueratometria);
    d->setObjectName(pagina->objectName() + S("_Desplazable"));
    d->setFrameShape(QFrame::NoFrame);
    d->setWidgetResizable(true);
    d->setWidget(pagina);
    return d;
  };
  // The tabs must be added in the order of TPagina, because ResaltarPaginas uses the enum values
  // as tab indexes.
  pgcQueratometria->addTab(desplazable(PaginaGeneral()), _("General"));
  pgcQueratometria->addTab(desplazable(PaginaAdaptaciones()), _("Adaptaciones"));
  pgcQueratometria->addTab(desplazable(PaginaContactologia()), _("Control Contactología"));
  pgcQueratometria->addTab(desplazable(PaginaMantenimiento()), _("Mantenimiento / Venta"));
  pgcQueratometria->addTab(desplazable(PaginaComentarios()), _("Comentarios"));
  pgcQueratometria->setCurrentIndex(General);
  auto* l = new QVBoxLayout(Cuerpo());
  l->setContentsMargins(4, 4, 4, 4);
  l->addWidget(pgcQueratometria);

  // The cast relies on the toolbar having a box layout, since insertWidget with a position is
  // needed to place the button right after btnDisenador. If that button were not in the layout,
  // indexOf would give -1 and the new one would go first.
  auto* barra = static_cast<QBoxLayout*>(ToolBar1->layout());
  btnVenta = new QToolButton(ToolBar1);
  btnVenta->setObjectName(S("btnVenta"));
  btnVenta->setToolTip(_("Pasar Lentillas a Venta "));
  btnVenta->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
  btnVenta->setAutoRaise(true);
  barra->insertWidget(barra->indexOf(btnDisenador) + 1, btnVenta);
  // btnVentaClick throws when its query fails, and Qt does not support exceptions leaving a slot,
  // so the click goes through Seguro.
  connect(btnVenta, &QToolButton::clicked, this, [this] { Seguro([this] { btnVentaClick(); }); });

  mnuImprimir = new QMenu(this);
  mnuImprimir->setObjectName(S("mnuImprimir"));
  mnuDisenadores = new QMenu(this);
  mnuDisenadores->setObjectName(S("mnuDisenadores"));
  CrearInformes();
}

void TfrmClientes_Queratometria::CrearListas() {
  // The card uses lists obtained from ClonLista instead of dmData's own, because FiltrarListas
  // sets filters that suit only the record shown. Without dmData the source passed is null.
  auto clon = [this](const char* nombre, TClientDataSet* origen) { return ClonLista(this, nombre, origen); };
  cdsProveedoresQue = clon("cdsProveedoresQue", dmData ? dmData->Lookup(S("cdsProveedores")) : nullptr);
  cdsMarcasQue = clon("cdsMarcasQue", dmData ? dmData->Lookup(S("cdsMarcas")) : nullptr);
  cdsSubgruposQue = clon("cdsSubgruposQue", dmData ? dmData->Lookup(S("cdsProductosSubgrupos")) : nullptr);
  cdsEmpleadosQue = clon("cdsEmpleadosQue", dmData ? dmData->cdsEmpleados : nullptr);
  cdsOftalmologosQue = clon("cdsOftalmologosQue", dmData ? dmData->Lookup(S("cdsOftalmologos")) : nullptr);
  clon("cdsIntervalosQue", dmData ? dmData->Lookup(S("cdsIntervalos")) : nullptr);

  cdsTiposAdaptacion = NuevoDataSetFicha("cdsTiposAdaptacion", S("SELECT ADT_ID, ADT_TIPO FROM CL_ADA_TIPOS ORDER BY ADT_ID"));
  // Products of the maintenance category only; a null hidden flag counts as visible, and the
  // supplier join is outer so that a product without one is still listed.
  cdsMantenimiento = NuevoDataSetFicha(
      "cdsMantenimiento",
      S("SELECT P.ID, P.PRD_NOMBRE, V.PRV_NOMBRE_COMERCIAL FROM PR_PRODUCTOS P "
        "LEFT JOIN PR_PROVEEDORES V ON V.ID = P.PRD_PRV_ID WHERE P.PRD_PRS_ID = %1 AND COALESCE(P.PRD_OCULTO, 0) = 0 "
        "ORDER BY P.PRD_NOMBRE")
          .arg(kCategoriaMantenimiento));
  for (TClientDataSet* ds : {cdsTiposAdaptacion, cdsMantenimiento}) {
    // Each list is opened in its own try: a failure is shown to the user, and the other list and
    // the rest of the card still get built.
    try {
      ds->Open();
    } catch (const std::exception& e) {
      MostrarExcepcion(e);
    }
  }
  // Run once here so that the filters are already set before the combos are made.
  FiltrarListas();
}

// Hidden employees and ophthalmologists still show on the records that name them.
void TfrmClientes_Queratometria::FiltrarListas() {
  // Gives the record's key as text for the filter, or "0" without an open dataset, field or value,
  // so the expression stays complete. With QUE_EPL_ID at 7 the employee filter ends in "ID = 7"
  // and keeps employee 7 listed even when hidden.
  auto clave = [this](const char* campo) {
    TField* f = cdsDatos->Active() ? cdsDatos->FindField(S(campo)) : nullptr;
    return QString::number(f ? VariantAEntero(f->Value(), 0) : 0);
  };
  if (cdsEmpleadosQue->Active()) {
    cdsEmpleadosQue->SetFilter(S("EPL_OCULTO = 0 or EPL_OCULTO is null or ID = ") + clave("QUE_EPL_ID"));
    cdsEmpleadosQue->SetFiltered(true);
  }
  if (cdsOftalmologosQue->Active()) {
    cdsOftalmologosQue->SetFilter(S("OFT_OCULTO = 0 or OFT_ID = ") + clave("QUE_OFT_ID"));
    cdsOftalmologosQue->SetFiltered(true);
  }
}

// --- layout ---------------------------------------------------------------------------------------

QWidget* TfrmClientes_Queratometria::Edit(QWidget* padre, const QString& columna, TTipoEdit tipo, int ancho) {
  // The four builders, Edit, Fecha, Lookup and Memo, name the control by a prefix for its kind
  // plus the column, and file it in controles_ under the bare column name.
  auto* e = new TWzEditAvancat(padre);
  e->setObjectName(S("txt") + columna);
  // SetFormato takes two text functions. Dioptres and axes pass a different flag to each, radii
  // use the same text for both, and plain text keeps the control's own behaviour.
  switch (tipo) {
    case TTipoEdit::Dioptria:
      e->SetFormato([](const TField& f) { return TextoDioptrias(f.Value(), false, Separador()); },
                    [](const TField& f) { return TextoDioptrias(f.Value(), true, Separador()); });
      break;
    case TTipoEdit::Eje:
      e->SetFormato([](const TField& f) { return TextoEje(f.Value(), false); },
                    [](const TField& f) { return TextoEje(f.Value(), true); });
      break;
    case TTipoEdit::Radio:
      e->SetFormato([](const TField& f) { return TextoRadio(f.Value(), Separador()); },
                    [](const TField& f) { return TextoRadio(f.Value(), Separador()); });
      break;
    case TTipoEdit::Texto:
      break;
  }
  // The source is chosen when the control is created: fuente_ if it is set, otherwise the record
  // itself. Changing fuente_ later does not rebind controls already made.
  e->SetDataSource(fuente_ ? fuente_ : dsDatos, columna);
  e->setMinimumWidth(ancho);
  controles_.insert(columna, e);
  return e;
}

QWidget* TfrmClientes_Queratometria::Fecha(QWidget* padre, const QString& columna) {
  auto* d = new TWzDataAvancat(padre);
  d->setObjectName(S("dte") + columna);
  d->SetDataSource(fuente_ ? fuente_ : dsDatos, columna);
  controles_.insert(columna, d);
  return d;
}

QWidget* TfrmClientes_Queratometria::Lookup(QWidget* padre, const QString& columna, TClientDataSet* lista,
                                           const QString& clave, const QString& texto) {
  auto* c = new TWzLookupComboAvancat(padre);
  c->setObjectName(S("lkp") + columna);
  // Given before the data source, so that the choices exist when the column is bound. A null list
  // leaves the combo without choices.
  if (lista) c->SetLista(lista, clave, texto);
  c->SetDataSource(fuente_ ? fuente_ : dsDatos, columna);
  controles_.insert(columna, c);
  return c;
}

QWidget* TfrmClientes_Queratometria::Memo(QWidget* padre, const QString& columna) {
  auto* m = new TWzMemoAvancat(padre);
  m->setObjectName(S("mem") + columna);
  m->SetDataSource(fuente_ ? fuente_ : dsDatos, columna);
  controles_.insert(columna, m);
  return m;
}

// Subjective refraction: axis, cylinder, sphere (or sphere, cylinder, axis when the settings
// say so), addition and acuities, one row per eye and the binocular acuities.
QWidget* TfrmClientes_Queratometria::BloqueRefraccion(QWidget* padre) {
  auto* g = new QGroupBox(_("Refracción Subjetiva"), padre);
  g->setObjectName(S("grpRefraccion"));
  auto* l = new QGridLayout(g);
  l->setSpacing(2);
  // Without dmData the axis comes first, as for any setting other than 1.
  const bool esfericoPrimero = dmData && dmData->Config().CFG_FORMATO_ESF_CIL_EJE() == 1;
  // Each entry: heading, column suffix, kind; "º" is a label that follows the axis.
  struct TColumna {
    QString titulo;
    const char* sufijo;
    TTipoEdit tipo;
  };
  std::vector<TColumna> columnas;
  // The entry with an empty suffix has no column behind it; the loops below test the suffix's
  // first character to draw a label there instead of an edit.
  const TColumna eje{_("Eje"), "EJE", TTipoEdit::Eje}, grados{QString(), "", TTipoEdit::Texto},
      cilindro{_("Cilindro"), "CILINDRO", TTipoEdit::Dioptria}, esfera{_("Esfera"), "ESFERA", TTipoEdit::Dioptria};
  if (esfericoPrimero)
    columnas = {esfera, cilindro, eje, grados};
  else
    columnas = {eje, grados, cilindro, esfera};
  columnas.push_back({_("Adición"), "ADICION", TTipoEdit::Dioptria});
  columnas.push_back({_("AV con"), "AV_CON", TTipoEdit::Texto});
  columnas.push_back({_("AV sin"), "AV_SIN", TTipoEdit::Texto});
  columnas.push_back({_("AV cerca"), "AV_CERCA", TTipoEdit::Texto});
  for (int i = 0; i < int(columnas.size()); ++i) {
    auto* t = new QLabel(columnas[size_t(i)].titulo, g);
    if (*columnas[size_t(i)].sufijo) t->setObjectName(S("lblTitulo") + S(columnas[size_t(i)].sufijo));
    l->addWidget(t, 0, i + 1);
  }
  int fila = 1;
  for (const char* o : {"OD", "OI"}) {
    l->addWidget(new QLabel(_(S(o)), g), fila, 0);
    for (int i = 0; i < int(columnas.size()); ++i) {
      const TColumna& c = columnas[size_t(i)];
      if (!*c.sufijo) {
        auto* gr = new QLabel(QStringLiteral("º"), g);
        gr->setObjectName(S("lblGrados") + S(o));
        l->addWidget(gr, fila, i + 1);
        continue;
      }
      // For the right eye and the suffix EJE this binds QUE_OPT_OD_EJE.
      l->addWidget(Edit(g, QStringLiteral("QUE_OPT_%1_%2").arg(S(o), S(c.sufijo)), c.tipo), fila, i + 1);
    }
    ++fila;
  }
  l->addWidget(new QLabel(_("Binocular"), g), fila, 0);
  // Puts the binocular acuities under their headings. The eight entries occupy grid columns 1 to
  // 8, so 8 - 2 = 6 is that of "AV con", followed by "AV sin" and "AV cerca". This holds only
  // while those three stay last and in that order.
  const int desde = int(columnas.size()) - 2;
  for (const char* b : {"CON", "SIN", "CERCA"})
    l->addWidget(Edit(g, QStringLiteral("QUE_OPT_AV_BINOCULAR_%1").arg(S(b)), TTipoEdit::Texto), fila,
                 desde + (QByteArray(b) == "CON" ? 0 : QByteArray(b) == "SIN" ? 1 : 2));
  auto* f = new QHBoxLayout();
  f->addWidget(new QLabel(_("Fecha Optometría"), g));
  f->addWidget(Fecha(g, S("QUE_OPT_FECHA")));
  f->addStretch();
  // Spans all the entries plus the first column, which holds the eye names.
  l->addLayout(f, fila + 1, 0, 1, int(columnas.size()) + 1);
  return g;
}

// Shared by both keratometers: for each eye, radius, power and axis of H, the same of V, then the
// calculated columns. The headings are placed by position alone, so titulos needs six entries
// followed by one for each calculated column, in the same order. In prefijo and in the calculated
// names %1 stands for the eye.
QWidget* TfrmClientes_Queratometria::BloqueMeridianos(QWidget* padre, const QString& titulo, const char* nombre,
                                                      const QStringList& titulos, const QString& prefijo,
                                                      const std::vector<std::pair<QString, TTipoEdit>>& calculadas) {
  auto* g = new QGroupBox(titulo, padre);
  g->setObjectName(S(nombre));
  auto* l = new QGridLayout(g);
  l->setSpacing(2);
  for (int i = 0; i < titulos.size(); ++i) l->addWidget(new QLabel(titulos[i], g), 0, i + 1);
  int fila = 1;
  for (const char* o : {"OD", "OI"}) {
    const QString e = S(o);
    // The name is built in two steps: "QUE_AUTO_%1" gives QUE_AUTO_OD, and the patterns below turn
    // that into QUE_AUTO_OD_RADIO_H and the like.
    const QString p = prefijo.arg(e);
    l->addWidget(new QLabel(_(e), g), fila, 0);
    int c = 1;
    for (const char* m : {"H", "V"}) {
      l->addWidget(Edit(g, QStringLiteral("%1_RADIO_%2").arg(p, S(m)), TTipoEdit::Radio), fila, c++);
      l->addWidget(Edit(g, QStringLiteral("%1_POT_%2").arg(p, S(m)), TTipoEdit::Dioptria), fila, c++);
      l->addWidget(Edit(g, QStringLiteral("%1_EJE_%2").arg(p, S(m)), TTipoEdit::Eje), fila, c++);
    }
    // Worked out from the two meridians: shown, not typed.
    for (const auto& [col, tipo] : calculadas) {
      // The cast holds because Edit creates a TWzEditAvancat for every kind, although it returns a
      // plain QWidget.
      auto* w = static_cast<TWzEditAvancat*>(Edit(g, col.arg(e), tipo));
      w->setReadOnly(true);
      // Leaves the field out of the tab order, so typing moves from one measured value to the
      // next.
      w->setFocusPolicy(Qt::NoFocus);
      l->addWidget(w, fila, c++);
    }
    ++fila;
  }
  return g;
}

QWidget* TfrmClientes_Queratometria::BloqueQueratometro(QWidget* padre) {
  // The last two columns are the calculated fields declared in the constructor, which exist only
  // in the dataset.
  return BloqueMeridianos(padre, _("Queratómetro"), "grpQueratometro",
                          {_("Radio H"), _("Potencia H"), _("Eje H"), _("Radio V"), _("Potencia V"), _("Eje V"),
                           _("Astigmatismo"), _("Eje")},
                          S("QUE_%1"),
                          {{S("%1_Potencia_Astigmatismo"), TTipoEdit::Dioptria}, {S("%1_Eje_Astigmatismo"), TTipoEdit::Eje}});
}

QWidget* TfrmClientes_Queratometria::BloqueAutoQueratometro(QWidget* padre) {
  // The four read-only columns here are not calculated fields of the dataset: they come with Q.*
  // and so belong to the record itself.
  return BloqueMeridianos(padre, _("Autoqueratómetro"), "grpAutoQueratometro",
                          {_("Radio 1"), _("Potencia 1"), _("Eje 1"), _("Radio 2"), _("Potencia 2"), _("Eje 2"),
                           _("Radio Medio"), _("Potencia Media"), _("Astigmatismo"), _("Eje")},
                          S("QUE_AUTO_%1"),
                          {{S("QUE_AUTO_%1_RADIO_AVE"), TTipoEdit::Radio},
                           {S("QUE_AUTO_%1_POT_AVE"), TTipoEdit::Dioptria},
                           {S("QUE_AUTO_%1_ASTIGMATISMO"), TTipoEdit::Dioptria},
                           {S("QUE_AUTO_%1_EJE_AVE"), TTipoEdit::Eje}});
}

QWidget* TfrmClientes_Queratometria::BloqueDistancias(QWidget* padre) {
  auto* g = new QGroupBox(_("Distancias y Lágrima"), padre);
  g->setObjectName(S("grpDistancias"));
  auto* l = new QGridLayout(g);
  l->setSpacing(2);
  // Runs parallel to titulos below; an entry added to one needs its partner at the same place in
  // the other.
  const std::pair<const char*, TTipoEdit> columnas[] = {{"IRIS", TTipoEdit::Radio},  {"PUPILA", TTipoEdit::Radio},
                                                        {"PARPADOS", TTipoEdit::Radio}, {"SCHIRMER", TTipoEdit::Texto},
                                                        {"BUT", TTipoEdit::Texto}};
  const QStringList titulos = {_("Iris"), _("Pupila"), _("Párpados"), _("Schirmer"), _("BUT")};
  for (int i = 0; i < titulos.size(); ++i) l->addWidget(new QLabel(titulos[i], g), 0, i + 1);
  int fila = 1;
  for (const char* o : {"OD", "OI"}) {
    l->addWidget(new QLabel(_(S(o)), g), fila, 0);
    int c = 1;
    for (const auto& [sufijo, tipo] : columnas)
      l->addWidget(Edit(g, QStringLiteral("QUE_%1_%2").arg(S(o), S(sufijo)), tipo), fila, c++);
    ++fila;
  }
  return g;
}

QWidget* TfrmClientes_Queratometria::PaginaGeneral() {
  auto* p = new QWidget();
  p->setObjectName(S("tabGeneral"));
  auto* l = new QVBoxLayout(p);
  auto* cab = new QHBoxLayout();
  cab->addWidget(new QLabel(_("Fecha"), p));
  cab->addWidget(Fecha(p, S("QUE_FECHA")));
  cab->addWidget(new QLabel(_("Contactólogo"), p));
  cab->addWidget(Lookup(p, S("QUE_EPL_ID"), cdsEmpleadosQue, S("ID"), S("EPL_NOMBRE_COMPLETO")));
  cab->addWidget(new QLabel(_("Próxima visita "), p));
  cab->addWidget(Fecha(p, S("QUE_PROXIMA_VISITA")));
  cab->addStretch();
  l->addLayout(cab);
  l->addWidget(BloqueRefraccion(p));
  l->addWidget(BloqueDistancias(p));
  l->addWidget(BloqueAutoQueratometro(p));
  l->addWidget(BloqueQueratometro(p));
  l->addWidget(BloqueLenteGeneral(p));
  l->addStretch();
  return p;
}

QWidget* TfrmClientes_Queratometria::PaginaMantenimiento() {
  auto* p = new QWidget();
  p->setObjectName(S("tabMantenimiento"));
  auto* l = new QVBoxLayout(p);
  auto* venta = new QGroupBox(_("Venta"), p);
  auto* vl = new QGridLayout(venta);
  // Columns of the joined sale, filled only when the record has one. The captions are read as
  // UTF-8 because of the "º".
  const std::pair<const char*, const char*> leidas[] = {
      {"VTA_ID", "Nº Venta"},           {"VTA_FECHA", "Fecha"},        {"VTA_IMPORTE_TOTAL", "Importe"},
      {"DERECHO_PRODUCTO", "Lente OD"}, {"DERECHO_PVP", "PVP OD"},     {"IZQUIERDO_PRODUCTO", "Lente OI"},
      {"IZQUIERDO_PVP", "PVP OI"}};
  int i = 0;
  for (const auto& [c, t] : leidas) {
    // Three label and edit pairs to a row. The fifth entry, DERECHO_PVP with i = 4, goes to row 1
    // with its label in column 2 and its edit in column 3.
    vl->addWidget(new QLabel(_(QString::fromUtf8(t)), venta), i / 3, (i % 3) * 2);
    auto* e = static_cast<TWzEditAvancat*>(Edit(venta, S(c), TTipoEdit::Texto, 120));
    e->setReadOnly(true);
    vl->addWidget(e, i / 3, (i % 3) * 2 + 1);
    ++i;
  }
  l->addWidget(venta);
  auto* mant = new QGroupBox(_("Mantenimiento"), p);
  auto* ml = new QVBoxLayout(mant);
  auto* fila = new QHBoxLayout();
  fila->addWidget(new QLabel(_("Producto de Mantenimiento"), mant));
  fila->addWidget(Lookup(mant, S("QUE_MANT_PRD_ID"), cdsMantenimiento, S("ID"), S("PRD_NOMBRE")), 1);
  ml->addLayout(fila);
  ml->addWidget(Memo(mant, S("QUE_MANT_COMENTARIOS")));
  // The stretch gives the remaining height to the maintenance box, and so to its memo.
  l->addWidget(mant, 1);
  return p;
}

QWidget* TfrmClientes_Queratometria::PaginaComentarios() {
  auto* p = new QWidget();
  p->setObjectName(S("tabComentarios"));
  auto* l = new QVBoxLayout(p);
  l->setContentsMargins(0, 0, 0, 0);
  l->addWidget(Memo(p, S("QUE_OBSERVACIONES")));
  return p;
}

// --- record events --------------------------------------------------------------------------------

void TfrmClientes_Queratometria::cdsDatosAfterOpen() {
  // Joined columns become read-only and get no change handler; every other field reports to
  // CampoCambiado, which is what makes the rules run.
  for (int i = 0; i < cdsDatos->FieldCount(); ++i) {
    TField* f = cdsDatos->Fields(i);
    if (ColumnasLeidas().contains(f->FieldName().toUpper())) {
      f->SetReadOnly(true);
      continue;
    }
    f->OnChange = [this](TField& c) { CampoCambiado(c); };
  }
  // The base step comes last, so if it touches the record the handlers and details are already in
  // place.
  PrepararDetalles();
  TfrmFicha::cdsDatosAfterOpen();
}

void TfrmClientes_Queratometria::cdsDatosAfterInsert() {
  // The base step runs first, so the values assigned below are the ones that remain. They all go
  // through Asignar and therefore set off the rules of their columns.
  TfrmFicha::cdsDatosAfterInsert();
  TRelojEspera reloj;
  Asignar(S("QUE_CLI_ID"), IdCliente);
  // Without a current employee the column is left null instead of holding a key of 0 that names
  // nobody.
  Asignar(S("QUE_EPL_ID"), IdEmpleado > 0 ? QVariant(IdEmpleado) : QVariant());
  Asignar(S("QUE_FECHA"), QDateTime(QDate::currentDate(), QTime(0, 0)));  // sets the next visit

  const TFila anterior = LeerFila(S("SELECT Q.* FROM CLI_UltimaQueratometria(?) U JOIN CL_QUERATOMETRIAS Q ON Q.ID = U.ID"));
  const TFila optometria = LeerFila(S("SELECT O.* FROM CLI_UltimaOptometria(?) U JOIN CL_OPTOMETRIAS O ON O.ID = U.ID"));
  // The previous record is copied first and the optometry may then replace the refraction. The
  // order matters: the date test reads QUE_OPT_FECHA from the dataset, after the copy, not from
  // the old row.
  if (!anterior.isEmpty()) {
    CopiarUltimaQueratometria(anterior);
    if (!optometria.isEmpty() &&
        RefraccionDeOptometria(cdsDatos->FieldByName(S("QUE_OPT_FECHA"))->Value(), optometria.value(S("OPT_FECHA"))))
      CopiarUltimaOptometria(optometria);
  } else {
    // A customer's first record starts with the usual axes, 180 for the horizontal meridian and 90
    // for the vertical one.
    for (const char* o : {"OD", "OI"}) {
      Asignar(QStringLiteral("QUE_%1_EJE_H").arg(S(o)), 180);
      Asignar(QStringLiteral("QUE_%1_EJE_V").arg(S(o)), 90);
    }
    // With no earlier record there is no refraction to compare dates with, so the optometry is
    // taken as it is.
    if (!optometria.isEmpty()) CopiarUltimaOptometria(optometria);
  }
  // The new row now names its employee and perhaps an ophthalmologist, and the filters have to let
  // those through.
  FiltrarListas();
}

// Runs a query whose single parameter is the customer and returns its first row. An empty map
// means no row was found, which is how cdsDatosAfterInsert recognises a customer without history;
// a failed query throws instead.
TfrmClientes_Queratometria::TFila TfrmClientes_Queratometria::LeerFila(const QString& sql) {
  // The false means the connection is not opened here if it is closed; preparing the query then
  // fails and throws.
  QSqlQuery q(QSqlDatabase::database(cdsDatos->ConnectionName(), false));
  if (!q.prepare(sql)) throw EDatabaseError(MensajeServidor(q.lastError()));
  q.addBindValue(IdCliente);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  TFila fila;
  if (q.next()) {
    const QSqlRecord r = q.record();
    // Upper-case keys make the lookups independent of the case in which the driver reports the
    // names. Null columns are stored too.
    for (int i = 0; i < r.count(); ++i) fila.insert(r.fieldName(i).toUpper(), q.value(i));
  }
  return fila;
}

void TfrmClientes_Queratometria::CopiarUltimaQueratometria(const TFila& anterior) {
  if (!cdsDatos->Editing()) cdsDatos->Edit();
  // A column the earlier row lacks is assigned an empty value, not skipped.
  for (const QString& c : ColumnasCopiaQueratometria()) Asignar(c, anterior.value(c));
}

void TfrmClientes_Queratometria::CopiarUltimaOptometria(const TFila& optometria) {
  if (!cdsDatos->Editing()) cdsDatos->Edit();
  // Each pair names the column here first and the optometry's column second.
  for (const auto& [destino, origen] : ParesOptometria()) Asignar(destino, optometria.value(origen));
}

void TfrmClientes_Queratometria::RefrescarRelacionats() {
  TfrmFicha::RefrescarRelacionats();
  if (!cdsDatos->Active()) return;
  // An empty customer column leaves IdCliente as it was, so a value given to the constructor is
  // not lost. The test for the latest record in btnVentaClick depends on it.
  if (TField* c = cdsDatos->FindField(S("QUE_CLI_ID")); c && !c->IsNull()) IdCliente = c->AsLargeInt();
  FiltrarListas();
  ResaltarPaginas();
  ActualizarOtros();
  ActualizarHintMarcas();
}

// Saves through the base form and then reads the record again, so that the joined columns match
// what was stored.
bool TfrmClientes_Queratometria::GrabarDatos() {
  if (!TfrmFicha::GrabarDatos()) return false;
  const qint64 id = Clave();
  Seguro([&] {
    // The query must ask for the key just saved: a new card is created with -1 in place of a key,
    // and its real one is known only now.
    cdsDatos->ParamByName(S("ID")).SetValue(id);
    cdsDatos->Refresh();
  });
  RefrescarRelacionats();
  // True even if the reread ran into trouble, because the record itself is already saved.
  return true;
}

void TfrmClientes_Queratometria::Asignar(const QString& columna, const QVariant& valor) {
  // Setting the value fires the field's OnChange, so CampoCambiado runs nested inside this call
  // and further assignments may be made before it returns.
  cdsDatos->FieldByName(columna)->SetValue(valor);
}

void TfrmClientes_Queratometria::CampoCambiado(TField& f) {
  Seguro([&] {
    const QString c = f.FieldName();
    if (c == S("QUE_FECHA")) {
      // Without dmData the interval is 0 months. When no valid date results, the next visit
      // already in the record is left alone.
      const int meses = dmData ? dmData->Config().CFG_INTERVALO_QUERATOMETRIAS() : 0;
      const QDate proxima = ProximaVisita(f.Value().toDate(), meses);
      if (proxima.isValid()) Asignar(S("QUE_PROXIMA_VISITA"), QDateTime(proxima, QTime(0, 0)));
    }
    // This and the lens step stand before the re-entry test, so they also run when a rule writes
    // back to a column still in progress.
    if (c == S("QUE_MANT_PRD_ID") || c == S("QUE_MANT_COMENTARIOS") || c == S("QUE_OBSERVACIONES")) ResaltarPaginas();
    if (c.startsWith(S("QUE_PRD_")) || c.startsWith(S("QUE_ADAPT_"))) CampoLenteCambiado(f);
    // Muting is by column: a write to one already in progress is stored but does not start its
    // rules again, while other columns still run theirs. Without it, two columns that set each
    // other could recurse without end.
    if (enReglas_.contains(c)) return;
    enReglas_.insert(c);
    // The destructor takes the column out again even when an assignment throws; otherwise its
    // rules would stay muted for as long as the card is open.
    struct TSalir {
      QSet<QString>& s;
      QString c;
      ~TSalir() { s.remove(c); }
    } salir{enReglas_, c};
    // The rules read the dataset's current values, and an unknown column reads as empty. The list
    // is complete before the first assignment, so its entries do not see each other's effects.
    const QList<TAsignacion> lista = ReglasQueratometria(c, [this](const QString& n) {
      TField* campo = cdsDatos->FindField(n);
      return campo ? campo->Value() : QVariant();
    });
    // The record enters edit state only when there is something to assign.
    if (!lista.isEmpty() && !cdsDatos->Editing()) cdsDatos->Edit();
    // Each assignment runs its own column's rules through its change handler.
    for (const TAsignacion& a : lista) Asignar(a.campo, a.valor);
  });
}

// Tells whether a tab has content worth marking. Texts of spaces alone and a product key of 0
// count as nothing; the general page is never marked.
bool TfrmClientes_Queratometria::PaginaResaltada(TPagina p) const {
  if (!cdsDatos->Active()) return false;
  auto texto = [this](const char* c) {
    TField* f = cdsDatos->FindField(S(c));
    return f && !f->AsString().trimmed().isEmpty();
  };
  switch (p) {
    case MantenimientoVenta: {
      TField* prd = cdsDatos->FindField(S("QUE_MANT_PRD_ID"));
      return (prd && VariantAEntero(prd->Value(), 0) != 0) || texto("QUE_MANT_COMENTARIOS");
    }
    case Comentarios:
      return texto("QUE_OBSERVACIONES");
    case Adaptaciones:
    case Contactologia:
      // Their rows are listed on their own tabs.
      if (auto* ds = findChild<TClientDataSet*>(p == Adaptaciones ? S("cdsAdaptaciones") : S("cdsContactologia")))
        return ds->Active() && !ds->IsEmpty();
      return false;
    case General:
      break;
  }
  return false;
}

void TfrmClientes_Queratometria::ResaltarPaginas() {
  // The enum value serves as the tab index. The palette colour is set explicitly so that a tab
  // loses its red when its content is cleared.
  for (TPagina p : {Adaptaciones, Contactologia, MantenimientoVenta, Comentarios})
    pgcQueratometria->tabBar()->setTabTextColor(
        p, PaginaResaltada(p) ? QColor(Qt::red) : palette().color(QPalette::WindowText));
}

// --- sale -----------------------------------------------------------------------------------------

void TfrmClientes_Queratometria::btnVentaClick() {
  // Saving comes first, so the sale works from stored data and a new record has its key. If the
  // save does not go through, nothing more happens.
  if (!Guardar(true)) return;
  QSqlQuery q(QSqlDatabase::database(cdsDatos->ConnectionName(), false));
  // Used only to warn: an older record can still be sold once the user confirms, and if the
  // routine returns no row there is no question.
  if (!q.prepare(S("SELECT ID FROM CLI_UltimaQueratometria(?)"))) throw EDatabaseError(MensajeServidor(q.lastError()));
  q.addBindValue(IdCliente);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  // The latest is the routine's: greatest date, then greatest key (two records of one day too).
  if (q.next() && q.value(0).toLongLong() != Clave() &&
      !Confirmar(_(QString::fromUtf8("Esta no es la última Ficha de Lentes de Contacto.") + SaltosLinea(1) +
                   QString::fromUtf8("¿ Está seguro que desea hacer una Venta con estos datos ?"))))
    return;
  // The handler is optional and receives just the record's key; the card closes whether or not one
  // is set.
  if (AlRealizarVenta) AlRealizarVenta(Clave());
  Cerrar();
}
