/*
 * Keeps the catalogue of contact-lens anomalies: a card that edits one entry and a list that opens
 * it. The kind of an entry lives in three flag columns; the card shows them as radio buttons, and
 * TipoPulsado writes them back through FlagsTipoAnomalia. The picture is kept as file bytes in
 * ANO_IMAGEN and decoded only to be shown. After a save, both the card and the list refresh the
 * cached catalogue that other windows read. Printing runs its own query by key, so it does not
 * depend on the state of either window.
 */
#include "customers/Anomalias.h"

#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "customers/Clientes_V_Comun.h"
#include "dataset/Field.h"
#include "frame/data/Data.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Informe_Ganchos.h"
#include "frame/forms/WzControles.h"
#include "report/ClientDataSetSource.h"
#include "report/Ganchos.h"
#include "report/Preview.h"
#include "report/Report.h"

namespace {

QString S(const char* c) { return QString::fromLatin1(c); }

// Null and any number other than 1 count as not set.
bool Uno(const QVariant& v) { return !v.isNull() && v.toInt() == 1; }

bool Editando(const TClientDataSet* ds) {
  return ds->State() == TDataSetState::dsEdit || ds->State() == TDataSetState::dsInsert;
}

// The cached catalogue the keratometry card and the pickers read, after a save.
void RefrescarCatalogo() {
  // No data module, or a catalogue that nobody has opened yet, means there is nothing to refresh.
  TClientDataSet* c = dmData ? dmData->Lookup(S("cdsAnomalias")) : nullptr;
  if (c && c->Active()) Seguro([c] { c->Refresh(); });
}

}  // namespace

// The order decides when more than one flag is set: 1, 1, 0 gives "Polo Anterior". The list's SQL
// repeats the same order and words in TIPO_ANOMALIA, so a change here has to be made there too.
QString TextoTipoAnomalia(const QVariant& poloAnterior, const QVariant& lente, const QVariant& otros) {
  if (Uno(poloAnterior)) return S("Polo Anterior");
  if (Uno(lente)) return S("Lente de Contacto");
  if (Uno(otros)) return S("Otros");
  return QString();
}

// At most one flag comes out as 1, whatever comes in: true, true, false gives {1, 0, 0}.
TTipoAnomalia FlagsTipoAnomalia(bool poloAnterior, bool lente, bool otros) {
  if (poloAnterior) return {1, 0, 0};
  if (lente) return {0, 1, 0};
  if (otros) return {0, 0, 1};
  return {};
}

// --- card -----------------------------------------------------------------------------------------

TfrmAnomalia::TfrmAnomalia(QWidget* owner) : TfrmFicha(owner) {
  setObjectName(S("frmAnomalia"));
  TituloFicha = _("Anomalía");
  setWindowTitle(TituloFicha);
  // The list sets the same number, so the two have to change together.
  TablaHistorico = 8;
  cdsDatos->SetCommandText(S("SELECT * FROM CC_ANOMALIAS WHERE ANO_ID = :ID"));
  cdsDatos->SetUpdateTableName(S("CC_ANOMALIAS"));
  cdsDatos->SetKeyFields(S("ANO_ID"));
  spGeneraID.StoredProcName = S("CC_ANOMALIAS_AutoInc");
  btnImprimir->show();
  btnDisenador->show();

  auto* l = new QVBoxLayout(Cuerpo());
  auto* fila = new QHBoxLayout();
  fila->addWidget(new QLabel(_("Anomalía"), Cuerpo()));
  fila->addWidget(CrearControl<TWzEditAvancat>(Cuerpo(), "txtAnomalia", dsDatos, S("ANO_ANOMALIA")), 1);
  l->addLayout(fila);
  l->addWidget(new QLabel(_("Descripción"), Cuerpo()));
  l->addWidget(CrearControl<TWzMemoAvancat>(Cuerpo(), "memDescripcion", dsDatos, S("ANO_DESCRIPCION")), 1);

  auto* grp = new QGroupBox(_("Tipo de Anomalía "), Cuerpo());
  grp->setObjectName(S("grpTipoAnomalia"));
  auto* gl = new QHBoxLayout(grp);
  // Makes one button of the group. It listens to clicked, which Qt emits for the user's action and
  // not for setChecked, so filling the card from the row does not count as a choice.
  auto radio = [&](const char* nombre, const char* texto) {
    auto* r = new QRadioButton(_(QString::fromUtf8(texto)), grp);
    r->setObjectName(S(nombre));
    gl->addWidget(r);
    connect(r, &QRadioButton::clicked, this, [this] { Seguro([this] { TipoPulsado(); }); });
    return r;
  };
  rbLentilla = radio("rbLentilla", "Lentilla");
  rbPoloAnterior = radio("rbPoloAnterior", "Polo Anterior");
  rbOtros = radio("rbOtros", "Otros");
  l->addWidget(grp);

  auto* foto = new QHBoxLayout();
  imgAnomalia = new QLabel(Cuerpo());
  imgAnomalia->setObjectName(S("imgAnomalia"));
  imgAnomalia->setMinimumSize(200, 150);
  imgAnomalia->setFrameShape(QFrame::Box);
  imgAnomalia->setAlignment(Qt::AlignCenter);
  foto->addWidget(imgAnomalia, 1);
  auto* botones = new QVBoxLayout();
  btnSeleccionarImagen = new QPushButton(_("Seleccionar Imagen Anomalía (formato *.jpg)"), Cuerpo());
  btnSeleccionarImagen->setObjectName(S("btnSeleccionarImagen"));
  btnQuitarImagen = new QPushButton(_("Quitar Imagen Anomalía"), Cuerpo());
  btnQuitarImagen->setObjectName(S("btnQuitarImagen"));
  botones->addWidget(btnSeleccionarImagen);
  botones->addWidget(btnQuitarImagen);
  botones->addStretch();
  foto->addLayout(botones);
  l->addLayout(foto, 2);
  connect(btnSeleccionarImagen, &QPushButton::clicked, this, [this] {
    Seguro([this] {
      const QString f = QFileDialog::getOpenFileName(this, _("Seleccione Fotografía"), QString(), _("Imagen jpg") + S(" (*.jpg)"));
      // An empty name means the dialog was cancelled, and nothing is said or changed.
      if (!f.isEmpty() && !CargarImagen(f)) MostrarAviso(_("No se ha podido leer la imagen: ") + f);
    });
  });
  connect(btnQuitarImagen, &QPushButton::clicked, this, [this] { Seguro([this] { QuitarImagen(); }); });
}

// Brings the picture and the buttons in line with the current row. They are not bound to the
// dataset as the text controls are, so they have to be filled by hand here.
void TfrmAnomalia::RefrescarRelacionats() {
  TfrmFicha::RefrescarRelacionats();
  if (!cdsDatos->Active()) return;
  MostrarImagen();
  // While this is set TipoPulsado returns at once, so showing a row cannot put it into edit.
  cargando_ = true;
  auto flag = [this](const char* c) { return Uno(cdsDatos->FieldByName(S(c))->Value()); };
  // Exclusive buttons cannot all be unchecked one by one: the group lets go for a moment.
  for (QRadioButton* r : {rbPoloAnterior, rbLentilla, rbOtros}) r->setAutoExclusive(false);
  // The buttons show the stored flags as they are; a row with none of them set leaves all three
  // unchecked.
  rbPoloAnterior->setChecked(flag("ANO_POLO_ANT"));
  rbLentilla->setChecked(flag("ANO_LEN"));
  rbOtros->setChecked(flag("ANO_OTROS"));
  for (QRadioButton* r : {rbPoloAnterior, rbLentilla, rbOtros}) r->setAutoExclusive(true);
  cargando_ = false;
}

// The label is emptied first, so a row without a picture, or with bytes that cannot be decoded,
// does not keep the picture of the row before.
void TfrmAnomalia::MostrarImagen() {
  imgAnomalia->clear();
  const QByteArray bytes = cdsDatos->FieldByName(S("ANO_IMAGEN"))->Value().toByteArray();
  if (bytes.isEmpty()) return;
  QImage img;
  // JPG is tried first; if that fails, Qt works out the format from the bytes. The picture is
  // scaled to the label's size at this moment, keeping its proportions.
  if (img.loadFromData(bytes, "JPG") || img.loadFromData(bytes))
    imgAnomalia->setPixmap(QPixmap::fromImage(img).scaled(imgAnomalia->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Compares before it writes. On a row with 0, 1, 0, a click on "Otros" gives {0, 0, 1} and writes
// all three columns, so the old flag is cleared together with the new one set. A click on the
// button already chosen gives the same flags and returns before Edit, so the row does not become
// modified.
void TfrmAnomalia::TipoPulsado() {
  if (cargando_ || !cdsDatos->Active()) return;
  const TTipoAnomalia t = FlagsTipoAnomalia(rbPoloAnterior->isChecked(), rbLentilla->isChecked(), rbOtros->isChecked());
  // Reads each flag as 1 or 0, so a null column equals an unset button.
  auto valor = [this](const char* c) { return Uno(cdsDatos->FieldByName(S(c))->Value()) ? 1 : 0; };
  const TTipoAnomalia actual{valor("ANO_POLO_ANT"), valor("ANO_LEN"), valor("ANO_OTROS")};
  if (t == actual) return;
  if (!Editando(cdsDatos)) cdsDatos->Edit();
  cdsDatos->FieldByName(S("ANO_POLO_ANT"))->SetValue(t.poloAnterior);
  cdsDatos->FieldByName(S("ANO_LEN"))->SetValue(t.lente);
  cdsDatos->FieldByName(S("ANO_OTROS"))->SetValue(t.otros);
}

bool TfrmAnomalia::CargarImagen(const QString& fichero) {
  QFile f(fichero);
  // The file is opened before the row is touched: a failure leaves the row and its state as they
  // were.
  if (!f.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = f.readAll();
  if (!Editando(cdsDatos)) cdsDatos->Edit();
  cdsDatos->FieldByName(S("ANO_IMAGEN"))->SetValue(bytes);
  MostrarImagen();
  return true;
}

void TfrmAnomalia::QuitarImagen() {
  if (!cdsDatos->Active()) return;
  // A new or already edited row stays in its state; only a row being browsed has to enter edit.
  if (!Editando(cdsDatos)) cdsDatos->Edit();
  cdsDatos->FieldByName(S("ANO_IMAGEN"))->Clear();
  imgAnomalia->clear();
}

// Asks for a kind only on a row being edited or inserted. An older entry with no kind can be
// viewed and left, but once it is changed it cannot be saved without one. The test reads the
// columns and not the buttons, since the columns are what is saved.
bool TfrmAnomalia::Validar() {
  if (!TfrmFicha::Validar()) return false;
  if (!cdsDatos->Active() || !Editando(cdsDatos)) return true;
  auto uno = [this](const char* c) { return Uno(cdsDatos->FieldByName(S(c))->Value()); };
  if (!uno("ANO_POLO_ANT") && !uno("ANO_LEN") && !uno("ANO_OTROS")) {
    MostrarAviso(_("Por favor, indique el Tipo de Anomalía."));
    rbLentilla->setFocus();
    return false;
  }
  return true;
}

bool TfrmAnomalia::GrabarDatos() {
  // The catalogue is refreshed only after the base class has saved, as before that it would read
  // the old row again.
  if (!TfrmFicha::GrabarDatos()) return false;
  RefrescarCatalogo();
  return true;
}

void TfrmAnomalia::btnImprimirClick() {
  // The stored row is printed: what is not saved yet is not.
  if (Clave() > 0) Seguro([this] { Imprimir(this, Clave()); });
}

void TfrmAnomalia::btnDisenadorClick() { MostrarDisenador(CarpetaInformes() + S("/Anomalia.frf")); }

// The dataset is declared before the source that points to it, and the source before the report.
// C++ destroys them in the reverse order, so neither is left pointing to something already gone.
void TfrmAnomalia::Imprimir(QWidget* owner, qint64 id) {
  TRelojEspera reloj;
  TClientDataSet fds;
  fds.setObjectName(S("fdsAnomalia"));
  fds.SetConnectionName(S(TdmData::NombreConexion));
  fds.SetCommandText(S("SELECT * FROM CC_ANOMALIAS WHERE ANO_ID = :ANO_ID"));
  fds.ParamByName(S("ANO_ID")).SetValue(id);
  fds.Open();
  TfrxClientDataSetSource fuente(S("fdsAnomalia"), &fds);
  TfrxReport informe;
  // The report gets the translating hook only when no shared one is set.
  if (!GanchosInforme().antesDeImprimir) informe.antesDeImprimir = [](TfrxVista& v) { TraducirVistaInforme(v); };
  informe.RegistrarDatos(&fuente);
  // This has to be the same name the source was given above.
  informe.datasetPrincipal = S("fdsAnomalia");
  informe.CargarPlantilla(CarpetaInformes() + QLatin1Char('/') + S("Anomalia.frf"));
  TfrxPreview::Mostrar(informe.Preparar(), _("Anomalía"), owner);
  fds.Close();
}

// --- list -----------------------------------------------------------------------------------------

TfrmAnomalia_Gestion::TfrmAnomalia_Gestion(QWidget* owner) : TfrmGestion(owner) {
  setObjectName(S("frmAnomalia_Gestion"));
  setWindowTitle(_("Gestión de Anomalías"));
  // The catalogue's own columns and the kind in words, as written (not translated).
  cdsDatos->SetCommandText(
      S("SELECT ANO_ID, ANO_EMP_ID, ANO_ANOMALIA, ANO_POLO_ANT, ANO_LEN, ANO_OTROS, ANO_OCULTO, "
        "TRIM(CASE WHEN ANO_POLO_ANT = 1 THEN 'Polo Anterior' WHEN ANO_LEN = 1 THEN 'Lente de Contacto' "
        "WHEN ANO_OTROS = 1 THEN 'Otros' ELSE '' END) AS TIPO_ANOMALIA "
        "FROM CC_ANOMALIAS ORDER BY ANO_ANOMALIA"));
  cdsDatos->SetUpdateTableName(S("CC_ANOMALIAS"));
  // The key has to be among the selected columns, as it is what identifies the row to the card and
  // to printing.
  cdsDatos->SetKeyFields(S("ANO_ID"));
  ClaseFicha = TfrmFicha::Apertura<TfrmAnomalia>();
  CampoDescripcion = S("ANO_ANOMALIA");
  TablaHistorico = 8;
  // The query also reads the hidden entries; this filter is what leaves them out of the list.
  FiltrosExtra << S("ANO_OCULTO = 0");
}

void TfrmAnomalia_Gestion::FormCreate() {
  cdsDatos->Open();
  // Every field is hidden and only the two named below are shown again, so a column added to the
  // SELECT stays out of sight until it gets a title here.
  for (int i = 0; i < cdsDatos->FieldCount(); ++i) cdsDatos->Fields(i)->SetVisible(false);
  for (const auto& [c, t] : {std::pair{"ANO_ANOMALIA", "Anomalía"}, std::pair{"TIPO_ANOMALIA", "Tipo de Anomalía"}}) {
    TField* f = cdsDatos->FieldByName(S(c));
    f->SetVisible(true);
    f->SetDisplayLabel(_(QString::fromUtf8(t)));
  }
  TfrmGestion::FormCreate();
}

void TfrmAnomalia_Gestion::FichaGuardada(const QVariant& id) {
  RefrescarCatalogo();
  TfrmGestion::FichaGuardada(id);
}

void TfrmAnomalia_Gestion::btnImprimirClick() {
  const QVariant id = ClaveActual();
  // The key is null when there is no current row, as in an empty list.
  if (id.isNull()) return;
  Seguro([&] { TfrmAnomalia::Imprimir(this, id.toLongLong()); });
}
