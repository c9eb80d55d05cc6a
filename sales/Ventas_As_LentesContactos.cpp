#include "sales/Ventas_As_LentesContactos.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiSubWindow>
#include <QScopedValueRollback>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "dataset/Field.h"
#include "dataset/TextoNumero.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Config_Row.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/BuscarFitxa.h"
#include "frame/forms/Gestion.h"
#include "products/Productos_Rutinas.h"
#include "sales/Ventas.h"
#include "sales/Ventas_As_Gafas_Calculos.h"
#include "sales/core/Constantes.h"
#include "sales/core/Iva.h"
#include "sales/core/Lentillas.h"
#include "sales/core/Ventas_Calculos.h"

namespace {

QString S(const char* s) { return QString::fromUtf8(s); }

QVariant V(const TClientDataSet* ds, const char* campo) {
  if (!ds->Active() || (ds->IsEmpty() && !ds->Editing())) return {};
  return ds->FieldByName(S(campo))->Value();
}

bool HayFila(const TClientDataSet* ds) { return ds->Active() && (!ds->IsEmpty() || ds->State() == TDataSetState::dsInsert); }

void Poner(TClientDataSet* ds, const char* campo, const QVariant& v) {
  if (!ds->Editing()) ds->Edit();
  ds->FieldByName(S(campo))->SetValue(v);
}

// Makers whose price list is expected to hold every lens they sell.
constexpr qint64 kProveedoresConTarifa[] = {1200, 3500};

QToolButton* Boton(QWidget* padre, const QString& nombre, const QString& texto) {
  auto* b = new QToolButton(padre);
  b->setObjectName(nombre);
  b->setText(texto);
  b->setToolTip(texto);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  return b;
}

QLineEdit* Figura(QWidget* padre, const char* nombre) {
  auto* e = new QLineEdit(padre);
  e->setObjectName(S(nombre));
  e->setReadOnly(true);
  return e;
}

// A double click, or Enter while the edit is empty, opens a search.
class TFiltroBusqueda : public QObject {
 public:
  TFiltroBusqueda(QObject* padre, std::function<void()> buscar) : QObject(padre), buscar_(std::move(buscar)) {}

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonDblClick) {
      EjecutarProtegido(buscar_);
      return true;
    }
    if (e->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(e);
      auto* l = qobject_cast<QLineEdit*>(o);
      if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && l && l->text().isEmpty()) {
        EjecutarProtegido(buscar_);
        return true;
      }
    }
    return false;
  }

 private:
  std::function<void()> buscar_;
};

void AlBuscar(QWidget* w, std::function<void()> buscar) { w->installEventFilter(new TFiltroBusqueda(w, std::move(buscar))); }

// A power edit shows its value signed ("+ 1,25") while it is not being edited, and the plain
// number while it has the focus.
class TFiltroDioptrias : public QObject {
 public:
  TFiltroDioptrias(QLineEdit* e, TDataSource* ds, const char* campo) : QObject(e), edit_(e), ds_(ds), campo_(campo) {
    connect(ds, &TDataSource::FilaCambiada, this, [this] { Formatear(); });
    connect(ds, &TDataSource::ValoresCambiados, this, [this] { Formatear(); });
    connect(ds, &TDataSource::EstadoCambiado, this, [this] { Formatear(); });
  }
  void Formatear() {
    if (edit_->hasFocus() || edit_->isModified()) return;
    TField* f = Campo();
    edit_->setText(f ? VentasGafas::FormatoDioptrias(f->Value()) : QString());
    edit_->setModified(false);
  }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::FocusIn && !edit_->isModified()) {
      TField* f = Campo();
      QString t = f && !f->IsNull() ? f->AsString() : QString();
      edit_->setText(t.replace(QLatin1Char('.'), QLocale().decimalPoint()));
      edit_->setModified(false);
    } else if (e->type() == QEvent::FocusOut) {
      QTimer::singleShot(0, this, [this] { Formatear(); });
    }
    return false;
  }

 private:
  TField* Campo() const {
    TClientDataSet* d = ds_ ? ds_->DataSet() : nullptr;
    if (!d || !d->Active() || (d->IsEmpty() && d->State() != TDataSetState::dsInsert)) return nullptr;
    return d->FindField(S(campo_));
  }
  QLineEdit* edit_;
  QPointer<TDataSource> ds_;
  const char* campo_;
};

// A lookup list of the data module cloned with its own filter.
void Clonar(TClientDataSet* destino, const char* lista, const QString& filtro) {
  TClientDataSet* origen = dmData ? dmData->Lookup(S(lista)) : nullptr;
  if (!origen || !origen->Active()) return;
  destino->CloneCursor(origen, true);
  if (!filtro.isEmpty()) {
    destino->SetFilter(filtro);
    destino->SetFiltered(true);
  }
}

// A row of one of the data module's lists by key; null when the list or the row is not there.
TClientDataSet* FilaLista(const char* lista, const QVariant& id) {
  TClientDataSet* l = dmData ? dmData->Lookup(S(lista)) : nullptr;
  if (!l || !l->Active() || id.isNull() || !l->Locate(S("ID"), id)) return nullptr;
  return l;
}

QString Dioptrias(Money m) { return VentasGafas::FormatoDioptrias(QVariant(m.Round2().ToDouble())); }

bool EsferaPrimero() { return dmData && dmData->Config().CFG_FORMATO_ESF_CIL_EJE() == 1; }

}  // namespace

// --- creation -------------------------------------------------------------------------------------

TfrmVentas_As_LentesContactos::TfrmVentas_As_LentesContactos(QWidget* owner) : TfrmFicha(owner) {
  setWindowTitle(_("Asistente de Ventas de Lentes de Contacto"));
  auto nuevo = [this](const char* nombre) {
    auto* ds = new TClientDataSet(this);
    ds->setObjectName(S(nombre));
    return ds;
  };
  cdsLentillas = nuevo("cdsLentillas");
  cdsLentillasOD = nuevo("cdsLentillasOD");
  cdsLentillasOI = nuevo("cdsLentillasOI");
  qryOptometria = nuevo("qryOptometria");
  qryQueratometria = nuevo("qryQueratometria");
  qryUltimaQueratometria = nuevo("qryUltimaQueratometria");
  cdsCategorias = nuevo("cdsCategorias");
  cdsProveedores = nuevo("cdsProveedores");
  cdsMarcas = nuevo("cdsMarcas");
  cdsIntervalos = nuevo("cdsIntervalos");
  qryPedir_DesdeAsistente = nuevo("qryPedir_DesdeAsistente");
  cdsTarifa = nuevo("cdsTarifa");
  cdsLentilla_EnStock = nuevo("cdsLentilla_EnStock");
  dsLentillas = new TDataSource(cdsLentillas, this);
  dsLentillasOD = new TDataSource(cdsLentillasOD, this);
  dsLentillasOI = new TDataSource(cdsLentillasOI, this);
  btnBorrar->hide();
  CrearControles();
}

TfrmVentas_As_LentesContactos* TfrmVentas_As_LentesContactos::CreateAsistente(TfrmVentas* venta, qint64 id) {
  if (!venta) return nullptr;
  TRelojEspera reloj;
  auto* a = TfrmFicha::Create<TfrmVentas_As_LentesContactos>(venta);
  if (!a) return nullptr;
  try {
    a->Preparar(venta, id);
  } catch (...) {
    a->terminado_ = true;
    a->deleteLater();
    throw;
  }
  return a;
}

qint64 TfrmVentas_As_LentesContactos::NuevaClave(const char* procedimiento) const {
  TProcedimientoClave p;
  p.StoredProcName = S(procedimiento);
  return p.Ejecutar(cdsVenta->ConnectionName()) * MaxUbicaciones + IdUbicacion;
}

void TfrmVentas_As_LentesContactos::Preparar(TfrmVentas* venta, qint64 id) {
  Venta = venta;
  cdsVenta = venta->cdsDatos;
  qryCliente = venta->qryCliente;
  const QString cn = cdsVenta->ConnectionName();
  for (TClientDataSet* ds :
       {qryOptometria, qryQueratometria, qryUltimaQueratometria, qryPedir_DesdeAsistente, cdsTarifa, cdsLentilla_EnStock})
    ds->SetConnectionName(cn);

  cdsLentillas->CloneCursor(venta->cdsLentillas, true);
  cdsTodasLineas_ = new TClientDataSet(this);
  cdsTodasLineas_->CloneCursor(venta->cdsProductos, true);
  Fotografiar();
  for (TClientDataSet* ds : {cdsLentillasOD, cdsLentillasOI}) ds->CloneCursor(venta->cdsProductos, true);

  Clonar(cdsCategorias, "cdsProductosSubgrupos", S("PRS_OCULTO = 0 and PRS_PRG_ID = 3"));
  Clonar(cdsProveedores, "cdsProveedores", S("PRV_OCULTO = 0 AND PRV_LENT > 0"));
  Clonar(cdsMarcas, "cdsMarcas", {});
  Clonar(cdsIntervalos, "cdsIntervalos", {});
  for (TPanelLentilla* p : {&OD, &OI}) {
    if (cdsCategorias->Active()) p->cmbCategoria->SetLista(cdsCategorias, S("ID"), S("PRS_SUBGRUPO"));
    if (cdsIntervalos->Active()) p->cmbReposicion->SetLista(cdsIntervalos, S("INT_ID"), S("INT_INTERVALO"));
  }

  // The order and its lines are nested rows of the sale.
  for (TClientDataSet* ds : {cdsLentillas, cdsLentillasOD, cdsLentillasOI}) {
    ds->BeforeInsert = [this](TClientDataSet&) { Venta_EnEdicio(); };
    ds->BeforeEdit = [this](TClientDataSet&) { Venta_EnEdicio(); };
    ds->BeforeDelete = [this](TClientDataSet&) { Venta_EnEdicio(); };
  }
  cdsLentillas->AfterInsert = [this](TClientDataSet& ds) {
    ds.FieldByName(S("LEN_ID"))->SetValue(NuevaClave("VT_LENTILLAS_AutoInc"));
    ds.FieldByName(S("LEN_VTA_ID"))->SetValue(V(cdsVenta, "ID"));
    ds.FieldByName(S("LEN_PVP"))->SetValue(0);
  };
  cdsLentillas->FieldByName(S("LEN_PVP"))->OnChange = [this](TField&) { PintarTotal(); };
  cdsLentillas->FieldByName(S("LEN_PVP"))->SetDisplayFormat(S(",0.00"));
  ConectarLineas(cdsLentillasOD, true);
  ConectarLineas(cdsLentillasOI, false);

  // The order: a new one, or the one asked for.
  if (id == -1) {
    cdsLentillas->Append();
    cdsLentillas->Post();
  } else {
    cdsLentillas->Locate(S("LEN_ID"), id);
  }
  MostrarLentillas();

  if (Venta->isVisible()) {
    if (auto* sub = qobject_cast<QMdiSubWindow*>(Venta->parentWidget())) sub->showMinimized();
    else Venta->showMinimized();
  }
  if (V(cdsVenta, "VTA_CLI_ID").toLongLong() != 0) {
    txtClient->setText(V(qryCliente, "CLI_NOMBRE_COMPLETO").toString());
    if (V(cdsVenta, "VTA_OPT_ID").toLongLong() != 0 || V(cdsVenta, "VTA_QUE_ID").toLongLong() != 0) MostrarRevisiones();
    else CargarUltimasRevisiones();
  } else {
    MostrarRevisiones();
    ElegirCliente();
  }
}

void TfrmVentas_As_LentesContactos::ConectarLineas(TClientDataSet* ds, bool derecha) {
  ds->AfterInsert = [this](TClientDataSet& d) { InicializarLineaLentillas(d); };
  ds->FieldByName(S("VPR_PVP"))->OnChange = [this](TField&) { RefrescarTotal(); };
  ds->FieldByName(S("VPR_PRG_ID"))->OnChange = [](TField& f) {
    if (const auto i = Ventas::IvaLinea(IvaPorTipoCliente, {.grupo = Ventas::IvaGrupo(f.Value())}))
      Ventas::AsignarIva(*f.DataSet(), *i);
  };
  ds->FieldByName(S("VPR_PRS_ID"))->OnChange = [this, derecha](TField& f) { CambioCategoria(f, derecha); };
  ds->FieldByName(S("VPR_PRV_ID"))->OnChange = [this, derecha](TField& f) {
    TField* m = f.DataSet()->FieldByName(S("VPR_MAR_ID"));
    if (!m->IsNull()) m->SetValue(QVariant());
    MostrarNombres(derecha);
  };
  ds->FieldByName(S("VPR_MAR_ID"))->OnChange = [this, derecha](TField& f) {
    CambioMarca(f);
    MostrarNombres(derecha);
  };
  ds->FieldByName(S("VPR_LENT_ESFERA"))->OnChange = [this](TField& f) { Tarificar(f); };
  ds->BeforePost = [this](TClientDataSet& l) { CalcularLinea(l); };
  ds->AfterScroll = [this, derecha](TClientDataSet&) {
    MostrarNombres(derecha);
    MostrarEditsCategoria(derecha);
  };
}

// --- controls -------------------------------------------------------------------------------------

void TfrmVentas_As_LentesContactos::CrearControles() {
  auto* raiz = new QVBoxLayout(Cuerpo());
  raiz->setContentsMargins(2, 2, 2, 2);
  auto conectar = [this](QToolButton* b, std::function<void()> f) {
    connect(b, &QToolButton::clicked, this, [f = std::move(f)] { EjecutarProtegido(f); });
  };

  auto* barra = new QHBoxLayout();
  btnAnadirLentillas = Boton(Cuerpo(), S("btnAnadirLentillas"), _("Añadir Ficha (F2)"));
  btnGuardarLentillas = Boton(Cuerpo(), S("btnGuardarLentillas"), _("Guardar Cambios (F3)"));
  btnPrimero = Boton(Cuerpo(), S("btnPrimero"), _("Primero"));
  btnAnteriorLentillas = Boton(Cuerpo(), S("btnAnteriorLentillas"), _("Anterior"));
  btnSiguienteLentillas = Boton(Cuerpo(), S("btnSiguienteLentillas"), _("Siguiente"));
  btnUltimo = Boton(Cuerpo(), S("btnUltimo"), _("Último"));
  conectar(btnAnadirLentillas, [this] { NuevasLentillas(); });
  conectar(btnGuardarLentillas, [this] { Guardar(false); });
  conectar(btnPrimero, [this] { MoverLentillas(0); });
  conectar(btnAnteriorLentillas, [this] { MoverLentillas(1); });
  conectar(btnSiguienteLentillas, [this] { MoverLentillas(2); });
  conectar(btnUltimo, [this] { MoverLentillas(3); });
  for (QToolButton* b : {btnAnadirLentillas, btnGuardarLentillas, btnPrimero, btnAnteriorLentillas, btnSiguienteLentillas,
                         btnUltimo})
    barra->addWidget(b);
  barra->addStretch();
  raiz->addLayout(barra);

  auto* cab = new QHBoxLayout();
  cab->addWidget(new QLabel(_("Cliente"), Cuerpo()));
  txtClient = new QLineEdit(Cuerpo());
  txtClient->setObjectName(S("txtClient"));
  txtClient->setReadOnly(true);
  txtClient->installEventFilter(new TFiltroBusqueda(txtClient, [this] { ElegirCliente(); }));
  cab->addWidget(txtClient, 1);
  cab->addWidget(new QLabel(_("TOTAL"), Cuerpo()));
  txtImporteTotal = CrearControl<TWzEditAvancat>(Cuerpo(), "txtImporteTotal", dsLentillas, S("LEN_PVP"));
  txtImporteTotal->setReadOnly(true);
  txtImporteTotal->Enlace()->SoloLectura = [e = txtImporteTotal](bool) { e->setReadOnly(true); };
  cab->addWidget(txtImporteTotal);
  raiz->addLayout(cab);

  auto* examenes = new QHBoxLayout();
  grpOptometria = new QGroupBox(_("Última Optometría - "), Cuerpo());
  grpOptometria->setObjectName(S("grpOptometria"));
  auto* go = new QVBoxLayout(grpOptometria);
  lblOD_Optometria = new QLabel(grpOptometria);
  lblOD_Optometria->setObjectName(S("lblOD_Optometria"));
  lblOI_Optometria = new QLabel(grpOptometria);
  lblOI_Optometria->setObjectName(S("lblOI_Optometria"));
  go->addWidget(lblOD_Optometria);
  go->addWidget(lblOI_Optometria);
  examenes->addWidget(grpOptometria, 1);

  grpQueratometria = new QGroupBox(_("Última Queratometría - "), Cuerpo());
  grpQueratometria->setObjectName(S("grpQueratometria"));
  auto* gq = new QGridLayout(grpQueratometria);
  gq->addWidget(new QLabel(_("Radio H."), grpQueratometria), 0, 1);
  gq->addWidget(new QLabel(_("Radio V."), grpQueratometria), 0, 2);
  gq->addWidget(new QLabel(_("K Medio"), grpQueratometria), 0, 3);
  gq->addWidget(new QLabel(_("Ast. Córnea"), grpQueratometria), 0, 4);
  gq->addWidget(new QLabel(S("OD"), grpQueratometria), 1, 0);
  gq->addWidget(new QLabel(S("OI"), grpQueratometria), 2, 0);
  int c = 1;
  for (QLineEdit** e : {&txtOD_RadioH, &txtOD_RadioV, &txtOD_KMedio, &txtOD_AstCornea}) {
    static const char* const nombres[] = {"txtOD_RadioH", "txtOD_RadioV", "txtOD_KMedio", "txtOD_AstCornea"};
    *e = Figura(grpQueratometria, nombres[c - 1]);
    gq->addWidget(*e, 1, c++);
  }
  c = 1;
  for (QLineEdit** e : {&txtOI_RadioH, &txtOI_RadioV, &txtOI_KMedio, &txtOI_AstCornea}) {
    static const char* const nombres[] = {"txtOI_RadioH", "txtOI_RadioV", "txtOI_KMedio", "txtOI_AstCornea"};
    *e = Figura(grpQueratometria, nombres[c - 1]);
    gq->addWidget(*e, 2, c++);
  }
  examenes->addWidget(grpQueratometria, 1);
  raiz->addLayout(examenes);

  auto* lentes = new QHBoxLayout();
  lentes->addWidget(CrearPanel(Cuerpo(), true, OD));
  lentes->addWidget(CrearPanel(Cuerpo(), false, OI));
  raiz->addLayout(lentes, 1);
}

QWidget* TfrmVentas_As_LentesContactos::CrearPanel(QWidget* padre, bool derecha, TPanelLentilla& p) {
  TDataSource* ds = derecha ? dsLentillasOD : dsLentillasOI;
  const QString o = derecha ? S("OD") : S("OI");
  auto n = [&](const char* patron) { return QString::fromLatin1(patron).arg(o); };
  p.grp = new QGroupBox(derecha ? _("Lentilla Derecha") : _("Lentilla Izquierda"), padre);
  p.grp->setObjectName(n("grpLentilla%1"));
  auto* g = new QGridLayout(p.grp);
  auto conectar = [this](QToolButton* b, std::function<void()> f) {
    connect(b, &QToolButton::clicked, this, [f = std::move(f)] { EjecutarProtegido(f); });
  };
  auto control = [&](const char* patron, const char* campo) {
    return CrearControl<TWzEditAvancat>(p.grp, n(patron).toLatin1().constData(), ds, S(campo));
  };
  p.btnAnadir = Boton(p.grp, n("btnLentilla%1_Anadir"), _("Añadir Producto Existente"));
  p.btnCodigoBarras = Boton(p.grp, n("btnLentilla%1_CodigoBarras"), _("Añadir por Código de Barras"));
  p.btnExcluir = Boton(p.grp, n("btnLentilla%1_Excluir"),
                       derecha ? _("Excluir Lentilla Derecha") : _("Excluir Lentilla Izquierda"));
  p.btnCopiar = Boton(p.grp, derecha ? S("btnCopiar_OD_OI") : S("btnCopiar_OI_OD"), _("Copiar datos de la Lentilla"));
  p.btnCopiarProducto = Boton(p.grp, derecha ? S("btnCopiar_OD_OI_Producto") : S("btnCopiar_OI_OD_Producto"),
                              _("Buscar la misma Lentilla en Stock"));
  conectar(p.btnAnadir, [this, derecha] { AnadirLentillaExistente(derecha); });
  p.btnAnadir->setEnabled(bool(Servicios().Productos.ElegirProductoFiltrado));
  conectar(p.btnCodigoBarras, [this, derecha] { AnadirLentillaCodigoBarras(derecha); });
  conectar(p.btnExcluir, [this, derecha] { ExcluirLentilla(derecha); });
  conectar(p.btnCopiar, [this, derecha] { CopiarLentilla(derecha); });
  conectar(p.btnCopiarProducto, [this, derecha] { BuscarMismaLentillaEnStock(derecha); });
  auto* botones = new QHBoxLayout();
  for (QToolButton* b : {p.btnAnadir, p.btnCodigoBarras, p.btnExcluir, p.btnCopiar, p.btnCopiarProducto})
    botones->addWidget(b);
  g->addLayout(botones, 0, 0, 1, 4);
  int fila = 1;
  auto campo = [&](const QString& etiqueta, QWidget* w, QWidget* w2 = nullptr) {
    g->addWidget(new QLabel(etiqueta, p.grp), fila, 0);
    if (w2) {
      g->addWidget(w, fila, 1);
      g->addWidget(w2, fila++, 2, 1, 2);
    } else {
      g->addWidget(w, fila++, 1, 1, 3);
    }
  };
  p.txtModelo = control("txtLentilla%1_Modelo", "VPR_MODELO");
  campo(_("Modelo"), p.txtModelo);
  p.txtIdProveedor = control("txtLentilla%1_IdProveedor", "VPR_PRV_ID");
  p.txtIdProveedor->setReadOnly(true);
  AlBuscar(p.txtIdProveedor, [this, derecha] { BuscarProveedor(derecha); });
  p.txtProveedor = Figura(p.grp, "");
  p.txtProveedor->setObjectName(n("txtLentilla%1_Proveedor"));
  campo(_("Proveedor"), p.txtIdProveedor, p.txtProveedor);
  p.txtMarca = control("txtLentilla%1_Marca", "VPR_MAR_ID");
  p.txtMarca->setReadOnly(true);
  AlBuscar(p.txtMarca, [this, derecha] { BuscarMarca(derecha); });
  p.txtNombreMarca = Figura(p.grp, "");
  p.txtNombreMarca->setObjectName(n("txtLentilla%1_NombreMarca"));
  campo(_("Marca"), p.txtMarca, p.txtNombreMarca);

  p.txtEje = control("txtLentilla%1_Eje", "VPR_LENT_EJE");
  p.lblEje = new QLabel(S("º"), p.grp);
  p.lblEje->setObjectName(n("lblLentilla%1_Eje"));
  p.txtCilindro = control("txtLentilla%1_Cilindro", "VPR_LENT_CILINDRO");
  p.txtEsfera = control("txtLentilla%1_Esfera", "VPR_LENT_ESFERA");
  p.txtAdicion = control("txtLentilla%1_Adicion", "VPR_LENT_ADICION");
  for (TWzEditAvancat* e : {p.txtEje, p.txtCilindro, p.txtEsfera, p.txtAdicion}) e->SetIgnorarSimbolMes(true);
  for (auto [e, c] : {std::pair{p.txtCilindro, "VPR_LENT_CILINDRO"}, std::pair{p.txtEsfera, "VPR_LENT_ESFERA"},
                      std::pair{p.txtAdicion, "VPR_LENT_ADICION"}})
    e->installEventFilter(new TFiltroDioptrias(e, ds, c));
  // Axis, cylinder, sphere, or sphere first when the setting says so.
  auto* potencias = new QHBoxLayout();
  if (EsferaPrimero()) {
    potencias->addWidget(p.txtEsfera);
    potencias->addWidget(p.txtCilindro);
    potencias->addWidget(p.txtEje);
    potencias->addWidget(p.lblEje);
  } else {
    potencias->addWidget(p.txtEje);
    potencias->addWidget(p.lblEje);
    potencias->addWidget(p.txtCilindro);
    potencias->addWidget(p.txtEsfera);
  }
  potencias->addWidget(p.txtAdicion);
  g->addWidget(new QLabel(_("Potencia"), p.grp), fila, 0);
  g->addLayout(potencias, fila++, 1, 1, 3);

  p.cmbCategoria = CrearControl<TWzLookupComboAvancat>(p.grp, n("cmbLentilla%1_Categoria").toLatin1().constData(), ds, S("VPR_PRS_ID"));
  campo(_("Categoría"), p.cmbCategoria);
  p.txtHidratacion = control("txtLentilla%1_Hidratacion", "VPR_LENT_HIDRATACION");
  campo(_("Hidratación"), p.txtHidratacion);
  p.txtCurvaBase = control("txtLentilla%1_CurvaBase", "VPR_LENT_CURVA_BASE");
  campo(_("Radio Base"), p.txtCurvaBase);
  p.txtEspesor = control("txtLentilla%1_Espesor", "VPR_LENT_ESPESOR_CENTRAL");
  campo(_("Espesor Central"), p.txtEspesor);
  p.txtUnidades = control("txtLentilla%1_Unidades", "VPR_LENT_UNIDADES");
  campo(_("Uds."), p.txtUnidades);
  p.txtReposicionCantidad = control("txtLentilla%1_ReposicionCantidad", "VPR_LENT_REPOSICION_CANTIDAD");
  p.cmbReposicion =
      CrearControl<TWzLookupComboAvancat>(p.grp, n("cmbLentilla%1_Reposicion").toLatin1().constData(), ds, S("VPR_LENT_REPOSICION_INTERVALO"));
  campo(_("Reposición"), p.txtReposicionCantidad, p.cmbReposicion);
  p.txtDiametro = control("txtLentilla%1_Diametro", "VPR_LENT_DIAMETRO");
  campo(_("Diámetro"), p.txtDiametro);
  p.txtZonaOptica = control("txtLentilla%1_ZonaOptica", "VPR_LENT_ZONA_OPTICA");
  campo(_("Zona Opt."), p.txtZonaOptica);
  p.txtColor = control("txtLentilla%1_Color", "VPR_LENT_COLOR");
  campo(_("Color"), p.txtColor);
  p.txtDescripcion = control("txtLentilla%1_Descripcion", "VPR_DESCRIPCION");
  campo(_("Descripción"), p.txtDescripcion);
  p.txtPVP = control("txtLentilla%1_PVP", "VPR_PVP");
  campo(derecha ? _("Precio Lente Derecha") : _("Precio Lente Izquierda"), p.txtPVP);
  return p.grp;
}

// --- examinations ---------------------------------------------------------------------------------

QVariant TfrmVentas_As_LentesContactos::Opt(const QString& columna) const {
  if (!qryOptometria->Active() || qryOptometria->IsEmpty()) return {};
  TField* f = qryOptometria->FindField(columna);
  return f ? f->Value() : QVariant();
}

QVariant TfrmVentas_As_LentesContactos::Que(const QString& columna) const {
  if (!qryQueratometria->Active() || qryQueratometria->IsEmpty()) return {};
  TField* f = qryQueratometria->FindField(columna);
  return f ? f->Value() : QVariant();
}

void TfrmVentas_As_LentesContactos::ElegirCliente() {
  if (!Servicios().Clientes.ElegirCliente) return;
  Servicios().Clientes.ElegirCliente(this, [a = QPointer<TfrmVentas_As_LentesContactos>(this)](qint64 id, const QString&) {
    if (!a) return;
    EjecutarProtegido([&] {
      Poner(a->cdsVenta, "VTA_CLI_ID", id);
      if (a->qryCliente->FindParam(S("CLI_ID"))) {
        a->qryCliente->Close();
        a->qryCliente->ParamByName(S("CLI_ID")).SetValue(id);
        a->qryCliente->Open();
      }
      a->txtClient->setText(V(a->qryCliente, "CLI_NOMBRE_COMPLETO").toString());
      a->CargarUltimasRevisiones();
    });
  });
}

void TfrmVentas_As_LentesContactos::CargarUltimasRevisiones() {
  const qint64 cliente = V(cdsVenta, "VTA_CLI_ID").toLongLong();
  QSqlQuery q(QSqlDatabase::database(cdsVenta->ConnectionName(), false));
  q.prepare(S("SELECT ID FROM CLI_UltimaOptometria(?)"));
  q.addBindValue(cliente);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  const qint64 optometria = q.next() ? q.value(0).toLongLong() : 0;
  q.finish();
  if (optometria != V(cdsVenta, "VTA_OPT_ID").toLongLong()) Poner(cdsVenta, "VTA_OPT_ID", optometria);

  // The latest keratometry, with the catalogue product of each eye's fitted lens: the visible
  // product of that supplier, brand, category and powers with most stock in this shop.
  auto producto = [](const char* o) {
    const QString p = S("Q.QUE_PRD_") + S(o) + S("_");
    return S("(SELECT FIRST 1 P.ID FROM PR_PRODUCTOS P LEFT JOIN \"PRD_Stock\"(P.ID, CAST(:EMP_ID AS BIGINT), NULL) S "
             "ON 1 = 1 WHERE ") +
           p + S("MAR_ID IS NOT NULL AND P.PRD_OCULTO = 0 AND P.PRD_PRV_ID = ") + p + S("PRV_ID AND P.PRD_MAR_ID = ") + p +
           S("MAR_ID AND P.PRD_PRS_ID IS NOT DISTINCT FROM ") + p + S("PRS_ID AND P.PRD_LENT_EJE IS NOT DISTINCT FROM ") + p +
           S("EJE AND P.PRD_LENT_CILINDRO IS NOT DISTINCT FROM ") + p +
           S("CILINDRO AND P.PRD_LENT_ESFERA IS NOT DISTINCT FROM ") + p +
           S("ESFERA AND P.PRD_LENT_ADICION IS NOT DISTINCT FROM ") + p +
           S("ADICION ORDER BY S.STOCK DESC NULLS LAST, P.ID) AS LENT_") + S(o) + S("_PRD_ID");
  };
  qryUltimaQueratometria->Close();
  qryUltimaQueratometria->SetCommandText(S("SELECT Q.*, ") + producto("OD") + S(", ") + producto("OI") +
                                         S(" FROM CL_QUERATOMETRIAS Q WHERE Q.ID = (SELECT U.ID FROM "
                                           "CLI_UltimaQueratometria(CAST(:CLI_ID AS BIGINT)) U)"));
  qryUltimaQueratometria->ParamByName(S("EMP_ID")).SetValue(IdOptica);
  qryUltimaQueratometria->ParamByName(S("CLI_ID")).SetValue(cliente);
  qryUltimaQueratometria->Open();
  const qint64 queratometria = V(qryUltimaQueratometria, "ID").toLongLong();
  if (queratometria != V(cdsVenta, "VTA_QUE_ID").toLongLong()) Poner(cdsVenta, "VTA_QUE_ID", queratometria);
  MostrarRevisiones();

  for (bool derecha : {true, false})
    if (V(qryUltimaQueratometria, derecha ? "QUE_PRD_OD_MAR_ID" : "QUE_PRD_OI_MAR_ID").toLongLong() != 0 &&
        !HayFila(Lentillas(derecha)))
      RecibirLentillaAdaptada(derecha);

  const QVariant prescriptor = V(qryUltimaQueratometria, "QUE_OFT_ID");
  if (V(cdsVenta, "VTA_OFT_ID").toLongLong() == 0 && !prescriptor.isNull()) Poner(cdsVenta, "VTA_OFT_ID", prescriptor);
}

void TfrmVentas_As_LentesContactos::RecibirLentillaAdaptada(bool derecha) {
  TClientDataSet* l = Lentillas(derecha);
  l->Append();
  const QString o = derecha ? S("OD") : S("OI");
  auto k = [&](const char* columna) {
    return qryUltimaQueratometria->FieldByName(S("QUE_PRD_") + o + S("_") + S(columna))->Value();
  };
  auto poner = [&](const char* c, const QVariant& v) { l->FieldByName(S(c))->SetValue(v); };
  {
    // The brand's reactions run (model, category, brand prices); the price list is read once,
    // with the fitted powers, when the sphere is written.
    const QScopedValueRollback<bool> flag(Tarificando, true);
    poner("VPR_PRD_ID", qryUltimaQueratometria->FieldByName(S("LENT_") + o + S("_PRD_ID"))->Value());
    poner("VPR_PRV_ID", k("PRV_ID"));
    poner("VPR_PRS_ID", k("PRS_ID"));
    poner("VPR_MAR_ID", k("MAR_ID"));
    poner("VPR_LENT_HIDRATACION", k("HIDRATACION"));
    poner("VPR_LENT_CURVA_BASE", k("CURVA_BASE"));
    poner("VPR_LENT_DIAMETRO", k("DIAMETRO"));
    poner("VPR_LENT_ZONA_OPTICA", k("ZONA_OPTICA"));
    poner("VPR_LENT_ESPESOR_CENTRAL", k("ESPESOR_CENTRAL"));
    poner("VPR_LENT_EJE", k("EJE"));
    poner("VPR_LENT_CILINDRO", k("CILINDRO"));
    // Written while the flag holds, so that an equal sphere is looked up all the same below.
    poner("VPR_LENT_ESFERA", QVariant());
  }
  poner("VPR_LENT_ESFERA", k("ESFERA"));
  // The fitted lens's replacement is kept over the list's.
  poner("VPR_LENT_ADICION", k("ADICION"));
  poner("VPR_LENT_REPOSICION_CANTIDAD", k("REPOSICION_CANTIDAD"));
  poner("VPR_LENT_REPOSICION_INTERVALO", k("REPOSICION_TIPO"));
  l->Post();
}

void TfrmVentas_As_LentesContactos::MostrarRevisiones() {
  qryOptometria->Close();
  qryOptometria->SetCommandText(
      S("SELECT OPT_FECHA, OPT_OD_EJE, OPT_OD_CILINDRO, OPT_OD_LEJOS, OPT_OD_MEDIA, OPT_OD_CERCA, OPT_OD_ADICION, "
        "OPT_OI_EJE, OPT_OI_CILINDRO, OPT_OI_LEJOS, OPT_OI_MEDIA, OPT_OI_CERCA, OPT_OI_ADICION, OPT_OD_NP_LEJOS, "
        "OPT_OD_NP_CERCA, OPT_OI_NP_LEJOS, OPT_OI_NP_CERCA, OPT_IP_LEJOS, OPT_IP_CERCA, OPT_OFT_ID "
        "FROM CL_OPTOMETRIAS WHERE ID = :ID"));
  qryOptometria->ParamByName(S("ID")).SetValue(V(cdsVenta, "VTA_OPT_ID").toLongLong());
  qryOptometria->Open();
  const QDate fOpt = Opt(S("OPT_FECHA")).toDate();
  grpOptometria->setTitle(_("Ultima Optometría - ") + (fOpt.isValid() ? fOpt.toString(S("dd/MMM/yyyy")) : QString()));
  const bool esferaPrimero = EsferaPrimero();
  auto ojo = [&](const char* o) {
    const QString p = S("OPT_") + S(o) + S("_");
    const QString eje = Opt(p + S("EJE")).isNull() ? QString() : Opt(p + S("EJE")).toString() + S("º");
    const QString ejeT = _("EJE") + S(" ") + eje;
    const QString cil = _("CILINDRO") + S(" ") + VentasGafas::FormatoDioptrias(Opt(p + S("CILINDRO")));
    const QString esf = _("ESFERA") + S(" ") + VentasGafas::FormatoDioptrias(Opt(p + S("LEJOS")));
    return (esferaPrimero ? esf + S("  ") + cil + S("  ") + ejeT : ejeT + S("  ") + cil + S("  ") + esf) + S("  ") +
           _("MEDIA") + S(" ") + VentasGafas::FormatoDioptrias(Opt(p + S("MEDIA"))) + S("  ") + _("CERCA") + S(" ") +
           VentasGafas::FormatoDioptrias(Opt(p + S("CERCA")));
  };
  lblOD_Optometria->setText(_("Ojo Derecho") + S(": ") + ojo("OD"));
  lblOI_Optometria->setText(_("Ojo Izquierdo") + S(": ") + ojo("OI"));

  qryQueratometria->Close();
  qryQueratometria->SetCommandText(S("SELECT * FROM CL_QUERATOMETRIAS WHERE ID = :ID"));
  qryQueratometria->ParamByName(S("ID")).SetValue(V(cdsVenta, "VTA_QUE_ID").toLongLong());
  qryQueratometria->Open();
  const QDate fQue = Que(S("QUE_FECHA")).toDate();
  grpQueratometria->setTitle(_("Ultima Queratometría - ") + (fQue.isValid() ? fQue.toString(S("dd/MMM/yyyy")) : QString()));
  auto figuras = [&](const char* o, QLineEdit* radioH, QLineEdit* radioV, QLineEdit* kMedio, QLineEdit* ast) {
    const QString p = S("QUE_") + S(o) + S("_");
    auto radio = [&](const char* c) {
      const QVariant r = Que(p + S(c));
      return r.isNull() ? QString() : TextoNumero(VariantAMoneda(r).ToDouble());
    };
    radioH->setText(radio("RADIO_H"));
    radioV->setText(radio("RADIO_V"));
    kMedio->setText(Dioptrias(VentasLentillas::KMedio(Que(p + S("RADIO_H")), Que(p + S("RADIO_V")))));
    ast->setText(Dioptrias(VentasLentillas::AstigmatismoCornea(Que(p + S("POT_H")), Que(p + S("EJE_H")),
                                                               Que(p + S("POT_V")), Que(p + S("EJE_V")))));
  };
  figuras("OD", txtOD_RadioH, txtOD_RadioV, txtOD_KMedio, txtOD_AstCornea);
  figuras("OI", txtOI_RadioH, txtOI_RadioV, txtOI_KMedio, txtOI_AstCornea);
}

// --- orders ---------------------------------------------------------------------------------------

void TfrmVentas_As_LentesContactos::MostrarLentillas() {
  IdLentillas = V(cdsLentillas, "LEN_ID").toLongLong();
  const QString id = QString::number(IdLentillas);
  cdsLentillasOD->SetFilter(S("VPR_PRG_ID = 3 and VPR_DERECHO = 1 and VPR_LEN_ID = ") + id);
  cdsLentillasOI->SetFilter(S("VPR_PRG_ID = 3 and VPR_IZQUIERDO = 1 and VPR_LEN_ID = ") + id);
  for (TClientDataSet* ds : {cdsLentillasOD, cdsLentillasOI}) {
    ds->SetFiltered(true);
    ds->First();
  }
  for (bool derecha : {true, false}) {
    MostrarNombres(derecha);
    MostrarEditsCategoria(derecha);
  }
  PintarTotal();
}

void TfrmVentas_As_LentesContactos::Venta_EnEdicio() {
  if (cdsVenta->State() == TDataSetState::dsInsert) cdsVenta->Post();
  if (!cdsVenta->Editing()) cdsVenta->Edit();
}

void TfrmVentas_As_LentesContactos::InicializarLineaLentillas(TClientDataSet& ds) {
  const QScopedValueRollback<bool> sinPrecio(Tarificando, true);
  auto set = [&](const char* c, const QVariant& v) { ds.FieldByName(S(c))->SetValue(v); };
  set("ID_LINEA", NuevaClave("VT_PRODUCTOS_AutoInc"));
  // The sale's shop, not the session's: the line belongs to the document.
  set("ID_EMPRESA", V(cdsVenta, "ID_EMPRESA"));
  set("VPR_VTA_ID", V(cdsVenta, "ID"));
  set("VPR_LEN_ID", IdLentillas);
  set("VPR_UNIDADES", 1);
  set("VPR_DTO", 0);
  set("VPR_PVP", 0);
  set("VPR_VENTA", 1);
  set("VPR_DEVUELTO", 0);
  Ventas::AsignarIva(ds, Ventas::IvaLinea(IvaPorTipoCliente,
                                          {.tipoFacturacion = Ventas::IvaTipoFacturacion(V(cdsVenta, "VTA_FAC_FTP_ID"))})
                             .value_or(Ventas::TIva{}));
  set("VPR_PEDIR", dmData ? dmData->Config().CFG_PEDIR_PRODUCTOS_NO_STOCK() : 0);
  set("VPR_LENT_DESHECHABLE", 0);
  set("VPR_DERECHO", 0);
  set("VPR_IZQUIERDO", 0);
  set("VPR_PRG_ID", Ventas::kGrupoLentillas);
  const bool derecha = Derecha(&ds);
  set(derecha ? "VPR_DERECHO" : "VPR_IZQUIERDO", 1);
  const VentasLentillas::TColumnasPotencia c =
      VentasLentillas::ColumnasPotencia(V(cdsVenta, "VTA_QUE_ID").toLongLong() > 0, derecha);
  auto valor = [&](const QString& columna) { return c.queratometria ? Que(columna) : Opt(columna); };
  set("VPR_LENT_EJE", valor(c.eje));
  set("VPR_LENT_CILINDRO", valor(c.cilindro));
  set("VPR_LENT_ESFERA", valor(c.esfera));
  set("VPR_LENT_ADICION", valor(c.adicion));
}

void TfrmVentas_As_LentesContactos::RefrescarTotal() {
  if (!HayFila(cdsLentillas)) return;
  const Money total = VentasLentillas::PrecioPedido(V(cdsLentillasOD, "VPR_PVP"), V(cdsLentillasOI, "VPR_PVP"));
  if (cdsLentillas->FieldByName(S("LEN_PVP"))->IsNull() || VariantAMoneda(V(cdsLentillas, "LEN_PVP")) != total)
    Poner(cdsLentillas, "LEN_PVP", QVariant::fromValue(total));
  PintarTotal();
}

void TfrmVentas_As_LentesContactos::PintarTotal() {
  QPalette p = txtImporteTotal->palette();
  p.setColor(QPalette::Base, QColor(Qt::yellow));
  txtImporteTotal->setPalette(p);
}

void TfrmVentas_As_LentesContactos::GuardarLentillas() {
  for (TClientDataSet* ds : {cdsLentillasOD, cdsLentillasOI})
    if (ds->Editing()) ds->Post();
  if (!HayFila(cdsLentillas)) return;
  if (cdsLentillasOD->IsEmpty() && cdsLentillasOI->IsEmpty()) {
    if (cdsLentillas->State() == TDataSetState::dsInsert) {
      cdsLentillas->Cancel();
    } else {
      if (cdsLentillas->Editing()) cdsLentillas->Cancel();
      cdsLentillas->Delete();
    }
  } else if (cdsLentillas->Editing()) {
    cdsLentillas->Post();
  }
}

void TfrmVentas_As_LentesContactos::NuevasLentillas() {
  if (!Confirmar(_("¿ Desea añadir otras Lentillas a la Venta ?"))) return;
  GuardarLentillas();
  cdsLentillas->Append();
  cdsLentillas->Post();
  MostrarLentillas();
}

void TfrmVentas_As_LentesContactos::MoverLentillas(int como) {
  GuardarLentillas();
  if (cdsLentillas->IsEmpty()) return;
  switch (como) {
    case 0: cdsLentillas->First(); break;
    case 1: cdsLentillas->Prior(); break;
    case 2: cdsLentillas->Next(); break;
    default: cdsLentillas->Last(); break;
  }
  if (V(cdsLentillas, "LEN_ID").toLongLong() != IdLentillas) MostrarLentillas();
}

// --- finishing ------------------------------------------------------------------------------------

std::vector<qint64> TfrmVentas_As_LentesContactos::ProveedoresPedido() const {
  std::vector<qint64> r;
  if (!cdsLentillas->Active() || !cdsTodasLineas_->Active()) return r;
  const int clave = cdsLentillas->FieldByName(S("LEN_ID"))->Index();
  TClientDataSet* l = cdsTodasLineas_;
  const int len = l->FieldByName(S("VPR_LEN_ID"))->Index(), grupo = l->FieldByName(S("VPR_PRG_ID"))->Index(),
            prv = l->FieldByName(S("VPR_PRV_ID"))->Index(), der = l->FieldByName(S("VPR_DERECHO"))->Index(),
            izq = l->FieldByName(S("VPR_IZQUIERDO"))->Index();
  for (int o = cdsLentillas->RecordCount() - 1; o >= 0; --o) {
    const qint64 id = cdsLentillas->ValueAt(o, clave).toLongLong();
    for (int lado : {der, izq})
      for (int i = 0; i < l->RecordCount(); ++i)
        if (l->ValueAt(i, len).toLongLong() == id && l->ValueAt(i, grupo).toInt() == Ventas::kGrupoLentillas &&
            l->ValueAt(i, lado).toInt() == 1 && l->ValueAt(i, prv).toLongLong() != 0) {
          r.push_back(l->ValueAt(i, prv).toLongLong());
          break;
        }
  }
  return r;
}

void TfrmVentas_As_LentesContactos::PedirDesdeAsistente(qint64 proveedor) {
  if (proveedor == 0 || !ProveedoresPreguntados.insert(proveedor).second) return;
  // Without the purchase order there is nothing to offer.
  if (!Venta || !Servicios().Compras.PedirProductosVenta) return;
  qryPedir_DesdeAsistente->Close();
  qryPedir_DesdeAsistente->SetCommandText(
      S("SELECT PRV_NOMBRE_COMERCIAL, PRV_PEDIR_DESDE_ASISTENTE FROM PR_PROVEEDORES WHERE ID = :ID"));
  qryPedir_DesdeAsistente->ParamByName(S("ID")).SetValue(proveedor);
  qryPedir_DesdeAsistente->Open();
  const bool pedir = V(qryPedir_DesdeAsistente, "PRV_PEDIR_DESDE_ASISTENTE").toInt() == 1;
  const QString nombre = V(qryPedir_DesdeAsistente, "PRV_NOMBRE_COMERCIAL").toString();
  qryPedir_DesdeAsistente->Close();
  if (!pedir) return;
  if (!Confirmar(_("¿ Desea enviar un pedido electrónico automáticamente a ") + nombre + S(" ?"))) return;
  // The order reads the sale's lines from the database: the sale is written first, and a save
  // it refuses orders nothing.
  if (cdsVenta->Editing() || Venta->HayCambios()) {
    if (V(cdsVenta, "VTA_VENTA").toInt() != 1) Poner(cdsVenta, "VTA_VENTA", 1);
    if (V(cdsVenta, "VTA_PRESUPUESTO").toInt() != 0) Poner(cdsVenta, "VTA_PRESUPUESTO", 0);
    if (!Venta->Guardar(false) || !Venta || Venta->HayCambios()) return;
  }
  // The filled order stays open, unsaved, for the optician to check and send; it belongs to no
  // window that closes before it.
  Servicios().Compras.PedirProductosVenta(nullptr, V(cdsVenta, "ID").toLongLong(), proveedor, Ventas::kGrupoLentillas, {});
}

void TfrmVentas_As_LentesContactos::Terminar(bool volverAVenta, bool ofrecerPedidos) {
  if (Venta && volverAVenta) {
    if (HayFila(cdsLentillas))
      Venta->AsignarConcepto(VentasLentillas::Concepto(HayFila(cdsLentillasOD), V(cdsLentillasOD, "VPR_MODELO").toString(),
                                                       HayFila(cdsLentillasOI), V(cdsLentillasOI, "VPR_MODELO").toString()));
    else Venta->AsignarConceptoLineas();
    Venta->AjustarDescuentoGafas();
    Venta->RecalcularTotales();
  }
  if (ofrecerPedidos)
    for (qint64 p : ProveedoresPedido()) PedirDesdeAsistente(p);
  if (Venta) {
    QWidget* w = qobject_cast<QMdiSubWindow*>(Venta->parentWidget()) ? Venta->parentWidget() : Venta.data();
    w->showNormal();
    w->raise();
  }
  terminado_ = true;
  CerrarConfirmando(false, false);
}

bool TfrmVentas_As_LentesContactos::Guardar(bool preguntar) {
  if (terminado_) return true;
  const bool editando = cdsLentillasOD->Editing() || cdsLentillasOI->Editing() || cdsLentillas->Editing();
  if (!editando) {
    GuardarLentillas();
    Terminar(false, true);
    return true;
  }
  if (preguntar) {
    const Respuesta r = ConfirmarCancelar(_("¿ Desea guardar los cambios ?"));
    if (r == Respuesta::Cancelar) return false;
    if (r == Respuesta::No) {
      // Only what the assistant changed is dropped; the sale keeps its own pending changes.
      for (TClientDataSet* ds : {cdsLentillasOD, cdsLentillasOI, cdsLentillas})
        if (ds->Editing()) ds->Cancel();
      Restaurar();
      if (Venta) Venta->RecalcularTotales();
      Terminar(false, false);
      return true;
    }
  }
  GuardarLentillas();
  if (cdsLentillas->Active() && !cdsLentillas->IsEmpty() && V(cdsLentillas, "LEN_ID").toLongLong() != IdLentillas)
    cdsLentillas->Locate(S("LEN_ID"), IdLentillas);
  Terminar(true, true);
  return true;
}

bool TfrmVentas_As_LentesContactos::Cerrar() { return Guardar(true); }

namespace {
const char* const kCabecera[] = {"VTA_CLI_ID", "VTA_OPT_ID", "VTA_QUE_ID", "VTA_OFT_ID"};
}

void TfrmVentas_As_LentesContactos::Fotografiar() {
  fotos_ = {{cdsTodasLineas_, S("ID_LINEA"), {}}, {cdsLentillas, S("LEN_ID"), {}}};
  for (TFoto& f : fotos_) {
    const int clave = f.cursor->FieldByName(f.clave)->Index();
    for (int r = 0; r < f.cursor->RecordCount(); ++r) {
      std::vector<QVariant> v;
      for (int c = 0; c < f.cursor->FieldCount(); ++c) v.push_back(f.cursor->ValueAt(r, c));
      f.filas[f.cursor->ValueAt(r, clave).toLongLong()] = v;
    }
  }
  cabeceraAlAbrir_.clear();
  for (const char* c : kCabecera) cabeceraAlAbrir_.push_back(V(cdsVenta, c));
}

void TfrmVentas_As_LentesContactos::Restaurar() {
  auto escribir = [](TClientDataSet* ds, const std::vector<QVariant>& valores, bool soloCambios) {
    for (int c = 0; c < ds->FieldCount(); ++c) {
      TField* campo = ds->Fields(c);
      if (soloCambios && campo->Value() == valores[size_t(c)]) continue;
      const auto reaccion = campo->OnChange;
      campo->OnChange = nullptr;
      try {
        campo->SetValue(valores[size_t(c)]);
      } catch (const std::exception&) {
        // calculated columns follow the others
      }
      campo->OnChange = reaccion;
    }
  };
  // Rows the assistant added go; rows it changed get their values back.
  for (TFoto& f : fotos_) {
    TClientDataSet* ds = f.cursor;
    const int clave = ds->FieldByName(f.clave)->Index();
    for (int r = ds->RecordCount() - 1; r >= 0; --r) {
      const qint64 k = ds->ValueAt(r, clave).toLongLong();
      auto it = f.filas.find(k);
      ds->SetRecNo(r + 1);
      if (it == f.filas.end()) {
        ds->Delete();
        continue;
      }
      bool cambiada = false;
      for (int c = 0; c < ds->FieldCount() && !cambiada; ++c) cambiada = ds->ValueAt(r, c) != it->second[size_t(c)];
      if (!cambiada) continue;
      ds->Edit();
      escribir(ds, it->second, true);
      ds->Post();
    }
  }
  // Rows the assistant deleted come back, orders first.
  for (auto f = fotos_.rbegin(); f != fotos_.rend(); ++f) {
    TClientDataSet* ds = f->cursor;
    const int clave = ds->FieldByName(f->clave)->Index();
    std::set<qint64> presentes;
    for (int r = 0; r < ds->RecordCount(); ++r) presentes.insert(ds->ValueAt(r, clave).toLongLong());
    for (const auto& [k, valores] : f->filas) {
      if (presentes.count(k)) continue;
      ds->Append();
      escribir(ds, valores, false);
      ds->Post();
    }
  }
  size_t i = 0;
  for (const char* c : kCabecera) {
    const QVariant antes = cabeceraAlAbrir_[i++];
    if (V(cdsVenta, c) != antes) Poner(cdsVenta, c, antes);
  }
}

// --- the lens line's rules ------------------------------------------------------------------------

void TfrmVentas_As_LentesContactos::CambioCategoria(TField& f, bool derecha) {
  TClientDataSet& l = *f.DataSet();
  TClientDataSet* c = FilaLista("cdsProductosSubgrupos", f.Value());
  if (!c) {
    // No category: the group's rates and every power edit.
    if (const auto i = Ventas::IvaLinea(IvaPorTipoCliente, {.grupo = Ventas::IvaGrupo(Ventas::kGrupoLentillas)}))
      Ventas::AsignarIva(l, *i);
    MostrarEditsCategoria(derecha);
    return;
  }
  const bool torica = c->FieldByName(S("PRS_LENT_TORICA"))->AsInteger() == 1;
  const bool multifocal = c->FieldByName(S("PRS_LENT_MULTIFOCAL"))->AsInteger() == 1;
  if (const auto i = Ventas::IvaLinea(IvaPorTipoCliente, {.subgrupo = Ventas::IvaSubgrupo(f.Value())}))
    Ventas::AsignarIva(l, *i);
  if (!torica) {
    for (const char* col : {"VPR_LENT_EJE", "VPR_LENT_CILINDRO"})
      if (!l.FieldByName(S(col))->IsNull()) l.FieldByName(S(col))->SetValue(QVariant());
  }
  if (!multifocal && !l.FieldByName(S("VPR_LENT_ADICION"))->IsNull()) l.FieldByName(S("VPR_LENT_ADICION"))->SetValue(QVariant());
  MostrarEditsCategoria(derecha);
}

void TfrmVentas_As_LentesContactos::MostrarEditsCategoria(bool derecha) {
  TPanelLentilla& p = Panel(derecha);
  bool torica = true, multifocal = true;
  if (TClientDataSet* c = FilaLista("cdsProductosSubgrupos", V(Lentillas(derecha), "VPR_PRS_ID"))) {
    torica = c->FieldByName(S("PRS_LENT_TORICA"))->AsInteger() == 1;
    multifocal = c->FieldByName(S("PRS_LENT_MULTIFOCAL"))->AsInteger() == 1;
  }
  p.txtEje->setVisible(torica);
  p.lblEje->setVisible(torica);
  p.txtCilindro->setVisible(torica);
  p.txtAdicion->setVisible(multifocal);
}

void TfrmVentas_As_LentesContactos::MostrarNombres(bool derecha) {
  TPanelLentilla& p = Panel(derecha);
  TClientDataSet* l = Lentillas(derecha);
  TClientDataSet* prv = FilaLista("cdsProveedores", V(l, "VPR_PRV_ID"));
  p.txtProveedor->setText(prv ? prv->FieldByName(S("PRV_NOMBRE_COMERCIAL"))->AsString() : QString());
  TClientDataSet* mar = FilaLista("cdsMarcas", V(l, "VPR_MAR_ID"));
  p.txtNombreMarca->setText(mar ? mar->FieldByName(S("MAR_MARCA"))->AsString() : QString());
}

void TfrmVentas_As_LentesContactos::CambioMarca(TField& f) {
  TClientDataSet& l = *f.DataSet();
  TClientDataSet* marca = f.IsNull() ? nullptr : FilaLista("cdsMarcas", f.Value());
  l.FieldByName(S("VPR_MODELO"))->SetValue(marca ? marca->FieldByName(S("MAR_MARCA"))->Value() : QVariant());
  if (marca) {
    const QVariant categoria = marca->FieldByName(S("MAR_PRS_ID"))->Value();
    l.FieldByName(S("VPR_PRS_ID"))->SetValue(categoria);
  }
  if (dmProductos_Rutinas && !f.IsNull() && f.AsLargeInt() != 0) {
    Money pvc, pvp;
    int margen = 0;
    std::optional<Money> iva;
    if (!l.FieldByName(S("VPR_IVA"))->IsNull()) iva = l.FieldByName(S("VPR_IVA"))->AsMoney();
    if (dmProductos_Rutinas->AplicarPreusMarca(f.AsLargeInt(), iva, pvc, pvp, margen)) {
      if (!pvc.IsZero()) l.FieldByName(S("VPR_PVO"))->SetAsMoney(pvc);
      else l.FieldByName(S("VPR_PVO"))->SetValue(QVariant());
      if (!pvp.IsZero()) l.FieldByName(S("VPR_PVP"))->SetAsMoney(pvp);
    }
  }
  Tarificar(f);
}

void TfrmVentas_As_LentesContactos::Tarificar(TField& campo) {
  if (Tarificando) return;
  TClientDataSet& l = *campo.DataSet();
  auto v = [&](const char* c) { return l.FieldByName(S(c))->Value(); };
  const QVariant marca = v("VPR_MAR_ID");
  if (marca.isNull() || marca.toLongLong() == 0 || v("VPR_LENT_ESFERA").isNull()) return;
  TClientDataSet* filaMarca = FilaLista("cdsMarcas", marca);
  const Money pvcFijo = filaMarca ? VariantAMoneda(filaMarca->FieldByName(S("MAR_PVC_FIJO"))->Value()) : Money();
  const Money pvpFijo = filaMarca ? VariantAMoneda(filaMarca->FieldByName(S("MAR_PVP_FIJO"))->Value()) : Money();
  const QVariant nombreMarca = filaMarca ? filaMarca->FieldByName(S("MAR_MARCA"))->Value() : QVariant();

  cdsTarifa->Close();
  cdsTarifa->SetFiltered(false);
  cdsTarifa->OnFilterRecord = nullptr;
  cdsTarifa->SetCommandText(
      S("SELECT L.LEN_ID, L.LEN_NOMBRE, L.LEN_REF_FABRICANTE, L.LEN_CODIGO_BARRAS, L.LEN_FAMILIA, L.LEN_UNIDADES, "
        "L.LEN_COLOR, L.LEN_INT_ID, I.INT_INTERVALO, L.LEN_CURVA_BASE, L.LEN_ZONA_OPTICA, L.LEN_DIAMETRO, L.LEN_ESPESOR, "
        "L.LEN_HIDRATACION, L.LEN_DESHECHABLE, L.LEN_PVP, L.LEN_EJE, L.LEN_CILINDRO, L.LEN_ESFERA "
        "FROM PR_LENT_PRODUCTOS L LEFT JOIN AX_INTERVALOS I ON I.INT_ID = L.LEN_INT_ID "
        "WHERE L.LEN_PRV_ID = :PRV_ID AND L.LEN_MAR_ID = :MAR_ID ORDER BY L.LEN_NOMBRE, L.LEN_ID"));
  cdsTarifa->ParamByName(S("PRV_ID")).SetValue(v("VPR_PRV_ID").toLongLong());
  cdsTarifa->ParamByName(S("MAR_ID")).SetValue(marca.toLongLong());
  cdsTarifa->Open();
  static const std::pair<const char*, const char*> kEtiquetas[] = {
      {"LEN_NOMBRE", "Modelo"},       {"LEN_UNIDADES", "Unidades"},   {"LEN_COLOR", "Color"},
      {"INT_INTERVALO", "Reposición"}, {"LEN_CURVA_BASE", "Curva Base"}, {"LEN_ZONA_OPTICA", "Zona Óptica"},
      {"LEN_DIAMETRO", "Diámetro"},   {"LEN_ESPESOR", "Espesor Central"}, {"LEN_HIDRATACION", "Hidratación"},
      {"LEN_PVP", "P.V.P."}};
  for (int c = 0; c < cdsTarifa->FieldCount(); ++c) cdsTarifa->Fields(c)->SetVisible(false);
  for (const auto& [col, etiqueta] : kEtiquetas) {
    TField* f = cdsTarifa->FieldByName(S(col));
    f->SetVisible(true);
    f->SetDisplayLabel(_(etiqueta));
  }
  cdsTarifa->FieldByName(S("LEN_PVP"))->SetDisplayFormat(S(",0.00"));
  // The addition, base curve and diameter of the list are not asked here: any value fits.
  const VentasLentillas::TPotenciasTarifa linea{v("VPR_LENT_EJE"), v("VPR_LENT_CILINDRO"), v("VPR_LENT_ESFERA")};
  cdsTarifa->OnFilterRecord = [linea](TClientDataSet& t) {
    return VentasLentillas::CoincideTarifa(
        linea, {t.FieldByName(S("LEN_EJE"))->Value(), t.FieldByName(S("LEN_CILINDRO"))->Value(),
                t.FieldByName(S("LEN_ESFERA"))->Value()});
  };
  cdsTarifa->SetFiltered(true);
  cdsTarifa->First();

  bool tomada = false;
  if (cdsTarifa->RecordCount() == 1) {
    tomada = true;
  } else if (cdsTarifa->RecordCount() > 1) {
    TWzBuscarFitxa b(this);
    b.Titol = _("Seleccione Producto");
    b.Dades = cdsTarifa;
    b.CampID = S("LEN_ID");
    QVariant elegida;
    b.BuscarModal(elegida);
    tomada = !elegida.isNull() && cdsTarifa->Locate(S("LEN_ID"), elegida);
  } else {
    const qint64 prv = v("VPR_PRV_ID").toLongLong();
    if (std::find(std::begin(kProveedoresConTarifa), std::end(kProveedoresConTarifa), prv) != std::end(kProveedoresConTarifa)) {
      MostrarAviso(_("Producto no encontrado en la Tarifa del Fabricante"));
      if (!l.Editing()) l.Edit();
      l.FieldByName(S("VPR_MODELO"))->SetValue(nombreMarca);
    }
  }
  if (!tomada) {
    cdsTarifa->Close();
    return;
  }
  const QScopedValueRollback<bool> flag(Tarificando, true);
  if (!l.Editing()) l.Edit();
  auto t = [&](const char* c) { return cdsTarifa->FieldByName(S(c))->Value(); };
  auto poner = [&](const char* c, const QVariant& valor) { l.FieldByName(S(c))->SetValue(valor); };
  poner("VPR_MODELO", t("LEN_NOMBRE"));
  // The makers' order files read the bar code and the maker's reference from these columns.
  poner("VPR_REF_FABRICANTE", t("LEN_CODIGO_BARRAS"));
  poner("VPR_LENT_REFERENCIA", t("LEN_REF_FABRICANTE"));
  poner("VPR_LENT_FAMILIA", t("LEN_FAMILIA"));
  poner("VPR_LENT_UNIDADES", t("LEN_UNIDADES"));
  poner("VPR_LENT_COLOR", t("LEN_COLOR"));
  poner("VPR_LENT_REPOSICION_INTERVALO", t("LEN_INT_ID"));
  if (!t("LEN_INT_ID").isNull()) poner("VPR_LENT_REPOSICION_CANTIDAD", 1);
  poner("VPR_LENT_CURVA_BASE", t("LEN_CURVA_BASE"));
  poner("VPR_LENT_ZONA_OPTICA", t("LEN_ZONA_OPTICA"));
  poner("VPR_LENT_DIAMETRO", t("LEN_DIAMETRO"));
  poner("VPR_LENT_ESPESOR_CENTRAL", t("LEN_ESPESOR"));
  poner("VPR_LENT_HIDRATACION", t("LEN_HIDRATACION"));
  poner("VPR_LENT_DESHECHABLE", t("LEN_DESHECHABLE").isNull() ? QVariant(0) : t("LEN_DESHECHABLE"));
  const VentasLentillas::TPrecioLentilla precio = VentasLentillas::PrecioLentilla(
      pvcFijo, pvpFijo, t("LEN_PVP"), IvaPorTipoCliente, Ventas::IvaTipoFacturacion(V(cdsVenta, "VTA_FAC_FTP_ID")),
      Ventas::IvaSubgrupo(v("VPR_PRS_ID")));
  if (precio.iva) Ventas::AsignarIva(l, *precio.iva);
  l.FieldByName(S("VPR_PVP"))->SetAsMoney(precio.pvp);
  cdsTarifa->Close();
}

void TfrmVentas_As_LentesContactos::CalcularLinea(TClientDataSet& l) {
  auto v = [&](const char* c) { return l.FieldByName(S(c))->Value(); };
  const Ventas::TImportesLinea i = Ventas::CalcularLinea(v("VPR_UNIDADES").toInt(), VariantAMoneda(v("VPR_PVP")),
                                                         VariantAMoneda(v("VPR_DTO")), VariantAMoneda(v("VPR_IVA")));
  l.FieldByName(S("VPR_IMPORTE_TOTAL"))->SetAsMoney(i.total);
  l.FieldByName(S("VPR_IMPORTE_BASE"))->SetAsMoney(i.base);
  if (!dmProductos_Rutinas) return;
  l.FieldByName(S("VPR_NOMBRE"))
      ->SetValue(dmProductos_Rutinas->ComposarNomLentilla(v("VPR_PRV_ID"), v("VPR_MODELO"), v("VPR_DERECHO"),
                                                          v("VPR_IZQUIERDO"), v("VPR_LENT_CURVA_BASE"),
                                                          v("VPR_LENT_DIAMETRO"), v("VPR_LENT_EJE"),
                                                          v("VPR_LENT_CILINDRO"), v("VPR_LENT_ESFERA"),
                                                          v("VPR_LENT_ADICION")));
  l.FieldByName(S("VPR_NOMBRE_GENERICO"))
      ->SetValue(dmProductos_Rutinas->ComposarDescripcioLentilla(v("VPR_PRS_ID"), v("VPR_LENT_CURVA_BASE"),
                                                                 v("VPR_LENT_DIAMETRO"), v("VPR_LENT_EJE"),
                                                                 v("VPR_LENT_CILINDRO"), v("VPR_LENT_ESFERA"),
                                                                 v("VPR_LENT_ADICION")));
}

// --- choosing a lens ------------------------------------------------------------------------------

void TfrmVentas_As_LentesContactos::EliminarLinea(TClientDataSet* lineas) {
  if (!HayFila(lineas)) return;
  if (lineas->Editing()) lineas->Cancel();
  if (!lineas->IsEmpty()) lineas->Delete();
}

namespace {
QString PreguntaEliminar(bool derecha) {
  return derecha ? _("¿ Desea eliminar la Lente de Contacto Derecha actual ?")
                 : _("¿ Desea eliminar la Lente de Contacto Izquierda actual ?");
}
}  // namespace

void TfrmVentas_As_LentesContactos::AnadirLentillaExistente(bool derecha) {
  TClientDataSet* l = Lentillas(derecha);
  if (HayFila(l)) {
    if (!Confirmar(PreguntaEliminar(derecha))) return;
    EliminarLinea(l);
    RefrescarTotal();
  }
  if (!Servicios().Productos.ElegirProductoFiltrado) return;
  TFiltroElegirProducto filtro;
  filtro.grupo = Ventas::kGrupoLentillas;
  Servicios().Productos.ElegirProductoFiltrado(
      this, filtro, [a = QPointer<TfrmVentas_As_LentesContactos>(this), derecha](qint64 id, const QString&) {
        if (a) EjecutarProtegido([&] { derecha ? a->LentillaODSeleccionada(id) : a->LentillaOISeleccionada(id); });
      });
}

void TfrmVentas_As_LentesContactos::AnadirLentillaCodigoBarras(bool derecha) {
  if (!dmProductos_Rutinas) return;
  TClientDataSet* l = Lentillas(derecha);
  if (HayFila(l)) {
    if (!Confirmar(PreguntaEliminar(derecha))) return;
    EliminarLinea(l);
    RefrescarTotal();
  }
  qint64 producto = 0;
  int unidades = 1;
  if (dmProductos_Rutinas->LlegirProducteCodiBarres(0, Ventas::kGrupoLentillas, 0, 0, 0, producto, unidades) && producto != 0)
    derecha ? LentillaODSeleccionada(producto, unidades) : LentillaOISeleccionada(producto, unidades);
}

bool TfrmVentas_As_LentesContactos::AnadirLinea(qint64 idProducto, int unidades, bool derecha) {
  if (!Venta) return false;
  TClientDataSet* l = Venta->AnadirProducto(idProducto, unidades);
  if (!l) return false;
  if (!l->Editing()) l->Edit();
  l->FieldByName(S("VPR_LEN_ID"))->SetValue(IdLentillas);
  l->FieldByName(S(derecha ? "VPR_DERECHO" : "VPR_IZQUIERDO"))->SetValue(1);
  l->Post();
  for (TClientDataSet* ds : {cdsLentillasOD, cdsLentillasOI}) ds->First();
  RefrescarTotal();
  return true;
}

void TfrmVentas_As_LentesContactos::LentillaODSeleccionada(qint64 idProducto, int unidades) {
  AnadirLinea(idProducto, unidades, true);
  MostrarNombres(true);
  MostrarEditsCategoria(true);
}

void TfrmVentas_As_LentesContactos::LentillaOISeleccionada(qint64 idProducto, int unidades) {
  AnadirLinea(idProducto, unidades, false);
  MostrarNombres(false);
  MostrarEditsCategoria(false);
}

void TfrmVentas_As_LentesContactos::BuscarMismaLentillaEnStock(bool deDerechaAIzquierda) {
  TClientDataSet* origen = Lentillas(deDerechaAIzquierda);
  if (!HayFila(origen)) return;
  const bool destinoDerecha = !deDerechaAIzquierda;
  // The sphere of the lens fitted to the other eye in the sale's keratometry.
  const QVariant esfera = Que(destinoDerecha ? S("QUE_PRD_OD_ESFERA") : S("QUE_PRD_OI_ESFERA"));
  cdsLentilla_EnStock->Close();
  cdsLentilla_EnStock->SetCommandText(
      S("SELECT P.ID, P.PRD_NOMBRE, P.PRD_LENT_DIAMETRO, P.PRD_LENT_CURVA_BASE, P.PRD_LENT_ESFERA, S.STOCK, P.PRD_PVP "
        "FROM PR_PRODUCTOS P LEFT JOIN \"PRD_Stock\"(P.ID, CAST(:EMP_ID AS BIGINT), NULL) S ON 1 = 1 "
        "WHERE P.PRD_OCULTO = 0 AND P.PRD_PRG_ID = 3 AND P.PRD_PRV_ID = :PRV_ID AND P.PRD_MAR_ID = :MAR_ID "
        "AND P.PRD_LENT_ESFERA BETWEEN :DESDE AND :HASTA AND S.STOCK > 0 "
        "ORDER BY P.PRD_LENT_DIAMETRO, P.PRD_LENT_CURVA_BASE, P.PRD_LENT_ESFERA"));
  cdsLentilla_EnStock->ParamByName(S("EMP_ID")).SetValue(IdOptica);
  cdsLentilla_EnStock->ParamByName(S("PRV_ID")).SetValue(V(origen, "VPR_PRV_ID").toLongLong());
  cdsLentilla_EnStock->ParamByName(S("MAR_ID")).SetValue(V(origen, "VPR_MAR_ID").toLongLong());
  // Without a fitted sphere nothing is between the bounds.
  const Money e = VariantAMoneda(esfera), margen = Money::FromString(S("0.75"));
  cdsLentilla_EnStock->ParamByName(S("DESDE")).SetValue(esfera.isNull() ? QVariant(1.0) : QVariant((e - margen).ToDouble()));
  cdsLentilla_EnStock->ParamByName(S("HASTA")).SetValue(esfera.isNull() ? QVariant(0.0) : QVariant((e + margen).ToDouble()));
  cdsLentilla_EnStock->Open();
  static const std::pair<const char*, const char*> kEtiquetas[] = {
      {"PRD_NOMBRE", "Producto"}, {"PRD_LENT_DIAMETRO", "Diámetro"}, {"PRD_LENT_CURVA_BASE", "Radio"},
      {"PRD_LENT_ESFERA", "Esfera"}, {"STOCK", "Stock"}, {"PRD_PVP", "PVP"}};
  for (const auto& [col, etiqueta] : kEtiquetas) cdsLentilla_EnStock->FieldByName(S(col))->SetDisplayLabel(_(etiqueta));

  QVariant producto;
  if (cdsLentilla_EnStock->IsEmpty()) {
    MostrarAviso(_("No existe este Producto en Stock"));
  } else if (cdsLentilla_EnStock->RecordCount() == 1) {
    producto = V(cdsLentilla_EnStock, "ID");
  } else {
    TWzBuscarFitxa b(this);
    b.Titol = _("Seleccione Producto");
    b.Dades = cdsLentilla_EnStock;
    b.BuscarModal(producto);
  }
  if (producto.isNull()) return;
  // One line per eye: the target's present lens goes only when the optician says so.
  TClientDataSet* destino = Lentillas(destinoDerecha);
  if (HayFila(destino)) {
    if (!Confirmar(PreguntaEliminar(destinoDerecha))) return;
    EliminarLinea(destino);
  }
  destinoDerecha ? LentillaODSeleccionada(producto.toLongLong()) : LentillaOISeleccionada(producto.toLongLong());
}

void TfrmVentas_As_LentesContactos::CopiarLentilla(bool deDerechaAIzquierda) {
  TClientDataSet* origen = Lentillas(deDerechaAIzquierda);
  TClientDataSet* destino = Lentillas(!deDerechaAIzquierda);
  if (!HayFila(origen)) return;
  if (origen->Editing()) origen->Post();
  if (HayFila(destino)) {
    if (!Confirmar(deDerechaAIzquierda ? _("¿ Desea sustituir la Lente de Contacto Izquierda actual, por la Derecha ?")
                                       : _("¿ Desea sustituir la Lente de Contacto Derecha actual, por la Izquierda ?")))
      return;
    EliminarLinea(destino);
  }
  {
    TRelojEspera reloj;
    const QScopedValueRollback<bool> flag(Tarificando, true);
    destino->Append();
    // The powers stay the target eye's own.
    for (const char* c : {"VPR_MODELO", "VPR_PRG_ID", "VPR_PRV_ID", "VPR_MAR_ID", "VPR_PRS_ID", "VPR_REF_FABRICANTE",
                          "VPR_LENT_REPOSICION_CANTIDAD", "VPR_LENT_REPOSICION_INTERVALO", "VPR_LENT_UNIDADES",
                          "VPR_LENT_CURVA_BASE", "VPR_LENT_ESPESOR_CENTRAL", "VPR_LENT_DIAMETRO", "VPR_LENT_HIDRATACION",
                          "VPR_LENT_ZONA_OPTICA", "VPR_LENT_COLOR", "VPR_LENT_REFERENCIA", "VPR_LENT_FAMILIA",
                          "VPR_DESCRIPCION"})
      destino->FieldByName(S(c))->SetValue(origen->FieldByName(S(c))->Value());
  }
  Tarificar(*destino->FieldByName(S("VPR_LENT_ESFERA")));
  RefrescarTotal();
  MostrarNombres(!deDerechaAIzquierda);
}

void TfrmVentas_As_LentesContactos::ExcluirLentilla(bool derecha) {
  if (!HayFila(Lentillas(derecha))) return;
  if (!Confirmar(_("¿ Está seguro que desea eliminar esta Lente de Contacto ?"))) return;
  EliminarLinea(Lentillas(derecha));
  RefrescarTotal();
  MostrarNombres(derecha);
  MostrarEditsCategoria(derecha);
}

void TfrmVentas_As_LentesContactos::BuscarProveedor(bool derecha) {
  if (!cdsProveedores->Active()) return;
  TWzBuscarFitxa b(this);
  b.Titol = _("Buscar Proveedor");
  b.Dades = cdsProveedores;
  QVariant v;
  b.BuscarModal(v);
  if (!v.isNull()) Poner(Lentillas(derecha), "VPR_PRV_ID", v);
}

void TfrmVentas_As_LentesContactos::BuscarMarca(bool derecha) {
  if (!cdsMarcas->Active()) return;
  TClientDataSet* l = Lentillas(derecha);
  QString f = S("MAR_OCULTO = 0 and MAR_PRV_ID = ") + QString::number(V(l, "VPR_PRV_ID").toLongLong()) +
              S(" and MAR_PRG_ID = 3");
  if (V(l, "VPR_PRS_ID").toLongLong() != 0) f += S(" and MAR_PRS_ID = ") + QString::number(V(l, "VPR_PRS_ID").toLongLong());
  cdsMarcas->SetFilter(f);
  cdsMarcas->SetFiltered(true);
  TWzBuscarFitxa b(this);
  b.Titol = _("Buscar Marca");
  b.Dades = cdsMarcas;
  QVariant v;
  b.BuscarModal(v);
  if (!v.isNull()) Poner(l, "VPR_MAR_ID", v);
}
