/*
 * Shows one account's movements for one day in a grid, opens the document behind a chosen movement
 * and prints the list. The base constructor builds the widgets and the query text but reads
 * nothing; Iniciar then binds the parameters, opens spDiario and sets up the columns, so it has to
 * run before the form is of use. RefrescarDiario reopens the query with those same parameters and
 * afterwards tells the opener, which is how a saved document reaches both windows. The till view
 * adds two balance boxes to the base's header and hands over the rest.
 */
#include "results/Caja_Diario.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QToolButton>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Grid.h"
#include "frame/forms/Informe_Ganchos.h"
#include "results/Informes.h"
#include "report/ClientDataSetSource.h"
#include "report/Format.h"
#include "report/Preview.h"
#include "report/Report.h"
#include "results/core/Caja_Cuadre_Calculo.h"

// Several kinds share a card: 3, 4 and 8 lead to TfrmVentas. An unlisted kind such as 10 gives an
// empty string, on which btnVerMovimientoClick stops without a message.
QString ClaseFichaMovimiento(int mtp) {
  switch (mtp) {
    case 1:
    case 2: return QStringLiteral("TfrmCajasEntidades_ES");
    case 3:
    case 4:
    case 8: return QStringLiteral("TfrmVentas");
    case 5: return QStringLiteral("TfrmCompras_Facturas");
    case 6: return QStringLiteral("TfrmCompras_Facturas_Gastos");
    case 7: return QStringLiteral("TfrmCajaEntidades_Transferencias");
    case 9: return QStringLiteral("TfrmFactura");
    default: return QString();
  }
}

TfrmDiarioBase::TfrmDiarioBase(QWidget* owner) : TfrmFicha(owner) {
  setWindowTitle(_("Diario - Fecha"));
  btnImprimir->show();
  spDiario = new TClientDataSet(this);
  spDiario->setObjectName(QStringLiteral("spDiario"));
  spDiario->SetConnectionName(QString::fromLatin1(TdmData::NombreConexion));
  // The five named parameters get their values in Iniciar; the last three arguments are fixed
  // here.
  spDiario->SetCommandText(QStringLiteral(
      "select * from \"CX_Movimientos\"(:EMP_ID, :CUE_ID, :FPA_ID, :DESDE, :HASTA, null, null, 0)"));

  auto* capas = new QVBoxLayout(Cuerpo());
  lblFecha = new QLabel(Cuerpo());
  lblFecha->setObjectName(QStringLiteral("lblFecha"));
  capas->addWidget(lblFecha);
  // The header is a widget of its own so that a derived form can append rows to it. Its layout has
  // to remain a QFormLayout, because TfrmCaja_Diario casts it to that type.
  cabecera_ = new QWidget(Cuerpo());
  auto* f = new QFormLayout(cabecera_);
  txtEmpleado = new QLineEdit(cabecera_);
  txtEmpleado->setObjectName(QStringLiteral("txtEmpleado"));
  txtAlias = new QLineEdit(cabecera_);
  txtAlias->setObjectName(QStringLiteral("txtAlias"));
  for (QLineEdit* e : {txtEmpleado, txtAlias}) e->setReadOnly(true);
  f->addRow(_("Empleado"), txtEmpleado);
  f->addRow(_("Cuenta"), txtAlias);
  capas->addWidget(cabecera_);
  gridDiario = new TGridDatos(Cuerpo());
  gridDiario->setObjectName(QStringLiteral("gridDiario"));
  capas->addWidget(gridDiario, 1);
  auto* botones = new QHBoxLayout;
  btnVerMovimiento = new QPushButton(_("Ver Movimiento"), Cuerpo());
  btnVerMovimiento->setObjectName(QStringLiteral("btnVerMovimiento"));
  btnInformeDiarioCaja = new QPushButton(_("Informe Diario Caja"), Cuerpo());
  btnInformeDiarioCaja->setObjectName(QStringLiteral("btnInformeDiarioCaja"));
  botones->addWidget(btnVerMovimiento);
  botones->addWidget(btnInformeDiarioCaja);
  botones->addStretch(1);
  capas->addLayout(botones);
  connect(btnVerMovimiento, &QPushButton::clicked, this, [this] { EjecutarProtegido([this] { btnVerMovimientoClick(); }); });
  connect(btnInformeDiarioCaja, &QPushButton::clicked, this, [this] {
    EjecutarProtegido([this] {
      if (auto* f = TfrmFicha::Create<TfrmInforme_Diario_Caja>(this)) {
        // Both ends start at the day on view, so the report covers a single day until the user
        // changes them.
        f->datDesde->setDate(dia_);
        f->datHasta->setDate(dia_);
      }
    });
  });
  connect(gridDiario, &TGridDatos::Activada, this, [this] { EjecutarProtegido([this] { btnVerMovimientoClick(); }); });
}

// Keeps the names, the day and the opener's callback for later prints and refreshes, then reads
// the movements. A null formaPago or optica is passed on as a null parameter.
void TfrmDiarioBase::Iniciar(const QVariant& cuenta, const QString& nombreCuenta, QDate dia, const QVariant& formaPago,
                             const QVariant& optica, const QString& nombreOptica, std::function<void()> alRefrescar) {
  dia_ = dia;
  nombreCuenta_ = nombreCuenta;
  nombreOptica_ = nombreOptica;
  alRefrescar_ = std::move(alRefrescar);
  lblFecha->setText(QLocale().toString(dia, QLocale::LongFormat));
  txtEmpleado->setText(NombreEmpleado);
  txtAlias->setText(nombreCuenta);
  spDiario->ParamByName(QStringLiteral("EMP_ID")).SetValue(optica);
  spDiario->ParamByName(QStringLiteral("CUE_ID")).SetValue(cuenta);
  spDiario->ParamByName(QStringLiteral("FPA_ID")).SetValue(formaPago);
  // DESDE and HASTA receive the same midnight: for 5 March both are 5 March 00:00, with no
  // end-of-day time in the upper one.
  spDiario->ParamByName(QStringLiteral("DESDE")).SetValue(QDateTime(dia, QTime(0, 0)));
  spDiario->ParamByName(QStringLiteral("HASTA")).SetValue(QDateTime(dia, QTime(0, 0)));
  {
    TRelojEspera reloj;
    spDiario->Open();
  }
  // Everything is hidden first and the wanted columns shown again below. ID and MTP_ID stay hidden
  // but remain readable, and btnVerMovimientoClick depends on them.
  for (int i = 0; i < spDiario->FieldCount(); ++i) spDiario->Fields(i)->SetVisible(false);
  auto columna = [this](const char* campo, const QString& titulo, const QString& formato = QString()) {
    TField* c = spDiario->FieldByName(QString::fromLatin1(campo));
    c->SetVisible(true);
    c->SetDisplayLabel(titulo);
    if (!formato.isEmpty()) c->SetDisplayFormat(formato);
  };
  columna("HORA", _("Hora"), QStringLiteral("hh:mm"));
  columna("CONCEPTO", _("Concepto"));
  columna("TIPO", _("Tipo"));
  columna("EMPLEADO", _("Empleado"));
  columna("PAGO", _("Debe"), QStringLiteral(",0.00"));
  columna("COBRO", _("Haber"), QStringLiteral(",0.00"));
  gridDiario->SetDataSet(spDiario);
  // The sums have to come after SetDataSet, since attaching a dataset drops the footer.
  gridDiario->AnadirResumen(QStringLiteral("PAGO"), TTipoResumen::Suma);
  gridDiario->AnadirResumen(QStringLiteral("COBRO"), TTipoResumen::Suma);
}

// The parameters set by Iniciar are still in place, so closing and opening is enough to read the
// same day and account again.
void TfrmDiarioBase::RefrescarDiario() {
  {
    TRelojEspera reloj;
    spDiario->Close();
    spDiario->Open();
    // A new model forgets its footer.
    gridDiario->SetDataSet(spDiario);
    gridDiario->AnadirResumen(QStringLiteral("PAGO"), TTipoResumen::Suma);
    gridDiario->AnadirResumen(QStringLiteral("COBRO"), TTipoResumen::Suma);
  }
  // Runs once the grid already holds the new rows, so a failure in the callback can't leave this
  // view half refreshed. An empty callback is skipped.
  if (alRefrescar_) try {
      alRefrescar_();
    } catch (...) {
      // The opener's refresh is its own business.
    }
}

// Goes from the row to its ID and kind, and from the kind to a card class. Having no row, no ID or
// no class for the kind ends quietly; a class that isn't registered is reported to the user.
void TfrmDiarioBase::btnVerMovimientoClick() {
  const int fila = gridDiario->FilaActual();
  if (fila < 0 || !spDiario->Active()) return;
  // The grid's row number is used directly as a record number of spDiario, so FilaActual has to
  // count in dataset rows.
  const QVariant id = spDiario->ValueAt(fila, spDiario->FieldByName(QStringLiteral("ID"))->Index());
  if (id.isNull()) return;
  const int mtp = spDiario->ValueAt(fila, spDiario->FieldByName(QStringLiteral("MTP_ID"))->Index()).toInt();
  const QString clase = ClaseFichaMovimiento(mtp);
  if (clase.isEmpty()) return;
  if (!HayFicha(clase)) {
    MostrarAviso(_("La ventana de este movimiento no está disponible en esta instalación"));
    return;
  }
  TAperturaFicha a;
  a.propietario = this;
  a.id = id;
  // Saving the card rereads this day and then the opener. The callback holds a plain this, so it
  // counts on the form still being there when the card saves.
  a.alGuardar = [this] { RefrescarDiario(); };
  ::AbrirFicha(clase, a);
}

void TfrmDiarioBase::btnImprimirClick() {
  // Applies the button's state to calls that don't come from a click as well.
  if (!btnImprimir->isVisible() || !btnImprimir->isEnabled()) return;
  try {
    TRelojEspera reloj;
    TfrxReport informe;
    TfrxClientDataSetSource fuente(QStringLiteral("fdsDiario"), spDiario);
    informe.RegistrarDatos(&fuente);
    informe.CargarPlantilla(CarpetaInformes() + QStringLiteral("/Caja_Diario.frf"));
    informe.SetVariable(QStringLiteral("Empresa"), nombreOptica_);
    informe.SetVariable(QStringLiteral("Cuenta"), nombreCuenta_);
    informe.SetVariable(QStringLiteral("Fecha"), dia_);
    // The translating hook is set only when no global antesDeImprimir is installed.
    if (!GanchosInforme().antesDeImprimir) informe.antesDeImprimir = [](TfrxVista& v) { TraducirVistaInforme(v); };
    TfrxPreparedReport paginas = informe.Preparar();
    // The pages are moved into the preview, as the report and its source end with this block.
    Vista = TfrxPreview::Mostrar(std::move(paginas), windowTitle(), this);
  } catch (const std::exception& e) {
    if (!ImprimirEnSilencio) MostrarExcepcion(e);
  }
}

// --- till view ------------------------------------------------------------------------------------

TfrmCaja_Diario::TfrmCaja_Diario(QWidget* owner) : TfrmDiarioBase(owner) {
  // The cast is unchecked: it holds because the base constructor gives the header a QFormLayout.
  auto* f = static_cast<QFormLayout*>(Cabecera()->layout());
  txtSaldoInicial = new QLineEdit(Cabecera());
  txtSaldoInicial->setObjectName(QStringLiteral("txtSaldoInicial"));
  txtSaldoFinal = new QLineEdit(Cabecera());
  txtSaldoFinal->setObjectName(QStringLiteral("txtSaldoFinal"));
  for (QLineEdit* e : {txtSaldoInicial, txtSaldoFinal}) e->setReadOnly(true);
  f->addRow(_("Caja Inicial"), txtSaldoInicial);
  f->addRow(_("Caja Final"), txtSaldoFinal);
}

// The balances come from the caller and are written once as text; RefrescarDiario doesn't touch
// them. The payment form goes to Iniciar as null.
TfrmCaja_Diario* TfrmCaja_Diario::CreateDiario(QWidget* owner, qint64 cuenta, const QString& nombreCuenta, QDate dia,
                                               const QVariant& optica, const QString& nombreOptica, Money saldoInicial,
                                               Money saldoFinal, std::function<void()> alRefrescar) {
  auto* f = TfrmFicha::Create<TfrmCaja_Diario>(owner);
  f->txtSaldoInicial->setText(CuadreTextoImporte(saldoInicial) + QStringLiteral(" €"));
  f->txtSaldoFinal->setText(CuadreTextoImporte(saldoFinal) + QStringLiteral(" €"));
  f->Iniciar(cuenta, nombreCuenta, dia, QVariant(), optica, nombreOptica, std::move(alRefrescar));
  return f;
}
