/*
 * Reconciles one till on one day: the user counts coins, notes and card takings, and the total is
 * compared with the balance the database expects. CreateCuadre stores the account and the day,
 * then CargarDatosCaja reads the figures and triggers both recalculations, one for the count and
 * one for the closing amount. Saving validates, asks and closes the day through CerrarCaja;
 * printing does the same but gathers its report data first. The members estimada_ and diferencia_
 * link these paths: loading sets the first, counting derives the second, and the adjustment and
 * the report use them.
 */
#include "results/Caja_Cuadre.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QScopedValueRollback>
#include <QSpinBox>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Informe_Ganchos.h"
#include "results/Informes.h"
#include "frame/forms/WzControles.h"
#include "report/ClientDataSetSource.h"
#include "report/Preview.h"
#include "report/Report.h"
#include "results/CajasEntidades_ES.h"
#include "results/core/Caja_Cuadre_Calculo.h"
#include "results/Caja_DiarioMayor.h"
#include "results/core/Caja_Diario_Cierre.h"

namespace {

// Filtrar_Lletres: a count takes only the digits 0-9 and backspace (and the keys that move).
class TFiltroLletres : public QObject {
 public:
  using QObject::QObject;
  // Returning true swallows the key before the spin box sees it, so a minus sign, a comma or a
  // letter has no effect. Arrow and function keys carry no text and pass, as do Ctrl combinations.
  // The explicit 0 to 9 range also rejects digits of other scripts.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(e);
      const QString t = k->text();
      const bool control = t.isEmpty() || k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Tab ||
                           k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter ||
                           (k->modifiers() & Qt::ControlModifier) || k->key() == Qt::Key_Delete;
      if (!control && !(t.size() == 1 && t[0] >= QLatin1Char('0') && t[0] <= QLatin1Char('9'))) return true;
    }
    return QObject::eventFilter(o, e);
  }
};

// These three tables and Cantidades share one index, from the smallest coin to the largest note:
// index 10 is txt_20, "20 €" and Cantidad_20. A change of order in one must be made in all, or
// counts end up under the wrong value on screen or in the report.
const char* const kNombres[15] = {"txt_001", "txt_002", "txt_005", "txt_010", "txt_020", "txt_050", "txt_1",  "txt_2",
                                  "txt_5",   "txt_10",  "txt_20",  "txt_50",  "txt_100", "txt_200", "txt_500"};
const char* const kEtiquetas[15] = {"0,01 €", "0,02 €", "0,05 €", "0,10 €", "0,20 €", "0,50 €", "1 €",  "2 €",
                                    "5 €",    "10 €",   "20 €",   "50 €",   "100 €",  "200 €",  "500 €"};
const char* const kVariables[15] = {"Cantidad_001", "Cantidad_002", "Cantidad_005", "Cantidad_010", "Cantidad_020",
                                    "Cantidad_050", "Cantidad_1",   "Cantidad_2",   "Cantidad_5",   "Cantidad_10",
                                    "Cantidad_20",  "Cantidad_50",  "Cantidad_100", "Cantidad_200", "Cantidad_500"};

// Builds a read-only, right-aligned amount box. Its text may still be read back as a number: the
// report takes the till total from txtTotalCaja.
QLineEdit* Cifra(QWidget* padre, const char* nombre) {
  auto* e = new QLineEdit(padre);
  e->setObjectName(QString::fromLatin1(nombre));
  e->setReadOnly(true);
  e->setAlignment(Qt::AlignRight);
  return e;
}

}  // namespace

// Builds the controls only. Account, day and figures are missing until CreateCuadre sets them, so
// the form is not usable from the constructor alone.
TfrmCaja_Cuadre::TfrmCaja_Cuadre(QWidget* owner) : TfrmFicha(owner) {
  btnImprimir->show();
  auto* capas = new QHBoxLayout(Cuerpo());
  auto* conteo = new QGroupBox(_("Recuento"), Cuerpo());
  auto* g = new QGridLayout(conteo);
  auto* filtro = new TFiltroLletres(this);
  for (int i = 0; i < 15; ++i) {
    auto* s = new QSpinBox(conteo);
    s->setObjectName(QString::fromLatin1(kNombres[i]));
    s->setRange(0, 999999);
    s->setAlignment(Qt::AlignRight);
    s->installEventFilter(filtro);
    Cantidades[size_t(i)] = s;
    // The first eight values fill rows 0 to 7 of the left pair of columns and the other seven the
    // right pair. Index 10 (20 €) gives row 2, label in column 2 and box in column 3.
    g->addWidget(new QLabel(QString::fromUtf8(kEtiquetas[i]), conteo), i % 8, (i / 8) * 2);
    g->addWidget(s, i % 8, (i / 8) * 2 + 1);
    connect(s, &QSpinBox::valueChanged, this, [this] { Quantitats_Change(); });
    // An emptied count is 0 again (the box itself keeps an empty text and its last value).
    if (auto* texto = s->findChild<QLineEdit*>())
      connect(texto, &QLineEdit::textChanged, this, [s, texto](const QString& t) {
        if (!t.trimmed().isEmpty()) return;
        texto->setText(QStringLiteral("0"));
        s->setValue(0);
        texto->selectAll();
      });
  }
  auto* importes = new QFormLayout;
  txt_Efectivo = new TWzEdit(conteo);
  txt_Efectivo->setObjectName(QStringLiteral("txt_Efectivo"));
  txt_Tarjeta = new TWzEdit(conteo);
  txt_Tarjeta->setObjectName(QStringLiteral("txt_Tarjeta"));
  for (TWzEdit* e : {txt_Efectivo, txt_Tarjeta}) {
    e->SetCanviarPuntsPerComes(true);  // PuntsPerComes
    e->setAlignment(Qt::AlignRight);
    e->setText(QStringLiteral("0,00"));
    // textEdited fires for typing but not for setText, so the cash amount written by
    // Quantitats_Change does not come back here as a user edit.
    connect(e, &QLineEdit::textEdited, this, [this] { Quantitats_Change(); });
  }
  txtTotalCaja = Cifra(conteo, "txtTotalCaja");
  importes->addRow(_("Efectivo"), txt_Efectivo);
  importes->addRow(_("Tarjetas"), txt_Tarjeta);
  importes->addRow(_("Total Caja"), txtTotalCaja);
  // Row 8 lies below the eight rows of counts and spans their four columns.
  g->addLayout(importes, 8, 0, 1, 4);
  capas->addWidget(conteo);

  auto* derecha = new QVBoxLayout;
  auto* datos = new QGroupBox(_("Datos de Caja"), Cuerpo());
  auto* d = new QFormLayout(datos);
  txtApertura = Cifra(datos, "txtApertura");
  txtEntradas = Cifra(datos, "txtEntradas");
  txtEntradasEfectivo = Cifra(datos, "txtEntradasEfectivo");
  txtEntradasTarjetas = Cifra(datos, "txtEntradasTarjetas");
  txtEntradasOtros = Cifra(datos, "txtEntradasOtros");
  txtSalidas = Cifra(datos, "txtSalidas");
  txtCajaEstimada = Cifra(datos, "txtCajaEstimada");
  txtDiferencia = Cifra(datos, "txtDiferencia");
  d->addRow(_("Importe Apertura"), txtApertura);
  d->addRow(_("Importe Entradas"), txtEntradas);
  d->addRow(_("Efectivo"), txtEntradasEfectivo);
  d->addRow(_("Tarjetas"), txtEntradasTarjetas);
  d->addRow(_("Otros"), txtEntradasOtros);
  d->addRow(_("Importe Salidas"), txtSalidas);
  d->addRow(_("Caja Estimada"), txtCajaEstimada);
  d->addRow(_("Diferencia"), txtDiferencia);
  btnRegularizar = new QPushButton(_("Regularizar"), datos);
  btnRegularizar->setObjectName(QStringLiteral("btnRegularizar"));
  d->addRow(QString(), btnRegularizar);
  derecha->addWidget(datos);

  frameCierre = new QGroupBox(Cuerpo());
  frameCierre->setObjectName(QStringLiteral("frameCierre"));
  auto* c = new QFormLayout(frameCierre);
  txtImporteIngresar = new TWzEdit(frameCierre);
  txtImporteIngresar->setObjectName(QStringLiteral("txtImporteIngresar"));
  txtImporteIngresar->SetCanviarPuntsPerComes(true);
  txtImporteIngresar->setAlignment(Qt::AlignRight);
  txtImporteIngresar->setText(QStringLiteral("0,00"));
  connect(txtImporteIngresar, &QLineEdit::textEdited, this, [this] { txtImporteIngresarChange(); });
  cmbCuentaIngreso = new QComboBox(frameCierre);
  cmbCuentaIngreso->setObjectName(QStringLiteral("cmbCuentaIngreso"));
  txtImporteCierre = Cifra(frameCierre, "txtImporteCierre");
  c->addRow(_("Importe a Ingresar"), txtImporteIngresar);
  c->addRow(_("Cuenta de Ingreso"), cmbCuentaIngreso);
  c->addRow(_("Importe Cierre"), txtImporteCierre);
  derecha->addWidget(frameCierre);
  btnVerInformeDiarioCaja = new QPushButton(_("Informe Diario Caja"), Cuerpo());
  btnVerInformeDiarioCaja->setObjectName(QStringLiteral("btnVerInformeDiarioCaja"));
  derecha->addWidget(btnVerInformeDiarioCaja);
  derecha->addStretch(1);
  capas->addLayout(derecha);
  connect(btnRegularizar, &QPushButton::clicked, this, [this] { btnRegularizarClick(); });
  connect(btnVerInformeDiarioCaja, &QPushButton::clicked, this, [this] { btnVerInformeDiarioCajaClick(); });
}

// The account and day must be stored before CargarDatosCaja, which passes both to the query. The
// callback alRefrescar runs after a closing attempt that ended without an exception, and may be
// empty.
TfrmCaja_Cuadre* TfrmCaja_Cuadre::CreateCuadre(QWidget* owner, qint64 cuenta, const QString& nombreCaja, QDate dia,
                                               std::function<void()> alRefrescar) {
  auto* f = TfrmFicha::Create<TfrmCaja_Cuadre>(owner);
  f->cuenta_ = cuenta;
  f->nombreCaja_ = nombreCaja;
  f->dia_ = dia;
  f->alRefrescar_ = std::move(alRefrescar);
  f->setWindowTitle(_("Cuadre de Caja - ") + nombreCaja);
  f->frameCierre->setTitle(_("Cierre de Caja ") + dia.toString(QStringLiteral("dd/MM/yyyy")));
  // The count is saved by closing the day: its save button stays for who may change the ledger.
  f->btnGuardar->setVisible(f->Derechos.Modificar);
  // A form whose figures could not be read is closed before the error goes on to the caller, so no
  // empty count stays on screen.
  try {
    f->CargarDatosCaja();
  } catch (...) {
    f->close();
    throw;
  }
  // The till being counted is left out of the list, so its money cannot be deposited into itself.
  LlenarComboCuentas(f->cmbCuentaIngreso, QStringLiteral("CUE_OCULTO = 0 and CUE_ID <> %1").arg(cuenta), QString());
  f->cmbCuentaIngreso->setCurrentIndex(0);
  return f;
}

// Unreadable text is not reported here. Validar, which asks the same parser for its success flag,
// has to run before an amount is used to close the day.
Money TfrmCaja_Cuadre::Importe(const QLineEdit* e) const { return CuadreLeerImporte(e->text()); }

std::array<int, 15> TfrmCaja_Cuadre::Contados() const {
  std::array<int, 15> n{};
  for (size_t i = 0; i < n.size(); ++i) n[i] = Cantidades[i]->value();
  return n;
}

// Reads the expected figures for the account and day, and is called again after an adjustment and
// before printing. The counts, cash, cards and deposit the user entered are not reset; only what
// depends on the database figures is shown anew.
void TfrmCaja_Cuadre::CargarDatosCaja() {
  TRelojEspera reloj;
  TClientDataSet q;
  q.SetConnectionName(QString::fromLatin1(TdmData::NombreConexion));
  q.SetCommandText(QStringLiteral("select * from \"CX_CuadreCaja\"(:CUE_ID, :FECHA)"));
  q.ParamByName(QStringLiteral("CUE_ID")).SetValue(cuenta_);
  q.ParamByName(QStringLiteral("FECHA")).SetValue(QDateTime(dia_, QTime(0, 0)));
  q.Open();
  // May be null when there is no earlier closing; btnImprimirClick then leaves its period without
  // a start.
  ultimoCierre_ = q.FieldByName(QStringLiteral("ULTIMO_CIERRE"))->Value();
  apertura_ = q.FieldByName(QStringLiteral("IMPORTE_APERTURA"))->AsMoney();
  entradas_ = q.FieldByName(QStringLiteral("IMPORTE_ENTRADAS"))->AsMoney();
  salidas_ = q.FieldByName(QStringLiteral("IMPORTE_SALIDAS"))->AsMoney();
  txtApertura->setText(CuadreTextoImporte(apertura_));
  txtEntradas->setText(CuadreTextoImporte(entradas_));
  txtSalidas->setText(CuadreTextoImporte(salidas_));
  txtEntradasEfectivo->setText(CuadreTextoImporte(q.FieldByName(QStringLiteral("IMPORTE_ENTRADAS_FP_EFECTIVO"))->AsMoney()));
  txtEntradasTarjetas->setText(CuadreTextoImporte(q.FieldByName(QStringLiteral("IMPORTE_ENTRADAS_FP_TARJETAS"))->AsMoney()));
  txtEntradasOtros->setText(CuadreTextoImporte(q.FieldByName(QStringLiteral("IMPORTE_ENTRADAS_FP_OTROS"))->AsMoney()));
  q.Close();
  estimada_ = CuadreCajaEstimada(apertura_, entradas_, salidas_);
  txtCajaEstimada->setText(CuadreTextoImporte(estimada_));
  // Both recalculations use estimada_, so they have to come after it has been set.
  Quantitats_Change();
  txtImporteIngresarChange();
}

// Recomputes the till total and the difference from the counts and typed amounts. It writes to
// boxes that could call it again, so calculando_ stops nested calls, and the rollback clears the
// flag even if something throws.
void TfrmCaja_Cuadre::Quantitats_Change() {
  if (calculando_) return;
  QScopedValueRollback<bool> guarda(calculando_, true);
  const Money contado = CuadreEfectivoContado(Contados());
  // A non-zero count takes over the cash box. When nothing is counted the box is left alone, so
  // cash can also be entered as a single amount.
  if (!contado.IsZero()) txt_Efectivo->setText(CuadreTextoImporte(contado));
  const Money efectivo = CuadreEfectivo(contado, Importe(txt_Efectivo));
  const Money total = CuadreTotalCaja(efectivo, Importe(txt_Tarjeta));
  txtTotalCaja->setText(CuadreTextoImporte(total));
  diferencia_ = CuadreDiferencia(estimada_, total);
  txtDiferencia->setText(CuadreTextoImporte(diferencia_));
}

void TfrmCaja_Cuadre::txtImporteIngresarChange() {
  // The closing amount starts from the estimated balance, not from the counted total: a difference
  // changes it only once an adjustment has been saved and the figures read again.
  txtImporteCierre->setText(CuadreTextoImporte(CuadreImporteCierre(estimada_, Importe(txtImporteIngresar))));
}

// Checks the three editable amounts in order and stops at the first that cannot be read, placing
// the focus there. It runs before the confirmation, so the user is not asked about a closing that
// cannot go ahead.
bool TfrmCaja_Cuadre::Validar() {
  if (!TfrmFicha::Validar()) return false;
  for (QLineEdit* e : {static_cast<QLineEdit*>(txt_Efectivo), static_cast<QLineEdit*>(txt_Tarjeta),
                       static_cast<QLineEdit*>(txtImporteIngresar)}) {
    bool ok = false;
    CuadreLeerImporte(e->text(), &ok);
    if (!ok) {
      MostrarAviso(_("El importe '%1' no es válido").arg(e->text()));
      e->setFocus();
      return false;
    }
  }
  // Reached only when the amounts are readable, so Importe can be relied on here. It catches a
  // deposit that has no account to go to.
  if (CuadreFaltaCuentaIngreso(Importe(txtImporteIngresar), !ClaveCombo(cmbCuentaIngreso).isNull())) {
    MostrarAviso(_("Debe especificar a que Cuenta se imputará el Importe a Ingresar"));
    return false;
  }
  return true;
}

// Returns true only if this call closed the day. Missing rights, an exception or a day already
// closed each show a message and return false, and the callers then keep the form open.
bool TfrmCaja_Cuadre::CerrarCaja() {
  // Hiding the save button is not enough, because the print button also leads here and does not
  // depend on this right.
  if (!Derechos.Modificar) {
    MostrarAviso(_("No tiene permisos para Modificar"));
    return false;
  }
  const Money ingresar = Importe(txtImporteIngresar);
  std::optional<TIngresoCierre> ingreso;
  // The optional stays empty when there is no deposit to write, and CerrarDiaCuenta then gets no
  // account at all.
  if (CuadreEscribeIngreso(ingresar)) ingreso = TIngresoCierre{ClaveCombo(cmbCuentaIngreso).toLongLong(), ingresar};
  TResultadoCierre r;
  try {
    TRelojEspera reloj;
    r = CerrarDiaCuenta(QString::fromLatin1(TdmData::NombreConexion), cuenta_, dia_, IdEmpleado, IdOptica, ingreso);
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
    return false;
  }
  // This runs before the result is examined, so the opener is refreshed also when the day turns
  // out to be closed already. An error in it must not make a completed closing look like a
  // failure.
  if (alRefrescar_) try {
      alRefrescar_();
    } catch (...) {
      // The opener's refresh is its own business.
    }
  if (r == TResultadoCierre::YaCerrado) {
    MostrarAviso(_("Esta fecha ya está Cerrada"));
    return false;
  }
  return true;
}

void TfrmCaja_Cuadre::btnGuardarClick() {
  // Without the right to modify, the button is hidden, and a call arriving by another route stops
  // here.
  if (!btnGuardar->isVisible() || !btnGuardar->isEnabled()) return;
  if (!Validar()) return;
  // No goes back to the count.
  if (!Confirmar(_("¿ Desea Cerrar la Caja ?"))) return;
  if (CerrarCaja()) close();
}

// Validates, reads the report data, asks, closes the day and only then prints. A failure in any of
// the reads is shown while the day is still open.
void TfrmCaja_Cuadre::btnImprimirClick() {
  if (!btnImprimir->isVisible() || !btnImprimir->isEnabled()) return;
  if (!Validar()) return;
  try {
    // What the closing prints is read before the day is closed.
    CargarDatosCaja();
    // The period starts the day after the last closing. If that was 3 May and the day counted is 7
    // May, the queries get 4 May to 7 May, both at midnight.
    const QVariant desde =
        ultimoCierre_.isNull() ? QVariant() : QVariant(QDateTime(ultimoCierre_.toDate().addDays(1), QTime(0, 0)));
    const QDateTime hasta(dia_, QTime(0, 0));
    // Opens one query on this account. The flag must match the SQL text: with it DESDE and HASTA
    // are set, without it the single FECHA. The caller owns the data set returned.
    auto abrir = [&](const QString& sql, bool conPeriodo) {
      auto ds = std::make_unique<TClientDataSet>();
      ds->SetConnectionName(QString::fromLatin1(TdmData::NombreConexion));
      ds->SetCommandText(sql);
      ds->ParamByName(QStringLiteral("CUE_ID")).SetValue(cuenta_);
      if (conPeriodo) {
        ds->ParamByName(QStringLiteral("DESDE")).SetValue(desde);
        ds->ParamByName(QStringLiteral("HASTA")).SetValue(hasta);
      } else {
        ds->ParamByName(QStringLiteral("FECHA")).SetValue(hasta);
      }
      ds->Open();
      return ds;
    };
    auto datos = abrir(QStringLiteral("select * from \"CX_CuadreCaja\"(:CUE_ID, :FECHA)"), false);
    auto productos = abrir(QStringLiteral(
        "select G.PRG_GRUPO, sum(P.IMPORTE) as IMPORTE from \"CX_CuadreInforme_Productos\"(:CUE_ID, :DESDE, :HASTA) P "
        "join PR_GRUPOS G on G.ID = P.PRG_ID group by G.PRG_GRUPO"), true);
    auto formas = abrir(QStringLiteral(
        "select F.FPA_FORMA_PAGO, sum(P.IMPORTE) as IMPORTE from \"CX_CuadreInforme_FormasPago\"(:CUE_ID, :DESDE, :HASTA) P "
        "join AX_FORMAS_PAGO F on F.ID = P.FPA_ID group by F.FPA_FORMA_PAGO"), true);
    auto salidas = abrir(QStringLiteral(
        "select CONCEPTO, PAGO from \"CX_Movimientos\"(null, :CUE_ID, null, :DESDE, :HASTA, null, null, 0) where PAGO <> 0"),
        true);

    // The form stays open after a no, with the figures just read again.
    if (!Confirmar(_("¿ Desea Cerrar la Caja ?"))) return;
    // Only a closed day has a printed closing.
    if (!CerrarCaja()) return;

    // From here on the day is closed. An error while loading the template or preparing the pages
    // is shown and leaves the form open, but does not undo the closing.
    TfrxReport informe;
    // The names given to the sources are those the template uses to find its data. The sources
    // hold plain pointers, so the data sets above must live until Preparar has returned.
    TfrxClientDataSetSource fDatos(QStringLiteral("fdsDatos_Caja"), datos.get());
    TfrxClientDataSetSource fProductos(QStringLiteral("fdsInforme_Productos"), productos.get());
    TfrxClientDataSetSource fFormas(QStringLiteral("fdsInforme_FormasPago"), formas.get());
    TfrxClientDataSetSource fSalidas(QStringLiteral("fdsInforme_Salidas"), salidas.get());
    for (TfrxDataSource* f : {static_cast<TfrxDataSource*>(&fDatos), static_cast<TfrxDataSource*>(&fProductos),
                              static_cast<TfrxDataSource*>(&fFormas), static_cast<TfrxDataSource*>(&fSalidas)})
      informe.RegistrarDatos(f);
    informe.CargarPlantilla(CarpetaInformes() + QStringLiteral("/Caja_Cuadre.frf"));
    informe.SetVariable(QStringLiteral("Caja"), nombreCaja_);
    informe.SetVariable(QStringLiteral("Fecha"), dia_);
    for (size_t i = 0; i < 15; ++i) informe.SetVariable(QString::fromLatin1(kVariables[i]), Cantidades[i]->value());
    informe.SetVariable(QStringLiteral("Cantidad_Tarjeta"), QVariant::fromValue(Importe(txt_Tarjeta)));
    informe.SetVariable(QStringLiteral("TotalCaja"), QVariant::fromValue(Importe(txtTotalCaja)));
    informe.SetVariable(QStringLiteral("CajaEstimada"), QVariant::fromValue(estimada_));
    informe.SetVariable(QStringLiteral("Diferencia"), QVariant::fromValue(diferencia_));
    informe.SetVariable(QStringLiteral("ImporteIngresar"), QVariant::fromValue(Importe(txtImporteIngresar)));
    informe.SetVariable(QStringLiteral("CuentaIngreso"), cmbCuentaIngreso->currentText());
    informe.SetVariable(QStringLiteral("ImporteCierre"), txtImporteCierre->text());
    // A hook already installed for all reports takes precedence; this one, which translates the
    // views, is set only when there is none.
    if (!GanchosInforme().antesDeImprimir) informe.antesDeImprimir = [](TfrxVista& v) { TraducirVistaInforme(v); };
    TfrxPreparedReport paginas = informe.Preparar();
    // The preview outlives the count, which closes now.
    Vista = TfrxPreview::Mostrar(std::move(paginas), windowTitle(), parentWidget());
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
    return;
  }
  close();
}

// Opens an entry for the current difference, on the same till and day; with no difference there is
// nothing to adjust. The callback holds a guarded pointer because this form may be gone by the
// time the entry is saved.
void TfrmCaja_Cuadre::btnRegularizarClick() {
  if (diferencia_.IsZero()) return;
  // Once saved, the estimate and the difference follow.
  QPointer<TfrmCaja_Cuadre> yo(this);
  EjecutarProtegido([&] {
    TfrmCajasEntidades_ES::CreateRegularizacion(this, cuenta_, dia_, diferencia_, [yo] {
      if (yo) yo->CargarDatosCaja();
    });
  });
}
void TfrmCaja_Cuadre::btnVerInformeDiarioCajaClick() {
  EjecutarProtegido([this] {
    // The report form opens with both dates on the day being counted, so its range covers that
    // single day.
    if (auto* f = TfrmFicha::Create<TfrmInforme_Diario_Caja>(this)) {
      f->datDesde->setDate(dia_);
      f->datHasta->setDate(dia_);
    }
  });
}
