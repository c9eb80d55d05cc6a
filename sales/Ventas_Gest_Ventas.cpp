#include "sales/Ventas_Gest_Ventas.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSqlQuery>
#include <exception>

#include "dataset/Field.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "frame/data/Niveles.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "sales/core/Procedimiento.h"

namespace {
QString S(const char* t) { return QString::fromLatin1(t); }
}  // namespace

QString TBarraPeriodo::SinCliente() { return QString(60, QLatin1Char('#')); }

void TBarraPeriodo::AsignarParametros(TClientDataSet& ds) const {
  const Ventas::TPeriodoLista p = Periodo();
  const QVariant empleado = cmbEmpleado->currentData();
  const QString numero = txtNumero->text().trimmed();
  const QString cliente = txtCliente->text().trimmed();
  ds.ParamByName(S("VTA_ID")).SetValue(numero.isEmpty() ? qint64(-1) : numero.toLongLong());
  ds.ParamByName(S("EPL_ID")).SetValue(empleado.isNull() ? qint64(-1) : empleado.toLongLong());
  ds.ParamByName(S("DESDE")).SetValue(p.desde);
  ds.ParamByName(S("HASTA")).SetValue(p.hasta);
  ds.ParamByName(S("CLIENTE")).SetValue(cliente.isEmpty() ? SinCliente() : cliente);
}

QList<int> AnosListasVentas() {
  QList<int> anos;
  for (int a = QDate::currentDate().year(); a >= 1990; --a) anos << a;
  return anos;
}

void TBarraPeriodo::Crear(QWidget* barra, const char* nombreNumero, const QString& etiquetaNumero,
                          const QList<int>& anos, bool numeroEntero, bool agruparAnos) {
  auto* capa = static_cast<QHBoxLayout*>(barra->layout());
  auto combo = [&](const char* nombre, const QString& etiqueta) {
    auto* c = new QComboBox(barra);
    c->setObjectName(S(nombre));
    capa->addWidget(new QLabel(etiqueta, barra));
    capa->addWidget(c);
    return c;
  };
  auto caja = [&](const char* nombre, const QString& etiqueta) {
    auto* e = new QLineEdit(barra);
    e->setObjectName(S(nombre));
    capa->addWidget(new QLabel(etiqueta, barra));
    capa->addWidget(e);
    return e;
  };
  cmbMes = combo("cmbMes", _("Mes"));
  cmbAno = combo("cmbAno", _("Año"));
  cmbEmpleado = combo("cmbEmpleado", _("Empleado"));
  txtCliente = caja("txtCliente", _("Cliente"));
  txtNumero = caja(nombreNumero, etiquetaNumero);
  txtNumero->setMaximumWidth(100);
  // A sale's number is a key: only digits can be typed, so a reading never fails on it.
  if (numeroEntero)
    txtNumero->setValidator(new QRegularExpressionValidator(QRegularExpression(S("\\d{0,18}")), txtNumero));

  const QStringList meses = {_("Enero"), _("Febrero"), _("Marzo"),     _("Abril"),   _("Mayo"),      _("Junio"),
                             _("Julio"), _("Agosto"),  _("Septiembre"), _("Octubre"), _("Noviembre"), _("Diciembre")};
  cmbMes->addItem(_("(Todos)"), 0);
  for (int m = 0; m < 12; ++m) cmbMes->addItem(meses[m], m + 1);
  cmbAno->addItem(_("(Todos)"), 0);
  for (int a : anos)
    cmbAno->addItem(agruparAnos ? QStringLiteral("%1.%2").arg(a / 1000).arg(a % 1000, 3, 10, QLatin1Char('0'))
                                : QString::number(a),
                    a);
  cmbEmpleado->addItem(_("(Todos)"), QVariant());
  QSqlQuery q(dmData ? dmData->Cn() : QSqlDatabase());
  if (q.exec(S("select ID, EPL_NOMBRE_COMPLETO from AX_EMPLEADOS where coalesce(EPL_OCULTO, 0) = 0 "
               "order by EPL_NOMBRE_COMPLETO")))
    while (q.next()) cmbEmpleado->addItem(q.value(1).toString(), q.value(0).toLongLong());
  // The month means nothing without a year.
  QObject::connect(cmbAno, &QComboBox::currentIndexChanged, cmbMes,
                   [this] { cmbMes->setEnabled(cmbAno->currentData().toInt() != 0); });
  cmbMes->setEnabled(cmbAno->currentData().toInt() != 0);
}

void TBarraPeriodo::ElegirHoy() {
  const QDate hoy = QDate::currentDate();
  QSignalBlocker a(cmbAno), m(cmbMes);
  cmbAno->setCurrentIndex(qMax(0, cmbAno->findData(hoy.year())));
  cmbMes->setCurrentIndex(hoy.month());
  cmbMes->setEnabled(cmbAno->currentData().toInt() != 0);
}

Ventas::TPeriodoLista TBarraPeriodo::Periodo() const {
  const int ano = cmbAno->currentData().toInt();
  return Ventas::PeriodoMesAno(ano, ano == 0 ? 0 : cmbMes->currentData().toInt());
}

TfrmVentas_Gest_Ventas::TfrmVentas_Gest_Ventas(QWidget* owner) : TfrmGestion(owner) {
  setWindowTitle(_("Gestión de Ventas"));
  cdsDatos->SetCommandText(QStringLiteral(
      "select V.ID, V.ID_EMPRESA, V.VTA_FECHA, V.VTA_HORA, V.VTA_IMPORTE_PENDIENTE, V.VTA_IMPORTE_TOTAL, V.VTA_EPL_ID, "
      "C.CLI_NOMBRE_COMPLETO, E.EPL_NOMBRE_COMPLETO, O.EMP_NOMBRE_COMERCIAL, T.VTP_TIPO, "
      "extract(month from V.VTA_FECHA) as MES, extract(year from V.VTA_FECHA) as ANO, V.VTA_ANULADA, V.VTA_VENTA "
      "from VT_VENTAS V left join CL_CLIENTES C on C.ID = V.VTA_CLI_ID "
      "left join AX_EMPLEADOS E on E.ID = V.VTA_EPL_ID left join AX_EMPRESAS O on O.ID = V.ID_EMPRESA "
      "left join VT_TIPOS T on T.ID = V.VTA_VTP_ID "
      "where (cast(:VTA_ID as bigint) <> -1 and V.ID = :VTA_ID) "
      "or (cast(:VTA_ID as bigint) = -1 and V.VTA_OCULTO = 0 and V.VTA_VENTA = 1 "
      "and (cast(:EMP_ID as bigint) = -1 or V.ID_EMPRESA = :EMP_ID) "
      "and V.VTA_FECHA between cast(:DESDE as date) and cast(:HASTA as date) "
      "and (cast(:EPL_ID as bigint) = -1 or V.VTA_EPL_ID = :EPL_ID) "
      "and (cast(:CLIENTE as varchar(151)) = '%1' or C.CLI_NOMBRE_COMPLETO containing :CLIENTE)) "
      "order by V.VTA_FECHA desc, V.VTA_HORA desc, V.ID desc").arg(TBarraPeriodo::SinCliente()));
  ClaseFicha = FichaRegistrada(S("TfrmVentas"));
  CampoDescripcion = S("CLI_NOMBRE_COMPLETO");
  TablaHistorico = 51;
  filtros.Crear(ToolBar1, "txtVenta", _("Núm. Venta"), AnosListasVentas(), true, false);
  filtros.ElegirHoy();
  Parametros();
  for (QComboBox* c : {cmbMes, cmbAno, cmbEmpleado})
    connect(c, &QComboBox::currentIndexChanged, this, [this] { EjecutarProtegido([this] { Leer(); }); });
  connect(txtVenta, &QLineEdit::textChanged, this, [this] { EjecutarProtegido([this] { Leer(); }); });
  connect(txtCliente, &QLineEdit::editingFinished, this, [this] { EjecutarProtegido([this] { Leer(); }); });
}

void TfrmVentas_Gest_Ventas::FormCreate() {
  TfrmGestion::FormCreate();
  // The query filters by shop itself: a sale found by its number shows whatever the shop.
  CampoOptica.clear();
  auto etiqueta = [this](const char* campo, const QString& texto) {
    if (TField* f = cdsDatos->FindField(S(campo))) f->SetDisplayLabel(texto);
  };
  etiqueta("ID", _("Núm. Venta"));
  etiqueta("VTA_FECHA", _("Fecha"));
  etiqueta("VTA_HORA", _("Hora"));
  etiqueta("CLI_NOMBRE_COMPLETO", _("Cliente"));
  etiqueta("EPL_NOMBRE_COMPLETO", _("Empleado"));
  etiqueta("EMP_NOMBRE_COMERCIAL", _("Óptica"));
  etiqueta("VTP_TIPO", _("Tipo Venta"));
  etiqueta("VTA_IMPORTE_PENDIENTE", _("Pendiente"));
  etiqueta("VTA_IMPORTE_TOTAL", _("Total"));
  for (const char* c : {"ID_EMPRESA", "VTA_EPL_ID", "MES", "ANO", "VTA_ANULADA", "VTA_VENTA"})
    gridResultats->MostrarColumna(S(c), false);
  gridResultats->AnadirCuenta(S("ID"), _("Ventas: %1"));
  // The amounts of the period only for the levels the settings allow.
  if (NivelConfig("CFG_VER_TOTALES_VENTAS_NIV_ID"))
    for (const char* c : {"VTA_IMPORTE_PENDIENTE", "VTA_IMPORTE_TOTAL"})
      gridResultats->AnadirResumen(S(c), TTipoResumen::Suma, QStringLiteral("%1 €"), QString());
  creando_ = false;
  Leer();
}

void TfrmVentas_Gest_Ventas::cmbOpticaChange() {
  if (!creando_) Leer();
}

void TfrmVentas_Gest_Ventas::Parametros() {
  filtros.AsignarParametros(*cdsDatos);
  const QVariant optica = cmbOptica->currentData();
  cdsDatos->ParamByName(S("EMP_ID")).SetValue(optica.isNull() ? qint64(-1) : optica.toLongLong());
}

void TfrmVentas_Gest_Ventas::Leer() {
  if (creando_) return;
  TRelojEspera reloj;
  Parametros();
  if (cdsDatos->Active()) cdsDatos->Close();
  cdsDatos->Open();
  AplicarFiltros();
}

void TfrmVentas_Gest_Ventas::btnEliminarClick() {
  if (!Disponible(btnEliminar)) return;
  const QVariant id = ClaveActual();
  if (id.isNull()) return;
  if (cdsDatos->FieldByName(S("VTA_ANULADA"))->AsInteger() != 0) {
    MostrarAviso(_("Esta Venta ya está anulada"));
    return;
  }
  // A quotation found by its number is shown, never cancelled.
  if (cdsDatos->FieldByName(S("VTA_VENTA"))->AsInteger() != 1) {
    MostrarAviso(_("Sólo se pueden anular Ventas: este documento es un Presupuesto."));
    return;
  }
  if (!Confirmar(_("¿ Está seguro que desea ANULAR esta Venta ?"))) return;
  try {
    TRelojEspera reloj;
    Ventas::ClaveProcedimiento(cdsDatos->ConnectionName(),
                               S("select VTA_ID_ABONO from VTA_Anular(:VTA_ID, :EMP_ID, :EPL_ID)"),
                               {id, QVariant(qint64(IdOptica)), QVariant(qint64(IdEmpleado))});
  } catch (const std::exception& e) {
    MostrarExcepcion(e);
  }
  Leer();
  cdsDatos->Locate(CampoClave, id);
}
