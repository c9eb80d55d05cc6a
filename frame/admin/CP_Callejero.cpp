/*
 * Edits one street of the directory and lists the streets of a chosen town. On the card the town
 * is stored as a key in CPC_CPP_ID, while its name comes from a lookup on qryPoblaciones, which is
 * opened before the inherited set-up runs. Leaving the key edit while that name is empty starts a
 * town search, and the ID chosen there is written back to the record. In the list, the country,
 * province and town combos form a chain: each handler refills the next combo and calls the next
 * handler, and the last one reads the streets again with the town key.
 */
#include "frame/admin/CP_Callejero.h"

#include <QApplication>
#include <QComboBox>
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QFormLayout>
#include <QLabel>
#include <QGridLayout>
#include <QLabel>

#include "dataset/ClientDataSet.h"
#include "frame/data/Data.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/BuscarFitxa.h"
#include "frame/forms/Gestion_Ficha.h"
#include "frame/forms/WzControles.h"

void TWzEditPoblacion::focusOutEvent(QFocusEvent* e) {
  TWzEditAvancat::focusOutEvent(e);  // writes what was typed first
  // Calling an empty std::function would throw, so an edit without a handler just keeps the
  // inherited behaviour.
  if (AlSalir) AlSalir();
}

void TWzEditPoblacion::mouseDoubleClickEvent(QMouseEvent* e) {
  TWzEditAvancat::mouseDoubleClickEvent(e);
  if (AlDobleClic) AlDobleClic();
}

// --- card -----------------------------------------------------------------------------------------

TfrmCP_Callejero::TfrmCP_Callejero(QWidget* owner) : TfrmFicha(owner) {
  setWindowTitle(_("Callejero"));
  cdsDatos->SetCommandText(QStringLiteral("SELECT * FROM AX_CP_CALLEJERO WHERE ID = :ID"));
  spGeneraID.StoredProcName = QStringLiteral("AX_CP_CALLEJERO_AutoInc");
  PanelTienda->hide();
  qryPoblaciones = new TClientDataSet(this);
  qryPoblaciones->setObjectName(QStringLiteral("qryPoblaciones"));
  qryPoblaciones->SetConnectionName(cdsDatos->ConnectionName());
  qryPoblaciones->SetCommandText(QStringLiteral(
      "select P.ID, P.CPP_POBLACION, V.PVN_PROVINCIA, P.CPP_CP from AX_CP_POBLACIONES P "
      "left join AX_PROVINCIAS V on V.ID = P.CPP_PVN_ID where P.CPP_CALLEJERO = 1 "
      "order by V.PVN_PROVINCIA, P.CPP_POBLACION"));
  // The name shown is that of the row whose ID equals CPC_CPP_ID. The query only holds towns with
  // CPP_CALLEJERO = 1, so the key of another town finds no match here.
  cdsDatos->AddLookupField(QStringLiteral("Poblacion"), TFieldType::ftString, QStringLiteral("CPC_CPP_ID"),
                           qryPoblaciones, QStringLiteral("ID"), QStringLiteral("CPP_POBLACION"), 50);
  buscarCiudad = new TWzBuscarFitxa(this);
  buscarCiudad->setObjectName(QStringLiteral("buscarCiudad"));
  buscarCiudad->Titol = _("Buscar Población");
  buscarCiudad->Dades = qryPoblaciones;
  buscarCiudad->CampID = QStringLiteral("ID");
  buscarCiudad->OnSeleccionarRegistre = [this](QObject* s, const QVariant& v) { buscarCiudadSeleccionarRegistre(s, v); };

  auto* l = new QFormLayout(Cuerpo());
  auto edit = [this](const char* nombre, const QString& campo) {
    return CrearControl<TWzEditAvancat>(Cuerpo(), nombre, dsDatos, campo);
  };
  txtCalle = edit("txtCalle", QStringLiteral("CPC_CALLE"));
  txtCP = edit("txtCP", QStringLiteral("CPC_CP"));
  txtIdPoblacion = new TWzEditPoblacion(Cuerpo());
  txtIdPoblacion->setObjectName(QStringLiteral("txtIdPoblacion"));
  txtIdPoblacion->SetDataSource(dsDatos, QStringLiteral("CPC_CPP_ID"));
  txtIdPoblacion->AlSalir = [this] { txtIdPoblacionExit(); };
  txtIdPoblacion->AlDobleClic = [this] { txtIdPoblacionDblClick(); };
  txtPoblacion = edit("txtPoblacion", QStringLiteral("Poblacion"));
  // The name follows from the key, so it takes neither typing nor focus; the town is changed
  // through txtIdPoblacion.
  txtPoblacion->setReadOnly(true);
  txtPoblacion->setFocusPolicy(Qt::NoFocus);
  txtImparesDesde = edit("txtImparesDesde", QStringLiteral("CPC_IMPARES_DESDE"));
  txtImparesHasta = edit("txtImparesHasta", QStringLiteral("CPC_IMPARES_HASTA"));
  txtParesDesde = edit("txtParesDesde", QStringLiteral("CPC_PARES_DESDE"));
  txtParesHasta = edit("txtParesHasta", QStringLiteral("CPC_PARES_HASTA"));
  l->addRow(_("Calle"), txtCalle);
  l->addRow(_("Código Postal"), txtCP);
  auto* poblacion = new QGridLayout;
  poblacion->addWidget(txtIdPoblacion, 0, 0);
  poblacion->addWidget(txtPoblacion, 0, 1);
  poblacion->setColumnStretch(1, 1);
  l->addRow(_("Población"), poblacion);
  auto* numeros = new QGridLayout;
  numeros->addWidget(new QLabel(_("Desde"), Cuerpo()), 0, 1);
  numeros->addWidget(new QLabel(_("Hasta"), Cuerpo()), 0, 2);
  numeros->addWidget(new QLabel(_("Impares"), Cuerpo()), 1, 0);
  numeros->addWidget(txtImparesDesde, 1, 1);
  numeros->addWidget(txtImparesHasta, 1, 2);
  numeros->addWidget(new QLabel(_("Pares"), Cuerpo()), 2, 0);
  numeros->addWidget(txtParesDesde, 2, 1);
  numeros->addWidget(txtParesHasta, 2, 2);
  l->addRow(numeros);
}

// The lookup source is opened ahead of the inherited set-up, so that Poblacion can be resolved as
// soon as the record is there.
void TfrmCP_Callejero::FormCreate() {
  qryPoblaciones->Open();
  TfrmFicha::FormCreate();
}

void TfrmCP_Callejero::txtIdPoblacionExit() {
  if (!cdsDatos->Active()) return;
  TField* nombre = cdsDatos->FindField(QStringLiteral("Poblacion"));
  // Only a move to another field of this card leaves the key: focus going to another window
  // (the search itself among them) is no reason to search again.
  QWidget* destino = QApplication::focusWidget();
  // focusWidget is null when no widget of the application has the focus.
  if (!destino || !isAncestorOf(destino)) return;
  if (nombre && (nombre->IsNull() || nombre->AsString().isEmpty())) BuscarPoblacion();
}

void TfrmCP_Callejero::txtIdPoblacionDblClick() {
  if (cdsDatos->Active()) BuscarPoblacion();
}

// busquedaPoblacion_ is a QPointer, so it becomes null by itself when the search window is
// destroyed; the Cerrada test covers a window that still exists but is done.
void TfrmCP_Callejero::BuscarPoblacion() {
  if (busquedaPoblacion_ && !busquedaPoblacion_->Cerrada()) {
    // Inside an MDI area the parent of the form is its QMdiSubWindow, and that frame has to be
    // restored and activated. A form shown on its own is its own frame.
    auto* sub = qobject_cast<QMdiSubWindow*>(busquedaPoblacion_->parentWidget());
    QWidget* marco = sub ? static_cast<QWidget*>(sub) : busquedaPoblacion_.data();
    if (marco->isMinimized()) marco->showNormal();
    if (sub && sub->mdiArea()) sub->mdiArea()->setActiveSubWindow(sub);
    marco->raise();
    marco->activateWindow();
    return;
  }
  busquedaPoblacion_ = buscarCiudad->Buscar();
}

void TfrmCP_Callejero::buscarCiudadSeleccionarRegistre(QObject*, const QVariant& valor) {
  if (valor.isNull() || !cdsDatos->Active()) return;
  try {
    // Only a record that is merely browsed needs Edit; one being inserted or edited keeps its
    // state and its other typed values.
    if (cdsDatos->State() == TDataSetState::dsBrowse) cdsDatos->Edit();
    cdsDatos->FieldByName(QStringLiteral("CPC_CPP_ID"))->SetValue(valor.toLongLong());
  } catch (const EFicha& e) {
    MostrarAviso(e.Mensaje());
  }
}

// --- list -----------------------------------------------------------------------------------------

TfrmCP_Callejero_Gestion::TfrmCP_Callejero_Gestion(QWidget* owner) : TfrmGestion(owner), Filtro(this) {
  setWindowTitle(_("Gestión del Callejero"));
  // Streets of one town at a time: cmbCiudadClick supplies CPP_ID, which is 0 when no town is
  // chosen.
  cdsDatos->SetCommandText(QStringLiteral(
      "select ID, CPC_CALLE, CPC_CP, CPC_IMPARES_DESDE, CPC_IMPARES_HASTA, CPC_PARES_DESDE, CPC_PARES_HASTA "
      "from AX_CP_CALLEJERO where CPC_CPP_ID = :CPP_ID order by CPC_CALLE"));
  cdsDatos->AfterOpen = [](TClientDataSet& ds) {
    ds.FieldByName(QStringLiteral("ID"))->SetVisible(false);
    ds.FieldByName(QStringLiteral("CPC_CALLE"))->SetDisplayLabel(_("Calle"));
    ds.FieldByName(QStringLiteral("CPC_CP"))->SetDisplayLabel(_("Código Postal"));
    // Both number ranges get the same two captions, so column order tells them apart: the odd
    // range comes first, then the even one.
    for (const char* c : {"CPC_IMPARES_DESDE", "CPC_PARES_DESDE"}) ds.FieldByName(QString::fromLatin1(c))->SetDisplayLabel(_("Desde"));
    for (const char* c : {"CPC_IMPARES_HASTA", "CPC_PARES_HASTA"}) ds.FieldByName(QString::fromLatin1(c))->SetDisplayLabel(_("Hasta"));
  };
  ClaseFicha = TfrmFicha::Apertura<TfrmCP_Callejero>();
  CampoDescripcion = QStringLiteral("CPC_CALLE");
  qryCiudades = new TClientDataSet(this);
  qryCiudades->setObjectName(QStringLiteral("qryCiudades"));
  qryCiudades->SetConnectionName(QString::fromLatin1(TdmData::NombreConexion));
  qryCiudades->SetCommandText(QStringLiteral(
      "select ID, CPP_POBLACION, CPP_PVN_ID from AX_CP_POBLACIONES where CPP_CALLEJERO = 1 order by CPP_POBLACION"));
  // A town without a province never passes, not even while ProvinciaActual is 0 because no
  // province is chosen.
  qryCiudades->OnFilterRecord = [this](TClientDataSet& ds) {
    TField* f = ds.FieldByName(QStringLiteral("CPP_PVN_ID"));
    return !f->IsNull() && f->AsLargeInt() == ProvinciaActual;
  };
  cmbPais = ComboBarra(this, "cmbPais", _("País"));
  cmbProvincia = ComboBarra(this, "cmbProvincia", _("Provincia"));
  cmbCiudad = ComboBarra(this, "cmbCiudad", _("Población"));
  // activated is emitted for the user's choices only, so refilling a combo from code starts
  // nothing and each handler must call the next one itself.
  connect(cmbPais, &QComboBox::activated, this, [this] { cmbPaisClick(); });
  connect(cmbProvincia, &QComboBox::activated, this, [this] { cmbProvinciaClick(); });
  connect(cmbCiudad, &QComboBox::activated, this, [this] { cmbCiudadClick(); });
}

// The towns must be open before cmbPaisClick, because that call runs down the chain to
// cmbProvinciaClick, which filters and reads qryCiudades.
void TfrmCP_Callejero_Gestion::FormCreate() {
  qryCiudades->Open();
  Filtro.Abrir(cmbPais);
  cmbPaisClick();
  TfrmGestion::FormCreate();
  Panel1->hide();
  cmbOptica->hide();
}

void TfrmCP_Callejero_Gestion::cmbPaisClick() {
  Filtro.ElegirPais(cmbPais, cmbProvincia);
  cmbProvinciaClick();
}

void TfrmCP_Callejero_Gestion::cmbProvinciaClick() {
  ProvinciaActual = TFiltroPaisProvincia::Clave(cmbProvincia);
  // The filter function stays the same and only ProvinciaActual changes, so the filter is switched
  // off and on to have the rows judged again.
  qryCiudades->SetFiltered(false);
  qryCiudades->SetFiltered(true);
  cmbCiudad->clear();
  TField* id = qryCiudades->FieldByName(QStringLiteral("ID"));
  TField* nombre = qryCiudades->FieldByName(QStringLiteral("CPP_POBLACION"));
  for (int r = 0; r < qryCiudades->RecordCount(); ++r)
    cmbCiudad->addItem(qryCiudades->ValueAt(r, nombre->Index()).toString(), qryCiudades->ValueAt(r, id->Index()));
  // A province without towns leaves index -1; Clave then gives 0 and the streets are read with
  // that key.
  cmbCiudad->setCurrentIndex(cmbCiudad->count() > 0 ? 0 : -1);
  cmbCiudadClick();
}

void TfrmCP_Callejero_Gestion::cmbCiudadClick() {
  ReabrirConClave(cdsDatos, "CPP_ID", TFiltroPaisProvincia::Clave(cmbCiudad));
  ActualizarBotones();
}
