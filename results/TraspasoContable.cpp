/*
 * Turns a period and a shop into accounting entries, shows them in a grid and writes them out as a
 * CSV file, a Eurowin file or ContaPlus tables. The constructor builds the date fields and one tab
 * per format, and FormCreate attaches the grid and fills in default paths. Each export button
 * first runs GenerarAsientos, which refills lineas_ and cdsAsientos, and goes on only if that
 * returned true. The writers take lineas_; cdsAsientos is just the copy that the grid displays.
 */
#include "results/TraspasoContable.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QTabWidget>
#include <QToolButton>
#include <exception>

#include "dataset/ClientDataSet.h"
#include "frame/data/Data.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/WzControles.h"
#include "platform/Errores.h"
#include "platform/Procesos.h"
#include "results/core/TraspasoContable_ContaPlus.h"

namespace {
QString S(const char* s) { return QString::fromUtf8(s); }
}  // namespace

TfrmTraspasoContable* TfrmTraspasoContable::Crear() { return TfrmGestion::Create<TfrmTraspasoContable>(nullptr); }

TfrmTraspasoContable::TfrmTraspasoContable(QWidget* owner) : TfrmGestion(owner) {
  setObjectName(S("frmTraspasoContable"));
  setWindowTitle(_("Traspaso contable"));
  // The journal lives in memory only; the list's own dataset is not read.
  cdsAsientos = new TClientDataSet(this);
  cdsAsientos->setObjectName(S("cdsAsientos"));
  Contabilidad::CrearDataSet(*cdsAsientos);
  // The rows are generated, not edited, so the inherited controls for choosing, adding, editing
  // and deleting are hidden both as buttons and as menu entries.
  for (QToolButton* b : {btnSeleccionar, btnAlta, btnEditar, btnEliminar}) b->hide();
  for (QAction* a : {mnuSeleccionar, mnuEditar, mnuInsertar, mnuEliminar}) a->setVisible(false);

  auto* panel = new QWidget(this);
  auto* capas = new QVBoxLayout(panel);
  capas->setContentsMargins(4, 4, 4, 4);
  lblAtencion = new QLabel(_("Atención:") + S("\n") + _("Va a realizar una operación de traspaso contable, asegúrese de") +
                               S("\n") + _("no seleccionar movimientos anteriores al último traspaso contable."),
                           panel);
  lblAtencion->setObjectName(S("lblAtencion"));
  lblAtencion->setStyleSheet(S("QLabel { color: #b8860b; font-weight: bold; }"));
  capas->addWidget(lblAtencion);

  auto* periodo = new QHBoxLayout;
  datDesde = new TWzDataAvancat(panel);
  datDesde->setObjectName(S("datDesde"));
  datHasta = new TWzDataAvancat(panel);
  datHasta->setObjectName(S("datHasta"));
  for (auto [texto, d] : {std::pair{_("Fecha desde"), datDesde}, std::pair{_("Fecha Hasta"), datHasta}}) {
    auto* l = new QLabel(texto, panel);
    l->setBuddy(d);
    periodo->addWidget(l);
    periodo->addWidget(d);
  }
  periodo->addStretch(1);
  capas->addLayout(periodo);

  tabTraspaso = new QTabWidget(panel);
  tabTraspaso->setObjectName(S("tabTraspaso"));
  tabTraspaso->setDocumentMode(true);
  // Builds one tab and hands its line edit and button back through the reference parameters, so
  // the members are set by the time the connects below use them. carpeta chooses both the label
  // and the dialog: true asks for a folder, false for a file to save.
  auto pagina = [this](const char* titulo, const char* nombreEdit, const char* nombreBoton, bool carpeta, QLineEdit*& edit,
                       QPushButton*& boton) {
    auto* p = new QWidget(tabTraspaso);
    auto* h = new QHBoxLayout(p);
    edit = new QLineEdit(p);
    edit->setObjectName(S(nombreEdit));
    auto* elegir = new QToolButton(p);
    elegir->setText(S("..."));
    boton = new QPushButton(_("Traspasar"), p);
    boton->setObjectName(S(nombreBoton));
    auto* l = new QLabel(carpeta ? _("Carpeta") : _("Archivo"), p);
    l->setBuddy(edit);
    h->addWidget(l);
    h->addWidget(edit, 1);
    h->addWidget(elegir);
    h->addWidget(boton);
    QLineEdit* e = edit;
    connect(elegir, &QToolButton::clicked, this, [this, e, carpeta] {
      const QString r = carpeta ? QFileDialog::getExistingDirectory(this, _("Carpeta"), e->text())
                                : QFileDialog::getSaveFileName(this, _("Archivo"), e->text(),
                                                               _("Todos los ficheros (*.*)") + S(";;") +
                                                                   _("Valores Separados por coma (*.csv)") + S(";;") +
                                                                   _("Archivo ContaPlus (*.dbf)"));
      // Cancelling a Qt file dialog returns an empty string; the path already in the box is then
      // kept.
      if (!r.isEmpty()) e->setText(QDir::toNativeSeparators(r));
    });
    tabTraspaso->addTab(p, _(titulo));
  };
  pagina("Excel", "txtArchivo_Excel", "btnTraspas_Excel", false, txtArchivo_Excel, btnTraspas_Excel);
  pagina("Eurowin", "txtArchivo_Eurowin", "btnTraspas_EuroWin", false, txtArchivo_Eurowin, btnTraspas_EuroWin);
  pagina("ContaPlus", "txtCarpeta_ContaPlus", "btnTraspas_ContaPlus", true, txtCarpeta_ContaPlus, btnTraspas_ContaPlus);
  capas->addWidget(tabTraspaso);
  // Position 1 puts the panel after the first item of the inherited layout. The cast is unchecked,
  // so the base layout must remain a QBoxLayout.
  static_cast<QBoxLayout*>(layout())->insertWidget(1, panel);

  connect(btnTraspas_Excel, &QPushButton::clicked, this, [this] { EjecutarProtegido([this] { btnTraspas_ExcelClick(); }); });
  connect(btnTraspas_EuroWin, &QPushButton::clicked, this, [this] { EjecutarProtegido([this] { btnTraspas_EuroWinClick(); }); });
  connect(btnTraspas_ContaPlus, &QPushButton::clicked, this,
          [this] { EjecutarProtegido([this] { btnTraspas_ContaPlusClick(); }); });
}

// This body runs before QObject deletes the child widgets and cdsAsientos, so the grid lets go of
// the dataset while both still exist.
TfrmTraspasoContable::~TfrmTraspasoContable() { gridResultats->SetDataSet(nullptr); }

void TfrmTraspasoContable::FormCreate() {
  TfrmGestion::FormCreate();
  // The grid is pointed at the in-memory journal after the base set-up has run and before columns
  // are hidden, since the names below are fields of cdsAsientos.
  gridResultats->SetDataSet(cdsAsientos);
  for (const char* oculto : {"Referencia", "Cta_Secundaria", "IVA", "RecEq", "Contrapartida_IVA"})
    gridResultats->MostrarColumna(S(oculto), false);
  const QString personal = TWzPathsSistema().Personal();
  txtArchivo_Excel->setText(QDir::toNativeSeparators(QDir(personal).filePath(S("Enlace.csv"))));
  txtArchivo_Eurowin->setText(QDir::toNativeSeparators(QDir(personal).filePath(S("Enlace.dat"))));
  txtCarpeta_ContaPlus->setText(QDir::toNativeSeparators(personal));
  datDesde->setDate(datDesde->minimumDate());
  datHasta->setDate(datHasta->minimumDate());
}

// An empty date stops here with the earlier journal untouched. Past that point lineas_ is cleared
// before the build, so an exception leaves no old entries that could be taken for those of the new
// period.
bool TfrmTraspasoContable::GenerarAsientos() {
  if (datDesde->Vacia() || datHasta->Vacia()) {
    MostrarAviso(_("Debe especificar el intervalo a traspasar"));
    return false;
  }
  // A null combo value means that no particular shop is chosen; it is passed on as -1.
  const QVariant optica = cmbOptica->currentData();
  TRelojEspera reloj;
  Contabilidad::CrearDataSet(*cdsAsientos);
  lineas_.clear();
  try {
    lineas_ = Contabilidad::GenerarAsientos(QSqlDatabase::database(QString::fromLatin1(TdmData::NombreConexion), false),
                                            optica.isNull() ? -1 : optica.toLongLong(), datDesde->Fecha(), datHasta->Fecha());
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
    return false;
  }
  Contabilidad::LlenarDataSet(*cdsAsientos, lineas_);
  return true;
}

namespace {
void NoGuardado() {
  MostrarError(_("No se ha podido guardar el Archivo.") + S("\n") + _("Asegúrese de que el disco o el archivo no estén bloqueados."));
}
}  // namespace

// A false result from EscribirCSV ends in the warning and skips the finished message. The box
// shows native separators, so the path is turned back to Qt's forward slashes before writing.
void TfrmTraspasoContable::btnTraspas_ExcelClick() {
  if (!GenerarAsientos()) return;
  TRelojEspera reloj;
  if (!Contabilidad::EscribirCSV(lineas_, QDir::fromNativeSeparators(txtArchivo_Excel->text()))) return NoGuardado();
  MostrarInformacion(_("Traspaso Finalizado"));
}

void TfrmTraspasoContable::btnTraspas_EuroWinClick() {
  if (!GenerarAsientos()) return;
  TRelojEspera reloj;
  if (!Contabilidad::EscribirEurowin(lineas_, QDir::fromNativeSeparators(txtArchivo_Eurowin->text()))) return NoGuardado();
  MostrarInformacion(_("Traspaso Finalizado"));
}

// The other two writers have their bool result tested; this one is handled through exceptions. On
// failure the message is shown and the return skips the finished notice.
void TfrmTraspasoContable::btnTraspas_ContaPlusClick() {
  if (!GenerarAsientos()) return;
  try {
    TRelojEspera reloj;
    Contabilidad::EscribirContaPlus(lineas_, Plataforma::CarpetaPrograma(), QDir::fromNativeSeparators(txtCarpeta_ContaPlus->text()));
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
    return;
  }
  MostrarInformacion(_("Traspaso Finalizado"));
}
