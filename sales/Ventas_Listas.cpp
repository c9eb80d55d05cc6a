/*
 * Builds the filter bar of the sales lists and runs the reading behind it. The boxes become a date
 * range, an employee key, a number and a customer text; these are bound as query parameters, and
 * the dataset is closed and opened again. A derived list sets its query, calls CrearFiltros, and
 * ends with PrimeraLectura; until then creando_ makes Leer return at once. The SQL conditions and
 * AsignarParametros must agree on the parameter names and on the values that stand for "any".
 */
#include "sales/Ventas_Listas.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QSqlQuery>

#include "dataset/Field.h"
#include "frame/data/Data.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"

namespace {
// Decodes as Latin-1, so it suits the ASCII names and SQL used here; accented captions go through
// _() instead.
QString S(const char* t) { return QString::fromLatin1(t); }
}  // namespace

// Pasted between quotes into the SQL as well as bound as a value, so it must hold no quote and fit
// the varchar(151) of the cast.
QString TBarraPeriodo::SinCliente() { return QString(60, QLatin1Char('#')); }

// The SQL stays the same whatever the boxes hold, because each optional filter has its own "any"
// branch. A sale without a customer has a null name after the left join, so it is listed only
// while CLIENTE is the marker.
QString TBarraPeriodo::CondicionesVentas() {
  return QStringLiteral(
             "V.VTA_FECHA between cast(:DESDE as date) and cast(:HASTA as date) "
             "and (cast(:EPL_ID as bigint) = -1 or V.VTA_EPL_ID = :EPL_ID) "
             "and (cast(:CLIENTE as varchar(151)) = '%1' or C.CLI_NOMBRE_COMPLETO containing :CLIENTE)")
      .arg(SinCliente());
}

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
  // The cast is unchecked: barra must already have a QHBoxLayout.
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
  // What the queries compare them with: a customer's full name, an invoice's number.
  txtCliente->setMaxLength(151);
  // A sale's number is a key: only digits can be typed, so a reading never fails on it.
  if (numeroEntero)
    txtNumero->setValidator(new QRegularExpressionValidator(QRegularExpression(S("\\d{0,18}")), txtNumero));
  else
    txtNumero->setMaxLength(20);

  const QStringList meses = {_("Enero"), _("Febrero"), _("Marzo"),     _("Abril"),   _("Mayo"),      _("Junio"),
                             _("Julio"), _("Agosto"),  _("Septiembre"), _("Octubre"), _("Noviembre"), _("Diciembre")};
  cmbMes->addItem(_("(Todos)"), 0);
  for (int m = 0; m < 12; ++m) cmbMes->addItem(meses[m], m + 1);
  cmbAno->addItem(_("(Todos)"), 0);
  // Only the caption is grouped: 2024 shows as "2.024" and 2005 as "2.005", the zero padding
  // keeping three digits, while the item's data stays the plain year.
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
  // The connection answers later changes only, so the starting state is set by hand.
  cmbMes->setEnabled(cmbAno->currentData().toInt() != 0);
}

void TBarraPeriodo::ElegirHoy() {
  const QDate hoy = QDate::currentDate();
  QSignalBlocker a(cmbAno), m(cmbMes);
  cmbAno->setCurrentIndex(qMax(0, cmbAno->findData(hoy.year())));
  cmbMes->setCurrentIndex(hoy.month());
  cmbMes->setEnabled(cmbAno->currentData().toInt() != 0);
}

// The disabled month box keeps its selection, so without a year the month is passed as 0 rather
// than read from it.
Ventas::TPeriodoLista TBarraPeriodo::Periodo() const {
  const int ano = cmbAno->currentData().toInt();
  return Ventas::PeriodoMesAno(ano, ano == 0 ? 0 : cmbMes->currentData().toInt());
}

// Called from a constructor, Parametros resolves to the class under construction; an override in a
// class derived further does not run here. The boxes are connected last, once they hold their
// first choice.
void TfrmListaPeriodo::CrearFiltros(const char* nombreNumero, const QString& etiquetaNumero, const QList<int>& anos,
                                    bool numeroEntero, bool agruparAnos) {
  filtros.Crear(ToolBar1, nombreNumero, etiquetaNumero, anos, numeroEntero, agruparAnos);
  filtros.ElegirHoy();
  // The base list's first opening reads with them.
  Parametros();
  for (QComboBox* c : {cmbMes, cmbAno, cmbEmpleado})
    connect(c, &QComboBox::currentIndexChanged, this, &TfrmListaPeriodo::LeerProtegido);
}

void TfrmListaPeriodo::Parametros() { filtros.AsignarParametros(*cdsDatos); }

void TfrmListaPeriodo::LeerProtegido() {
  EjecutarProtegido([this] { Leer(); });
}

// New parameter values do not touch rows already read, so an open dataset is closed and opened
// again; the base filters are then applied to the fresh rows.
void TfrmListaPeriodo::Leer() {
  if (creando_) return;
  TRelojEspera reloj;
  Parametros();
  if (cdsDatos->Active()) cdsDatos->Close();
  cdsDatos->Open();
  AplicarFiltros();
}

// The flag must fall first, or Leer would return without reading.
void TfrmListaPeriodo::PrimeraLectura() {
  creando_ = false;
  Leer();
}

void TfrmListaPeriodo::Rotular(std::initializer_list<std::pair<const char*, QString>> rotulos,
                               std::initializer_list<const char*> ocultas) {
  for (const auto& [campo, texto] : rotulos)
    if (TField* f = cdsDatos->FindField(S(campo))) f->SetDisplayLabel(texto);
  for (const char* c : ocultas) gridResultats->MostrarColumna(S(c), false);
}

void TfrmListaPeriodo::RotularVentas(const QString& numero, const QString& cuenta,
                                     std::initializer_list<const char*> ocultas, bool totales) {
  Rotular({{"ID", numero},
           {"VTA_FECHA", _("Fecha")},
           {"VTA_HORA", _("Hora")},
           {"CLI_NOMBRE_COMPLETO", _("Cliente")},
           {"EPL_NOMBRE_COMPLETO", _("Empleado")},
           {"EMP_NOMBRE_COMERCIAL", _("Óptica")},
           {"VTP_TIPO", _("Tipo Venta")},
           {"VTA_IMPORTE_PENDIENTE", _("Pendiente")},
           {"VTA_IMPORTE_TOTAL", _("Total")}},
          {"ID_EMPRESA", "VTA_EPL_ID", "MES", "ANO"});
  for (const char* c : ocultas) gridResultats->MostrarColumna(S(c), false);
  gridResultats->AnadirCuenta(S("ID"), cuenta);
  if (totales)
    for (const char* c : {"VTA_IMPORTE_PENDIENTE", "VTA_IMPORTE_TOTAL"})
      gridResultats->AnadirResumen(S(c), TTipoResumen::Suma, QStringLiteral("%1 €"), QString());
}

// propias follows a comma and precedes "from", so it needs at least one column and no trailing
// comma; condiciones follows "where" and cannot be empty either. The key closes the ordering, so
// sales of the same date and hour keep a fixed order.
QString ConsultaListaVentas(const char* propias, const QString& condiciones) {
  return S("select V.ID, V.ID_EMPRESA, V.VTA_FECHA, V.VTA_HORA, V.VTA_IMPORTE_PENDIENTE, V.VTA_IMPORTE_TOTAL, "
           "V.VTA_EPL_ID, C.CLI_NOMBRE_COMPLETO, E.EPL_NOMBRE_COMPLETO, O.EMP_NOMBRE_COMERCIAL, T.VTP_TIPO, "
           "extract(month from V.VTA_FECHA) as MES, extract(year from V.VTA_FECHA) as ANO, ") +
         S(propias) +
         S(" from VT_VENTAS V left join CL_CLIENTES C on C.ID = V.VTA_CLI_ID "
           "left join AX_EMPLEADOS E on E.ID = V.VTA_EPL_ID left join AX_EMPRESAS O on O.ID = V.ID_EMPRESA "
           "left join VT_TIPOS T on T.ID = V.VTA_VTP_ID where ") +
         condiciones + S(" order by V.VTA_FECHA desc, V.VTA_HORA desc, V.ID desc");
}
