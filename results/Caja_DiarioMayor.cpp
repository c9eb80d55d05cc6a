/*
 * Lists an account's month day by day and starts from there the closing, reopening, cash count,
 * transfer, day view and print. The base form owns the query, the grid and the shared buttons,
 * while the till form fills the combos and adds its own three buttons. RefrescarDades is the
 * centre: it turns the combos into parameters, has AbrirDiario read the month and sets the till
 * buttons, and the actions that change data come back to it. Handlers take the account from the
 * combo and the day from the grid's current row, so both must be read before a refresh replaces
 * the rows.
 */
#include "results/Caja_DiarioMayor.h"

#include <QBoxLayout>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QToolButton>
#include <QValueAxis>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Grid.h"
#include "frame/forms/Informe_Ganchos.h"
#include "frame/forms/Rutines_Ventanas.h"
#include "report/ClientDataSetSource.h"
#include "report/Preview.h"
#include "report/Report.h"
#include "results/CajaEntidades_Transferencias.h"
#include "results/Caja_Cuadre.h"
#include "results/Caja_Diario.h"
#include "results/core/Caja_Diario_Cierre.h"

// Builds the chart in memory, lays it out in a view that never appears and returns a picture of
// it. A null or closed dataset gives a chart without points.
QImage GraficoDiarioMayor(TClientDataSet* diario) {
  auto* cobros = new QLineSeries;
  cobros->setName(_("Cobros"));
  cobros->setColor(Qt::red);
  auto* pagos = new QLineSeries;
  pagos->setName(_("Pagos"));
  pagos->setColor(QColor(0, 0, 128));
  if (diario && diario->Active()) {
    // Dia, iCobros and iPagos are the calculated fields set in the base form's constructor, so a
    // dataset without them can't be drawn. A row of 17 March lands at x = 17.
    const int dia = diario->FieldByName(QStringLiteral("Dia"))->Index();
    const int c = diario->FieldByName(QStringLiteral("iCobros"))->Index();
    const int p = diario->FieldByName(QStringLiteral("iPagos"))->Index();
    for (int r = 0; r < diario->RecordCount(); ++r) {
      const double x = diario->ValueAt(r, dia).toDouble();
      cobros->append(x, VariantAMoneda(diario->ValueAt(r, c)).ToDouble());
      pagos->append(x, VariantAMoneda(diario->ValueAt(r, p)).ToDouble());
    }
  }
  auto* grafico = new QChart;
  grafico->addSeries(cobros);
  grafico->addSeries(pagos);
  // Default axes are derived from the series already in the chart, so both have to be added first.
  grafico->createDefaultAxes();
  if (auto ejes = grafico->axes(Qt::Horizontal); !ejes.isEmpty())
    if (auto* x = qobject_cast<QValueAxis*>(ejes.first())) {
      // The fixed range gives months of any length the same scale. Eleven ticks split the 30 days
      // between 1 and 31 into ten steps of 3, so the labels are the whole numbers 1, 4, 7 up to
      // 31.
      x->setRange(1, 31);
      x->setLabelFormat(QStringLiteral("%d"));
      x->setTickCount(11);
    }
  // The picture is taken at once, and an animation could be caught before its end.
  grafico->setAnimationOptions(QChart::NoAnimation);
  // The view takes ownership of the chart and the chart of its series, so they are freed when the
  // function returns.
  QChartView vista(grafico);
  vista.setRenderHint(QPainter::Antialiasing);
  vista.resize(640, 360);
  // Has to be set before show(): the view is then laid out as if shown, but no window comes up.
  vista.setAttribute(Qt::WA_DontShowOnScreen);
  vista.show();
  QImage imagen = GraficoABitmap(&vista).toImage();
  return imagen;
}

// The empty entry goes in before the cache is looked up, so index 0 has a null key even when the
// accounts aren't loaded.
void LlenarComboCuentas(QComboBox* combo, const QString& filtro, const QString& textoVacio) {
  combo->clear();
  combo->addItem(textoVacio, QVariant());
  TClientDataSet* cuentas = dmData ? dmData->Lookup(QStringLiteral("cdsCuentas")) : nullptr;
  if (!cuentas || !cuentas->Active()) return;
  TClientDataSet clon;
  // Filter and order are set on the clone, which keeps them off the cdsCuentas that other users of
  // dmData share.
  clon.CloneCursor(cuentas);
  clon.SetFilter(filtro);
  clon.SetFiltered(true);
  // Descending CUE_CAJA puts accounts with 1 ahead of those with 0; within each group they go by
  // alias.
  clon.SetIndexFieldNames(QStringLiteral("CUE_CAJA DESC;CUE_ALIAS"));
  const int id = clon.FieldByName(QStringLiteral("CUE_ID"))->Index();
  const int alias = clon.FieldByName(QStringLiteral("CUE_ALIAS"))->Index();
  for (int r = 0; r < clon.RecordCount(); ++r) combo->addItem(clon.ValueAt(r, alias).toString(), clon.ValueAt(r, id));
}

// A combo without a selection and one on its empty entry both give null, so callers need just one
// isNull test.
QVariant ClaveCombo(const QComboBox* combo) { return combo->currentIndex() < 0 ? QVariant() : combo->currentData(); }

// --- shared ---------------------------------------------------------------------------------------

TfrmDiarioMayorBase::TfrmDiarioMayorBase(QWidget* owner) : TfrmFicha(owner) {
  btnImprimir->show();
  spDiarioMayor = new TClientDataSet(this);
  spDiarioMayor->setObjectName(QStringLiteral("spDiarioMayor"));
  spDiarioMayor->SetConnectionName(QString::fromLatin1(TdmData::NombreConexion));
  spDiarioMayor->SetCommandText(
      QStringLiteral("select * from \"CX_DiarioMayor\"(:MES, :ANO, :CUE_ID, :FPA_ID, :EMP_ID)"));
  // The calculated fields are declared before the dataset is first opened. Cerrado serves
  // CerradoActual; the other three feed the chart.
  spDiarioMayor->AddCalcField(QStringLiteral("Cerrado"), TFieldType::ftString, 2);
  spDiarioMayor->AddCalcField(QStringLiteral("Dia"), TFieldType::ftInteger);
  spDiarioMayor->AddCalcField(QStringLiteral("iCobros"), TFieldType::ftMoney);
  spDiarioMayor->AddCalcField(QStringLiteral("iPagos"), TFieldType::ftMoney);
  // A day counts as closed when it isn't later than ULTIMO_CIERRE. With a last closing on 10
  // March, the 9th and 10th give Si and the 11th gives No; without a last closing each day gives
  // No. An invalid FECHA also gives No, and 0 as Dia.
  spDiarioMayor->OnCalcFields = [](TClientDataSet& ds) {
    const QDate fecha = ds.FieldByName(QStringLiteral("FECHA"))->AsDate();
    TField* ultimo = ds.FieldByName(QStringLiteral("ULTIMO_CIERRE"));
    const bool cerrado = fecha.isValid() && !ultimo->IsNull() && fecha <= ultimo->AsDate();
    // CerradoActual compares with this exact text, so it stays untranslated and both places have
    // to change together.
    ds.FieldByName(QStringLiteral("Cerrado"))->SetAsString(cerrado ? QStringLiteral("Si") : QStringLiteral("No"));
    ds.FieldByName(QStringLiteral("Dia"))->SetAsInteger(fecha.day());
    ds.FieldByName(QStringLiteral("iCobros"))->SetAsMoney(ds.FieldByName(QStringLiteral("COBROS"))->AsMoney());
    ds.FieldByName(QStringLiteral("iPagos"))->SetAsMoney(ds.FieldByName(QStringLiteral("PAGOS"))->AsMoney());
  };

  auto* capas = new QVBoxLayout(Cuerpo());
  filtros_ = new QWidget(Cuerpo());
  auto* f = new QHBoxLayout(filtros_);
  f->setContentsMargins(0, 0, 0, 0);
  cmbMes = new QComboBox(filtros_);
  cmbMes->setObjectName(QStringLiteral("cmbMes"));
  cmbAno = new QComboBox(filtros_);
  cmbAno->setObjectName(QStringLiteral("cmbAno"));
  cmbCuentas = new QComboBox(filtros_);
  cmbCuentas->setObjectName(QStringLiteral("cmbCuentas"));
  txtEmpleado = new QLineEdit(filtros_);
  txtEmpleado->setObjectName(QStringLiteral("txtEmpleado"));
  txtEmpleado->setReadOnly(true);
  txtEmpleado->setText(NombreEmpleado);
  f->addWidget(new QLabel(_("Mes"), filtros_));
  f->addWidget(cmbMes);
  f->addWidget(new QLabel(_("Año"), filtros_));
  f->addWidget(cmbAno);
  f->addWidget(new QLabel(_("Cuenta"), filtros_));
  f->addWidget(cmbCuentas, 1);
  f->addWidget(new QLabel(_("Empleado"), filtros_));
  f->addWidget(txtEmpleado);
  capas->addWidget(filtros_);

  gridDatos = new TGridDatos(Cuerpo());
  gridDatos->setObjectName(QStringLiteral("gridDatos"));
  capas->addWidget(gridDatos, 1);

  auto* botones = new QHBoxLayout;
  btnDiario = new QPushButton(_("Ver Diario"), Cuerpo());
  btnDiario->setObjectName(QStringLiteral("btnDiario"));
  btnTransferencia = new QPushButton(_("Transferencia"), Cuerpo());
  btnTransferencia->setObjectName(QStringLiteral("btnTransferencia"));
  botones->addWidget(btnDiario);
  botones->addWidget(btnTransferencia);
  botones->addStretch(1);
  // The button row is the third item of the layout, after filters and grid. TfrmCaja_DiarioMayor
  // fetches it by index 2, so an item inserted earlier would break that lookup.
  capas->addLayout(botones);
  connect(btnDiario, &QPushButton::clicked, this, [this] { EjecutarProtegido([this] { btnDiarioClick(); }); });
  connect(gridDatos, &TGridDatos::Activada, this, [this] { EjecutarProtegido([this] { btnDiarioClick(); }); });
  // Not wrapped like the two above, because btnTransferenciaClick calls EjecutarProtegido itself.
  connect(btnTransferencia, &QPushButton::clicked, this, [this] { btnTransferenciaClick(); });
}

void TfrmDiarioMayorBase::btnTransferenciaClick() {
  // The guarded pointer lets a transfer be saved after this ledger has been closed: the callback
  // then does nothing.
  QPointer<TfrmDiarioMayorBase> yo(this);
  auto alGuardar = [yo] {
    if (yo) yo->RefrescarDades();
  };
  // May be null when no account is chosen; the transfer form is opened with it all the same.
  const QVariant origen = ClaveCombo(cmbCuentas);
  EjecutarProtegido([&] {
    // The ledger's real type decides which transfer form is created: the till one for
    // TfrmCaja_DiarioMayor, the entity one for other ledgers.
    if (dynamic_cast<TfrmCaja_DiarioMayor*>(this))
      TfrmCajaEntidades_Transferencias::CreateCaja(this, origen, QVariant(), alGuardar, nullptr);
    else
      TfrmCajaEntidades_Transferencias::CreateEntidad(this, origen, QVariant(), alGuardar, nullptr);
  });
}

// Reads a month and rebuilds the grid around it. It asks for the form's real type, so it can't be
// called from the base constructor, where dynamic_cast doesn't yet see the derived class.
void TfrmDiarioMayorBase::AbrirDiario(const QVariant& mes, const QVariant& ano, const QVariant& cuenta,
                                      const QVariant& formaPago, const QVariant& optica) {
  TRelojEspera reloj;
  spDiarioMayor->Close();
  spDiarioMayor->ParamByName(QStringLiteral("MES")).SetValue(mes);
  spDiarioMayor->ParamByName(QStringLiteral("ANO")).SetValue(ano);
  spDiarioMayor->ParamByName(QStringLiteral("CUE_ID")).SetValue(cuenta);
  spDiarioMayor->ParamByName(QStringLiteral("FPA_ID")).SetValue(formaPago);
  spDiarioMayor->ParamByName(QStringLiteral("EMP_ID")).SetValue(optica);
  spDiarioMayor->Open();
  // Hides the fields first, so that only those named below show. Hidden ones such as Cerrado and
  // ULTIMO_CIERRE remain available to the code.
  for (int i = 0; i < spDiarioMayor->FieldCount(); ++i) spDiarioMayor->Fields(i)->SetVisible(false);
  auto columna = [this](const char* campo, const QString& titulo, const QString& formato = QString()) {
    TField* c = spDiarioMayor->FieldByName(QString::fromLatin1(campo));
    c->SetVisible(true);
    c->SetDisplayLabel(titulo);
    if (!formato.isEmpty()) c->SetDisplayFormat(formato);
  };
  columna("FECHA", _("Fecha"));
  // The opening and closing balances and the employee column belong to the till ledger alone;
  // other ledgers show date, collections and payments.
  if (dynamic_cast<TfrmCaja_DiarioMayor*>(this)) columna("SALDO_INICIAL", _("Caja Inicial"), QStringLiteral(",0.00"));
  columna("COBROS", _("Cobros"), QStringLiteral(",0.00"));
  columna("PAGOS", _("Pagos"), QStringLiteral(",0.00"));
  if (dynamic_cast<TfrmCaja_DiarioMayor*>(this)) {
    columna("SALDO_FINAL", _("Caja Final"), QStringLiteral(",0.00"));
    columna("EMPLEADO", _("Diario Cerrado"));
  }
  // A new model forgets its footer.
  gridDatos->SetDataSet(spDiarioMayor);
  gridDatos->AnadirResumen(QStringLiteral("COBROS"), TTipoResumen::Suma);
  gridDatos->AnadirResumen(QStringLiteral("PAGOS"), TTipoResumen::Suma);
  gridDatos->Ordenar(QStringLiteral("FECHA"));
}

// A closed or empty dataset and a grid without a current row all give an invalid date, which the
// handlers test before they go on.
QDate TfrmDiarioMayorBase::FechaActual() const {
  if (!spDiarioMayor->Active() || spDiarioMayor->IsEmpty()) return {};
  const int fila = gridDatos->FilaActual();
  if (fila < 0) return {};
  return spDiarioMayor->ValueAt(fila, spDiarioMayor->FieldByName(QStringLiteral("FECHA"))->Index()).toDate();
}

// False also stands for "no row", so callers check FechaActual first. The answer comes from the
// rows last read and not from the database, which may have moved on since.
bool TfrmDiarioMayorBase::CerradoActual() const {
  const int fila = gridDatos->FilaActual();
  if (fila < 0) return false;
  return spDiarioMayor->ValueAt(fila, spDiarioMayor->FieldByName(QStringLiteral("Cerrado"))->Index()).toString() ==
         QLatin1String("Si");
}

void TfrmDiarioMayorBase::btnImprimirClick() {
  if (!btnImprimir->isVisible() || !btnImprimir->isEnabled()) return;
  try {
    TRelojEspera reloj;
    TfrxReport informe;
    TfrxClientDataSetSource fuente(QStringLiteral("fdsDiarioMayor"), spDiarioMayor);
    informe.RegistrarDatos(&fuente);
    informe.CargarPlantilla(CarpetaInformes() + QLatin1Char('/') + Plantilla());
    // The company name and the template come from the derived ledger; the rest of the print is
    // common to them.
    informe.SetVariable(QStringLiteral("Empresa"), EmpresaInforme());
    // The chart is drawn from the same open rows as the report and handed over as a finished image
    // before the pages are prepared.
    informe.SetVariable(QStringLiteral("Grafic"), GraficoDiarioMayor(spDiarioMayor));
    if (!GanchosInforme().antesDeImprimir) informe.antesDeImprimir = [](TfrxVista& v) { TraducirVistaInforme(v); };
    TfrxPreparedReport paginas = informe.Preparar();
    Vista = TfrxPreview::Mostrar(std::move(paginas), windowTitle(), this);
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
  }
}

// --- till ledger ----------------------------------------------------------------------------------

namespace {
// The order matters: the combo's index plus one is the month number sent to the query.
QStringList Meses() {
  return {_("Enero"), _("Febrero"), _("Marzo"),      _("Abril"),   _("Mayo"),      _("Junio"),
          _("Julio"), _("Agosto"),  _("Septiembre"), _("Octubre"), _("Noviembre"), _("Diciembre")};
}
// Puts a dot after the thousands and pads the rest to three digits: 2024 becomes 2.024 and 2005
// becomes 2.005. It is display text only; the year is worked out from the combo's index.
QString TextoAno(int ano) { return QStringLiteral("%1.%2").arg(ano / 1000).arg(ano % 1000, 3, 10, QLatin1Char('0')); }
}  // namespace

TfrmCaja_DiarioMayor::TfrmCaja_DiarioMayor(QWidget* owner) : TfrmDiarioMayorBase(owner) {
  setWindowTitle(_("Diario Mayor - Caja"));
  btnCerrar = new QPushButton(_("Cerrar Diario"), Cuerpo());
  btnCerrar->setObjectName(QStringLiteral("btnCerrar"));
  btnAbrir = new QPushButton(_("Abrir Diario"), Cuerpo());
  btnAbrir->setObjectName(QStringLiteral("btnAbrir"));
  btnCuadrar = new QPushButton(_("Cuadrar Caja"), Cuerpo());
  btnCuadrar->setObjectName(QStringLiteral("btnCuadrar"));
  // Relies on the base layout's order and types, which these casts don't check.
  auto* fila = static_cast<QHBoxLayout*>(static_cast<QVBoxLayout*>(Cuerpo()->layout())->itemAt(2)->layout());
  // Each insertion at 0 pushes the earlier ones to the right, so the row reads Cerrar, Abrir,
  // Cuadrar and then the base's two buttons.
  fila->insertWidget(0, btnCuadrar);
  fila->insertWidget(0, btnAbrir);
  fila->insertWidget(0, btnCerrar);
  connect(btnCerrar, &QPushButton::clicked, this, [this] { EjecutarProtegido([this] { btnCerrarClick(); }); });
  connect(btnAbrir, &QPushButton::clicked, this, [this] { EjecutarProtegido([this] { btnAbrirClick(); }); });
  connect(btnCuadrar, &QPushButton::clicked, this, [this] { EjecutarProtegido([this] { btnCuadrarClick(); }); });
}

void TfrmCaja_DiarioMayor::FormCreate() {
  TfrmDiarioMayorBase::FormCreate();
  const QDate hoy = QDate::currentDate();
  cmbMes->addItems(Meses());
  cmbMes->setCurrentIndex(hoy.month() - 1);
  // Years run downwards from 2100, so an index is 2100 minus the year: 2024 sits at 76.
  // RefrescarDades reverses this, and the limit 2100 has to be the same in the three places.
  for (int a = 2100; a >= 1900; --a) cmbAno->addItem(TextoAno(a));
  cmbAno->setCurrentIndex(2100 - hoy.year());
  // Only visible till accounts of the current IdOptica are offered.
  LlenarComboCuentas(cmbCuentas, QStringLiteral("CUE_CAJA = 1 and CUE_OCULTO = 0 and CUE_EMP_ID = %1").arg(IdOptica),
                     _("(Ninguno)"));
  // Picks the first real account; index 0, the empty entry, is left for when there are none.
  cmbCuentas->setCurrentIndex(cmbCuentas->count() > 1 ? 1 : 0);
  RefrescarDades();
  // Connected after the first load. The activated signal comes from the user's choice and not from
  // setCurrentIndex, so filling the combos starts no query.
  for (QComboBox* c : {cmbMes, cmbAno, cmbCuentas})
    connect(c, &QComboBox::activated, this, [this] { EjecutarProtegido([this] { RefrescarDades(); }); });
}

// Closes first, so that with no account chosen the old month doesn't stay on view. The three till
// buttons are enabled only when the month has rows.
void TfrmCaja_DiarioMayor::RefrescarDades() {
  spDiarioMayor->Close();
  const QVariant cuenta = ClaveCombo(cmbCuentas);
  // Turns positions back into values: index 2 is March and index 76 is 2024. Payment form and shop
  // go as null.
  if (!cuenta.isNull()) AbrirDiario(cmbMes->currentIndex() + 1, 2100 - cmbAno->currentIndex(), cuenta, QVariant(), QVariant());
  const bool hay = spDiarioMayor->Active() && !spDiarioMayor->IsEmpty();
  for (QPushButton* b : {btnCerrar, btnAbrir, btnCuadrar}) b->setEnabled(hay);
}

QString TfrmCaja_DiarioMayor::EmpresaInforme() const { return NombreOptica; }

// Checks the account, the row, the day's state and the user's right before asking, and writes only
// after the confirmation.
void TfrmCaja_DiarioMayor::btnCerrarClick() {
  const QVariant cuenta = ClaveCombo(cmbCuentas);
  const QDate dia = FechaActual();
  if (cuenta.isNull() || !dia.isValid() || !btnCerrar->isEnabled()) return;
  if (CerradoActual()) {
    MostrarAviso(_("Esta fecha ya está Cerrada"));
    return;
  }
  if (!Derechos.Modificar) {
    MostrarAviso(_("No tiene permisos para Modificar"));
    return;
  }
  if (!Confirmar(_("¿ Desea Cerrar el Diario del %1 ?").arg(dia.toString(QStringLiteral("dd/MM/yyyy"))))) return;
  TResultadoCierre r;
  {
    // The block ends the hourglass before the refresh and any message.
    TRelojEspera reloj;
    r = CerrarDiaCuenta(QString::fromLatin1(TdmData::NombreConexion), cuenta.toLongLong(), dia, IdEmpleado, IdOptica,
                        std::nullopt);
  }
  RefrescarDades();
  // The earlier check used the rows on screen, so the day may have been closed elsewhere
  // meanwhile. The refresh comes first, and the notice then appears over the current state.
  if (r == TResultadoCierre::YaCerrado) MostrarAviso(_("Esta fecha ya está Cerrada"));
}

// Mirror of btnCerrarClick, for a day that is closed. Later closed days reopen with it, as the
// question says: the ledger knows one last closing date, so the 10th can't be open while the 11th
// is closed.
void TfrmCaja_DiarioMayor::btnAbrirClick() {
  const QVariant cuenta = ClaveCombo(cmbCuentas);
  const QDate dia = FechaActual();
  if (cuenta.isNull() || !dia.isValid() || !btnAbrir->isEnabled()) return;
  if (!CerradoActual()) {
    MostrarAviso(_("Esta fecha no está Cerrada"));
    return;
  }
  if (!Derechos.Modificar) {
    MostrarAviso(_("No tiene permisos para Modificar"));
    return;
  }
  if (!Confirmar(_("¿ Desea Abrir el Diario del %1 y los días Cerrados después de él ?")
                     .arg(dia.toString(QStringLiteral("dd/MM/yyyy")))))
    return;
  bool abierto;
  {
    TRelojEspera reloj;
    abierto = AbrirDiaCuenta(QString::fromLatin1(TdmData::NombreConexion), cuenta.toLongLong(), dia);
  }
  RefrescarDades();
  // False means that the day was no longer closed when the call reached it.
  if (!abierto) MostrarAviso(_("Esta fecha no está Cerrada"));
}

void TfrmCaja_DiarioMayor::btnCuadrarClick() {
  const QVariant cuenta = ClaveCombo(cmbCuentas);
  const QDate dia = FechaActual();
  if (cuenta.isNull() || !dia.isValid() || !btnCuadrar->isEnabled()) return;
  if (CerradoActual()) {
    MostrarAviso(_("Esta fecha ya está Cerrada"));
    return;
  }
  // Closing is left to the count form, which calls back here so that the month is read again.
  TfrmCaja_Cuadre::CreateCuadre(this, cuenta.toLongLong(), cmbCuentas->currentText(), dia, [this] { RefrescarDades(); });
}

void TfrmCaja_DiarioMayor::btnDiarioClick() {
  const QVariant cuenta = ClaveCombo(cmbCuentas);
  const QDate dia = FechaActual();
  if (cuenta.isNull() || !dia.isValid()) return;
  // A valid FechaActual already implies a current row, so the index needs no further check.
  const int fila = gridDatos->FilaActual();
  const Money inicial = VariantAMoneda(spDiarioMayor->ValueAt(fila, spDiarioMayor->FieldByName(QStringLiteral("SALDO_INICIAL"))->Index()));
  const Money final_ = VariantAMoneda(spDiarioMayor->ValueAt(fila, spDiarioMayor->FieldByName(QStringLiteral("SALDO_FINAL"))->Index()));
  // Open and closed days can both be viewed. The row's balances travel along, so the day view
  // needn't work them out, and its refresh leads back to this ledger.
  TfrmCaja_Diario::CreateDiario(this, cuenta.toLongLong(), cmbCuentas->currentText(), dia, QVariant(), NombreOptica,
                                inicial, final_, [this] { RefrescarDades(); });
}
