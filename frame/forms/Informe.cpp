/*
 * Lets the user run one report template for a date range and a shop, as a preview, in the designer
 * or as a CSV file. FormCreate fills the controls with their defaults; from then on DatosPeriodo
 * reads them afresh each time it is called. Showing and exporting both begin with AbrirDatos,
 * which reopens the dataset with the current choices, and MostrarInforme then hands the data,
 * variables and template to frReport. The button handlers run that work through Intentar, which
 * turns a thrown error into a message.
 */
#include "frame/forms/Informe.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "frame/data/Aperturas.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Informe_Ganchos.h"
#include "report/Designer.h"
#include "report/Ganchos.h"
#include "report/Preview.h"

namespace {
// The report's dataset as the CSV export reads it: its fields as they are declared.
class TTablaDatos : public TTablaExportable {
 public:
  explicit TTablaDatos(const TClientDataSet* ds) : ds_(ds) {}
  QString Nombre() const override { return ds_->objectName(); }
  int NumCampos() const override { return ds_->FieldCount(); }
  QString NombreCampo(int c) const override { return ds_->Fields(c)->FieldName(); }
  QString EtiquetaCampo(int c) const override { return ds_->Fields(c)->DisplayLabel(); }
  bool CampoVisible(int c) const override { return ds_->Fields(c)->Visible(); }
  int NumFilas() const override { return ds_->RecordCount(); }
  // The column number counts the dataset's fields, while ValueAt is given the field's own Index(),
  // so the two numberings need not agree.
  QVariant Valor(int f, int c) const override { return ds_->ValueAt(f, ds_->Fields(c)->Index()); }

 private:
  // Borrowed: the dataset must outlive the table, and values are read from it at the moment they
  // are asked for.
  const TClientDataSet* ds_;
};

// Keys are compared as 64-bit integers, so a 7 and a "7" match. A null or invalid key matches
// nothing, not even another null, which keeps "(Todas)" from being taken for a shop.
bool MismaClave(const QVariant& a, const QVariant& b) {
  return a.isValid() && !a.isNull() && b.isValid() && !b.isNull() && a.toLongLong() == b.toLongLong();
}
}  // namespace

TfrmInforme::TfrmInforme(QWidget* owner) : TfrmFicha(owner) {
  setObjectName(QStringLiteral("frmInforme"));
  // Print and designer are shown by design here; the rights hide them again.
  btnImprimir->show();
  btnDisenador->show();
  btnExportar = new QToolButton(ToolBar1);
  btnExportar->setObjectName(QStringLiteral("btnExportar"));
  btnExportar->setToolTip(_("Exportar a Excel"));
  btnExportar->setIcon(btnGuardar->icon());
  btnExportar->setAutoRaise(true);
  if (auto* barra = qobject_cast<QHBoxLayout*>(ToolBar1->layout()))
    barra->insertWidget(barra->indexOf(btnDisenador) + 1, btnExportar);
  connect(btnExportar, &QToolButton::clicked, this, [this] { btnExportarClick(); });

  auto* l = new QVBoxLayout(Cuerpo());
  txtTitol = new QLabel(_("Titulo Informe"), Cuerpo());
  txtTitol->setObjectName(QStringLiteral("txtTitol"));
  QFont grande = txtTitol->font();
  grande.setBold(true);
  grande.setPointSizeF(grande.pointSizeF() * 1.4);
  txtTitol->setFont(grande);
  l->addWidget(txtTitol);

  auto* rejilla = new QGridLayout;
  lblDesde = new QLabel(_("Desde"), Cuerpo());
  lblDesde->setObjectName(QStringLiteral("lblDesde"));
  datDesde = new TWzDataAvancat(Cuerpo());
  datDesde->setObjectName(QStringLiteral("datDesde"));
  lblHasta = new QLabel(_("Hasta"), Cuerpo());
  lblHasta->setObjectName(QStringLiteral("lblHasta"));
  datHasta = new TWzDataAvancat(Cuerpo());
  datHasta->setObjectName(QStringLiteral("datHasta"));
  lblOptica = new QLabel(_("Óptica"), Cuerpo());
  lblOptica->setObjectName(QStringLiteral("lblOptica"));
  cmbOptica = new TWzLookupComboAvancat(Cuerpo());
  cmbOptica->setObjectName(QStringLiteral("cmbOptica"));
  cmbOptica->setPlaceholderText(_("(Todas)"));
  rejilla->addWidget(lblDesde, 0, 0);
  rejilla->addWidget(datDesde, 0, 1);
  rejilla->addWidget(lblHasta, 0, 2);
  rejilla->addWidget(datHasta, 0, 3);
  rejilla->addWidget(lblOptica, 1, 0);
  rejilla->addWidget(cmbOptica, 1, 1, 1, 3);
  rejilla->setColumnStretch(4, 1);
  l->addLayout(rejilla);
  opciones_ = new QWidget(Cuerpo());
  opciones_->setObjectName(QStringLiteral("Opciones"));
  l->addWidget(opciones_);
  l->addStretch(1);

  if (dmData && dmData->cdsEmpresas_Activas) {
    // The choice is remembered before the combo's own refill and put back after it.
    connect(dmData->cdsEmpresas_Activas, &TClientDataSet::DataSetChanged, this, [this] {
      // Both "(Todas)" and an empty combo give an invalid key, so the flag tells them apart: index
      // 0 without a key is "(Todas)", index -1 is no choice.
      todasElegida_ = cmbOptica->currentIndex() == 0 && !cmbOptica->itemData(0).isValid();
      opticaElegida_ = cmbOptica->currentIndex() >= 0 ? cmbOptica->currentData() : QVariant();
    });
    cmbOptica->SetLista(dmData->cdsEmpresas_Activas, QStringLiteral("ID"), QStringLiteral("EMP_NOMBRE_COMERCIAL"));
    // After the combo's own refill (connected first), so "(Todas)" comes back at the top.
    connect(dmData->cdsEmpresas_Activas, &TClientDataSet::DataSetChanged, this, &TfrmInforme::LlenarOpticas);
  }
  // The connection above reacts only to later changes, so the first fill is made here. Nothing has
  // been remembered yet, so the combo is left without a selection until FormCreate picks the shop.
  LlenarOpticas();

  dlgExportar = new QFileDialog(this, _("Exportar a Archivo"));
  dlgExportar->setObjectName(QStringLiteral("dlgExportar"));
  dlgExportar->setOption(QFileDialog::DontUseNativeDialog);
  dlgExportar->setAcceptMode(QFileDialog::AcceptSave);
  dlgExportar->setFileMode(QFileDialog::AnyFile);
  // A name typed without an extension gets this one: "ventas" is saved as "ventas.csv".
  dlgExportar->setDefaultSuffix(QStringLiteral("csv"));
  dlgExportar->setNameFilters({_("Valores separados por coma (.csv)") + QStringLiteral(" (*.csv)"),
                               _("Todos (*.*)") + QStringLiteral(" (*)")});

  // The call is virtual and made at print time, so a derived report's override is the one that
  // runs.
  frReport.antesDeImprimir = [this](TfrxVista& v) { frReportBeforePrint(v); };
}

void TfrmInforme::LlenarOpticas() {
  // Inserting the entry and restoring the choice must not look like a user's change to whoever
  // listens to the combo.
  QSignalBlocker bloqueo(cmbOptica);
  // A first entry without a key is the "(Todas)" of an earlier call, so repeated calls do not add
  // a second one.
  if (cmbOptica->count() == 0 || cmbOptica->itemData(0).isValid()) cmbOptica->insertItem(0, _("(Todas)"), QVariant());
  // With "(Todas)" remembered the index is already 0 and the search is skipped. Otherwise the
  // first shop with the remembered key wins, and if it has left the list the index stays -1,
  // showing nothing rather than another shop.
  int indice = todasElegida_ ? 0 : -1;
  for (int i = 1; i < cmbOptica->count() && indice < 0; ++i)
    if (MismaClave(cmbOptica->itemData(i), opticaElegida_)) indice = i;
  cmbOptica->setCurrentIndex(indice);
}

// --- period and shop ------------------------------------------------------------------------------

void TfrmInforme::FormCreate() {
  TfrmFicha::FormCreate();
  const TPeriodoInforme p = PeriodoPorDefecto(Servicios().Marco.HoyInformes ? Servicios().Marco.HoyInformes() : QDate::currentDate());
  datDesde->setDate(p.desde);
  datHasta->setDate(p.hasta);
  int indice = -1;
  // The search starts at 1 to pass over "(Todas)". A current shop that is not in the list leaves
  // the combo empty.
  for (int i = 1; i < cmbOptica->count() && indice < 0; ++i)
    if (MismaClave(cmbOptica->itemData(i), QVariant(IdOptica))) indice = i;
  cmbOptica->setCurrentIndex(indice);
  cmbOptica->setEnabled(NivelSeguridad == 5);
}

QVariant TfrmInforme::EmpresaElegida() const {
  // Only an administrator reports on another shop or on all of them, whatever the combo shows.
  if (NivelSeguridad != 5) return QVariant(IdOptica);
  // A null result means every shop; an empty combo gives it just as "(Todas)" does.
  const QVariant clave = cmbOptica->currentIndex() >= 0 ? cmbOptica->currentData() : QVariant();
  return clave.isValid() && !clave.isNull() ? QVariant(clave.toLongLong()) : QVariant();
}

QString TfrmInforme::TextoEmpresa() const {
  const QVariant empresa = EmpresaElegida();
  // The combo's text is used only if its key is the shop really reported on, since below level 5
  // that shop comes from IdOptica and not from the combo.
  if (cmbOptica->currentIndex() >= 0 && MismaClave(cmbOptica->currentData(), empresa)) return cmbOptica->currentText();
  if (empresa.isNull() || !empresa.isValid()) return _("(Todas)");
  return NombreOptica;  // the current shop, not among the active ones
}

TDatosPeriodo TfrmInforme::DatosPeriodo() const {
  // isHidden() is true only for a control hidden explicitly, so the test also holds before the
  // window is first shown, when isVisible() would still be false.
  return DatosPeriodoInforme(EmpresaElegida(), TextoEmpresa(), datDesde->Fecha(), datHasta->Fecha(),
                             !datHasta->isHidden());
}

QString TfrmInforme::RutaInforme() const {
  const QString carpeta = dmData ? dmData->CarpetaPrograma() : QCoreApplication::applicationDirPath();
  return QDir(carpeta).filePath(QStringLiteral("Reports/") + ArchivoInforme);
}

// --- data and report ------------------------------------------------------------------------------

void TfrmInforme::AbrirDatos() {
  // In a one-day report the end date follows the start, so an old value in the hidden control
  // cannot stretch the period.
  if (datHasta->isHidden()) datHasta->setDate(datDesde->date());
  if (!DatosInforme) throw std::logic_error("TfrmInforme: sin DatosInforme");
  const TDatosPeriodo d = DatosPeriodo();
  // Closed before the parameters change, so that Open runs the query again with the new values.
  DatosInforme->Close();
  for (auto it = d.parametros.cbegin(); it != d.parametros.cend(); ++it)
    DatosInforme->ParamByName(it.key()).SetValue(it.value());
  DatosInforme->Open();
}

void TfrmInforme::MostrarInforme(bool disenar) {
  // Comes first because an override may switch DatosInforme or ArchivoInforme, and both are read
  // below.
  AbrirDatos();
  auto fuente = std::make_unique<TfrxClientDataSetSource>(QStringLiteral("fdsReport"), DatosInforme);
  frReport.RegistrarDatos(fuente.get());
  // frReport receives a plain pointer, so the window keeps the source alive. The previous source
  // is destroyed only here, once the new one is registered.
  fdsReport_ = std::move(fuente);
  const TDatosPeriodo d = DatosPeriodo();
  for (auto it = d.variables.cbegin(); it != d.variables.cend(); ++it) frReport.SetVariable(it.key(), it.value());
  frReport.CargarPlantilla(RutaInforme());
  if (disenar) {
    // Saving replaces the template; it needs the print right, the one that shows the designer.
    auto* disenador = new TfrxDesigner(RutaInforme(), Derechos.PuedeGuardarPlantilla(), this);
    // The designer deletes itself when closed, and the QPointer in Disenador then becomes null.
    disenador->setAttribute(Qt::WA_DeleteOnClose);
    disenador->show();
    Disenador = disenador;
    return;
  }
  TfrxPreparedReport paginas = frReport.Preparar();
  Vista = TfrxPreview::Mostrar(std::move(paginas), txtTitol->text(), this);
}

void TfrmInforme::frReportBeforePrint(TfrxVista& vista) {
  // The program installs the same translation for every report at start; not twice.
  if (!GanchosInforme().antesDeImprimir) TraducirVistaInforme(vista);
}

// --- buttons --------------------------------------------------------------------------------------

void TfrmInforme::Intentar(const std::function<void()>& accion) {
  try {
    accion();
  } catch (const EfrxError& e) {
    MostrarError(e.Mensaje());
  } catch (const EDatabaseError& e) {
    MostrarError(e.Message());
  } catch (const EFicha& e) {
    MostrarError(e.Mensaje());
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
  }
}

void TfrmInforme::btnImprimirClick() {
  // Rights act on the button itself, so a call that does not come from a click is refused as well.
  if (btnImprimir->isHidden() || !btnImprimir->isEnabled()) return;
  Intentar([this] { MostrarInforme(false); });
}

void TfrmInforme::btnDisenadorClick() {
  if (btnDisenador->isHidden() || !btnDisenador->isEnabled()) return;
  Intentar([this] { MostrarInforme(true); });
}

void TfrmInforme::btnExportarClick() {
  if (EjecutarModal(dlgExportar) != QDialog::Accepted) return;
  const QStringList ficheros = dlgExportar->selectedFiles();
  if (ficheros.isEmpty() || ficheros.first().isEmpty()) return;
  // Intentar returns nothing, so this flag tells whether the data opened. If AbrirDatos throws it
  // stays false, and no file is written after the error message.
  bool abiertos = false;
  Intentar([&] {
    AbrirDatos();
    abiertos = true;
  });
  if (!abiertos) return;
  // A failed write is reported by the export itself.
  if (ExportarCSV(TTablaDatos(DatosInforme), ficheros.first())) MostrarInformacion(_("Exportación finalizada"));
}
