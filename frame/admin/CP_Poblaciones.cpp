/*
 * Edits a town and lists the towns of a chosen province, and holds the country and province filter
 * that the street list shares. The filter keeps all the provinces in one open dataset and narrows
 * them in memory to PaisActual, so a change of country needs no new query for them. Abrir must run
 * first, then ElegirPais, and only then does Clave give a province key; the list passes that key
 * to ReabrirConClave, which reads the towns again. The card takes its provinces from a query of
 * its own.
 */
#include "frame/admin/CP_Poblaciones.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLabel>
#include <memory>

#include "dataset/ClientDataSet.h"
#include "frame/data/Data.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Gestion_Ficha.h"
#include "frame/forms/WzControles.h"


// --- card -----------------------------------------------------------------------------------------

TfrmCP_Poblaciones::TfrmCP_Poblaciones(QWidget* owner) : TfrmFicha(owner) {
  setWindowTitle(_("Poblaciones"));
  cdsDatos->SetCommandText(QStringLiteral("SELECT * FROM AX_CP_POBLACIONES WHERE ID = :ID"));
  spGeneraID.StoredProcName = QStringLiteral("AX_CP_POBLACIONES_AutoInc");
  PanelTienda->hide();
  qryProvincias = new TClientDataSet(this);
  qryProvincias->setObjectName(QStringLiteral("qryProvincias"));
  qryProvincias->SetConnectionName(cdsDatos->ConnectionName());
  qryProvincias->SetCommandText(
      QStringLiteral("select ID, PVN_PROVINCIA, PVN_PAIS from AX_PROVINCIAS order by PVN_PROVINCIA"));

  auto* l = new QFormLayout(Cuerpo());
  txtPoblacion = new TWzEditAvancat(Cuerpo());
  txtPoblacion->setObjectName(QStringLiteral("txtPoblacion"));
  txtPoblacion->SetDataSource(dsDatos, QStringLiteral("CPP_POBLACION"));
  txtCP = new TWzEditAvancat(Cuerpo());
  txtCP->setObjectName(QStringLiteral("txtCP"));
  txtCP->SetDataSource(dsDatos, QStringLiteral("CPP_CP"));
  cmbProvincia = new TWzLookupComboAvancat(Cuerpo());
  cmbProvincia->setObjectName(QStringLiteral("cmbProvincia"));
  chkCallejero = TWzCheckAvancat::Crear(Cuerpo(), "chkCallejero", _("Callejero"), dsDatos, QStringLiteral("CPP_CALLEJERO"));
  l->addRow(_("Población"), txtPoblacion);
  l->addRow(_("Código Postal"), txtCP);
  l->addRow(_("Provincia"), cmbProvincia);
  l->addRow(QString(), chkCallejero);
}

void TfrmCP_Poblaciones::FormCreate() {
  qryProvincias->Open();
  // The combo gets its rows before it is bound to CPP_PVN_ID, so the stored key can be matched to
  // a province name from the start.
  cmbProvincia->SetLista(qryProvincias, QStringLiteral("ID"), QStringLiteral("PVN_PROVINCIA"));
  cmbProvincia->SetDataSource(dsDatos, QStringLiteral("CPP_PVN_ID"));
  TfrmFicha::FormCreate();
}

void TfrmCP_Poblaciones::cdsDatosAfterInsert() {
  TfrmFicha::cdsDatosAfterInsert();
  // A new town starts with 0 instead of null, that is, without a street directory; the street card
  // and list select towns with 1.
  cdsDatos->FieldByName(QStringLiteral("CPP_CALLEJERO"))->SetAsInteger(0);
}

// --- country and province combos ------------------------------------------------------------------

TFiltroPaisProvincia::TFiltroPaisProvincia(QObject* owner)
    : qryProvincias(new TClientDataSet(owner)), qryPaises(new TClientDataSet(owner)) {
  qryProvincias->setObjectName(QStringLiteral("qryProvincias"));
  qryProvincias->SetConnectionName(QString::fromLatin1(TdmData::NombreConexion));
  qryProvincias->SetCommandText(
      QStringLiteral("select ID, PVN_PROVINCIA, PVN_PAIS from AX_PROVINCIAS order by PVN_PROVINCIA"));
  qryPaises->setObjectName(QStringLiteral("qryPaises"));
  qryPaises->SetConnectionName(QString::fromLatin1(TdmData::NombreConexion));
  qryPaises->SetCommandText(QStringLiteral("select distinct PVN_PAIS from AX_PROVINCIAS order by PVN_PAIS"));
  // The chosen country is compared as a value.
  qryProvincias->OnFilterRecord = [this](TClientDataSet& ds) {
    // A null country is compared as an empty text. That matches the blank entry such provinces
    // produce in the country combo, and also PaisActual when no country is chosen.
    TField* f = ds.FieldByName(QStringLiteral("PVN_PAIS"));
    return (f->IsNull() ? QString() : f->AsString()) == PaisActual;
  };
}

// Choosing the first country here does not fill the provinces; the caller goes on with ElegirPais
// for that.
void TFiltroPaisProvincia::Abrir(QComboBox* cmbPais) {
  qryProvincias->Open();
  qryPaises->Open();
  TField* pais = qryPaises->FieldByName(QStringLiteral("PVN_PAIS"));
  for (int r = 0; r < qryPaises->RecordCount(); ++r) cmbPais->addItem(qryPaises->ValueAt(r, pais->Index()).toString());
  cmbPais->setCurrentIndex(cmbPais->count() > 0 ? 0 : -1);
}

void TFiltroPaisProvincia::ElegirPais(QComboBox* cmbPais, QComboBox* cmbProvincia) {
  PaisActual = cmbPais->currentIndex() < 0 ? QString() : cmbPais->currentText();
  // Switched off and on so that the rows are tested again against the new PaisActual.
  qryProvincias->SetFiltered(false);
  qryProvincias->SetFiltered(true);
  cmbProvincia->clear();
  TField* id = qryProvincias->FieldByName(QStringLiteral("ID"));
  TField* nombre = qryProvincias->FieldByName(QStringLiteral("PVN_PROVINCIA"));
  // The loop counts on RecordCount and ValueAt seeing the filtered rows only. Each item carries
  // its ID as data, which Clave reads later.
  for (int r = 0; r < qryProvincias->RecordCount(); ++r)
    cmbProvincia->addItem(qryProvincias->ValueAt(r, nombre->Index()).toString(),
                          qryProvincias->ValueAt(r, id->Index()));
  cmbProvincia->setCurrentIndex(cmbProvincia->count() > 0 ? 0 : -1);
}

qint64 TFiltroPaisProvincia::Clave(QComboBox* combo) {
  // An item without data gives 0 too, since an invalid QVariant converts to 0.
  return combo->currentIndex() < 0 ? 0 : combo->currentData().toLongLong();
}

// Fills a combo with the countries and puts it in the list's toolbar.
QComboBox* ComboBarra(TfrmGestion* lista, const char* nombre, const QString& etiqueta) {
  // The combo is returned empty: the caller fills it and connects its signal.
  auto* c = new QComboBox(lista->ToolBar1);
  c->setObjectName(QString::fromLatin1(nombre));
  c->setMinimumContentsLength(16);
  // Only a box layout takes the caption and the combo in sequence; with another layout the combo
  // still exists as a child of the toolbar, but without a caption.
  if (auto* capas = qobject_cast<QBoxLayout*>(lista->ToolBar1->layout())) {
    capas->addWidget(new QLabel(etiqueta, lista->ToolBar1));
    capas->addWidget(c);
  }
  return c;
}

// Reads the rows again with a new key; an open dataset keeps its fields for the grid.
void ReabrirConClave(TClientDataSet* ds, const char* parametro, qint64 clave) {
  // The parameter is set before either call, so both a first opening and a refresh use the new
  // key.
  ds->ParamByName(QString::fromLatin1(parametro)).SetValue(clave);
  if (ds->Active()) ds->Refresh();
  else ds->Open();
}

// --- town list ------------------------------------------------------------------------------------

TfrmCP_Poblaciones_Gestion::TfrmCP_Poblaciones_Gestion(QWidget* owner) : TfrmGestion(owner), Filtro(this) {
  setWindowTitle(_("Poblaciones"));
  cdsDatos->SetCommandText(QStringLiteral(
      "select P.ID, P.CPP_POBLACION, P.CPP_PVN_ID, V.PVN_PROVINCIA, V.PVN_PAIS, P.CPP_CP, P.CPP_CALLEJERO "
      "from AX_CP_POBLACIONES P join AX_PROVINCIAS V on V.ID = P.CPP_PVN_ID where P.CPP_PVN_ID = :PVN_ID "
      "order by P.CPP_POBLACION"));
  // The rows come from a join of two tables, so the one that receives updates is named explicitly.
  cdsDatos->SetUpdateTableName(QStringLiteral("AX_CP_POBLACIONES"));
  // A calculated text column shown in place of the number in CPP_CALLEJERO, which AfterOpen hides;
  // it is filled through cdsDatosCPP_CALLEJEROGetText.
  cdsDatos->AddCalcField(QStringLiteral("CALLEJERO"), TFieldType::ftString, 2);
  cdsDatos->OnCalcFields = [](TClientDataSet& ds) {
    ds.FieldByName(QStringLiteral("CALLEJERO"))
        ->SetAsString(cdsDatosCPP_CALLEJEROGetText(ds.FieldByName(QStringLiteral("CPP_CALLEJERO"))->Value()));
  };
  cdsDatos->AfterOpen = [](TClientDataSet& ds) {
    for (const char* oculto : {"ID", "CPP_PVN_ID", "CPP_CALLEJERO"}) ds.FieldByName(QString::fromLatin1(oculto))->SetVisible(false);
    ds.FieldByName(QStringLiteral("CPP_POBLACION"))->SetDisplayLabel(_("Población"));
    ds.FieldByName(QStringLiteral("PVN_PROVINCIA"))->SetDisplayLabel(_("Provincia"));
    ds.FieldByName(QStringLiteral("PVN_PAIS"))->SetDisplayLabel(_("País"));
    ds.FieldByName(QStringLiteral("CPP_CP"))->SetDisplayLabel(_("Código Postal"));
    ds.FieldByName(QStringLiteral("CALLEJERO"))->SetDisplayLabel(_("Callejero"));
  };
  ClaseFicha = TfrmFicha::Apertura<TfrmCP_Poblaciones>();
  CampoDescripcion = QStringLiteral("CPP_POBLACION");
  cmbPais = ComboBarra(this, "cmbPais", _("País"));
  cmbProvincia = ComboBarra(this, "cmbProvincia", _("Provincia"));
  connect(cmbPais, &QComboBox::activated, this, [this] { cmbPaisClick(); });
  connect(cmbProvincia, &QComboBox::activated, this, [this] { cmbProvinciaClick(); });
}

QString TfrmCP_Poblaciones_Gestion::cdsDatosCPP_CALLEJEROGetText(const QVariant& valor) {
  // For example, 1 gives "Si", while 0, 2 and null all give an empty text.
  return !valor.isNull() && valor.toInt() == 1 ? _("Si") : QString();
}

// Abrir has to fill cmbPais before cmbPaisClick reads it. The towns of the first province are
// therefore already loaded when the inherited set-up runs.
void TfrmCP_Poblaciones_Gestion::FormCreate() {
  Filtro.Abrir(cmbPais);
  cmbPaisClick();
  TfrmGestion::FormCreate();
  Panel1->hide();
  cmbOptica->hide();
}

void TfrmCP_Poblaciones_Gestion::cmbPaisClick() {
  Filtro.ElegirPais(cmbPais, cmbProvincia);
  cmbProvinciaClick();
}

void TfrmCP_Poblaciones_Gestion::cmbProvinciaClick() {
  // Without a province the key is 0. The buttons are updated after the reload, so that they
  // reflect the new rows.
  ReabrirConClave(cdsDatos, "PVN_ID", TFiltroPaisProvincia::Clave(cmbProvincia));
  ActualizarBotones();
}
