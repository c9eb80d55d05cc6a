#include "sales/Ventas_Ges_Presupuestos.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

#include "dataset/Field.h"
#include "frame/data/Aperturas.h"
#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "frame/forms/Marco.h"
#include "sales/Ventas.h"
#include "sales/core/Constantes.h"

namespace {
QString S(const char* t) { return QString::fromLatin1(t); }
}  // namespace

TfrmVentas_Ges_Presupuestos::TfrmVentas_Ges_Presupuestos(QWidget* owner) : TfrmGestion(owner) {
  setWindowTitle(_("Gestión de Presupuestos"));
  // The shop is filtered by the list on the rows read.
  cdsDatos->SetCommandText(QStringLiteral(
      "select V.ID, V.ID_EMPRESA, V.VTA_FECHA, V.VTA_HORA, V.VTA_IMPORTE_PENDIENTE, V.VTA_IMPORTE_TOTAL, V.VTA_EPL_ID, "
      "C.CLI_NOMBRE_COMPLETO, E.EPL_NOMBRE_COMPLETO, O.EMP_NOMBRE_COMERCIAL, T.VTP_TIPO, "
      "extract(month from V.VTA_FECHA) as MES, extract(year from V.VTA_FECHA) as ANO, V.VTA_OCULTO "
      "from VT_VENTAS V left join CL_CLIENTES C on C.ID = V.VTA_CLI_ID "
      "left join AX_EMPLEADOS E on E.ID = V.VTA_EPL_ID left join AX_EMPRESAS O on O.ID = V.ID_EMPRESA "
      "left join VT_TIPOS T on T.ID = V.VTA_VTP_ID "
      "where V.VTA_OCULTO = 0 and V.VTA_PRESUPUESTO = 1 "
      "and V.VTA_FECHA between cast(:DESDE as date) and cast(:HASTA as date) "
      "and (cast(:EPL_ID as bigint) = -1 or V.VTA_EPL_ID = :EPL_ID) "
      "and (cast(:CLIENTE as varchar(151)) = '%1' or C.CLI_NOMBRE_COMPLETO containing :CLIENTE) "
      "and (cast(:VTA_ID as bigint) = -1 or V.ID = :VTA_ID) "
      "order by V.VTA_FECHA desc, V.VTA_HORA desc, V.ID desc").arg(TBarraPeriodo::SinCliente()));
  cdsDatos->SetUpdateTableName(S("VT_VENTAS"));
  ClaseFicha = FichaRegistrada(S("TfrmVentas"));
  CampoDescripcion = S("CLI_NOMBRE_COMPLETO");
  TablaHistorico = 51;
  filtros.Crear(ToolBar1, "txtVenta", _("Núm. Presup."), AnosListasVentas(), true, false);
  filtros.ElegirHoy();
  Parametros();
  for (QComboBox* c : {cmbMes, cmbAno, cmbEmpleado})
    connect(c, &QComboBox::currentIndexChanged, this, [this] { EjecutarProtegido([this] { Leer(); }); });
  for (QLineEdit* e : {txtVenta, txtCliente})
    connect(e, &QLineEdit::textChanged, this, [this] { EjecutarProtegido([this] { Leer(); }); });
}

void TfrmVentas_Ges_Presupuestos::FormCreate() {
  TfrmGestion::FormCreate();
  // A new quotation comes from F2 only.
  btnAlta->hide();
  auto etiqueta = [this](const char* campo, const QString& texto) {
    if (TField* f = cdsDatos->FindField(S(campo))) f->SetDisplayLabel(texto);
  };
  etiqueta("ID", _("Núm. Presup."));
  etiqueta("VTA_FECHA", _("Fecha"));
  etiqueta("VTA_HORA", _("Hora"));
  etiqueta("CLI_NOMBRE_COMPLETO", _("Cliente"));
  etiqueta("EPL_NOMBRE_COMPLETO", _("Empleado"));
  etiqueta("EMP_NOMBRE_COMERCIAL", _("Óptica"));
  etiqueta("VTP_TIPO", _("Tipo Venta"));
  etiqueta("VTA_IMPORTE_PENDIENTE", _("Pendiente"));
  etiqueta("VTA_IMPORTE_TOTAL", _("Total"));
  for (const char* c : {"ID_EMPRESA", "VTA_EPL_ID", "MES", "ANO", "VTA_OCULTO"}) gridResultats->MostrarColumna(S(c), false);
  gridResultats->AnadirCuenta(S("ID"), _("Presupuestos: %1"));
  for (const char* c : {"VTA_IMPORTE_PENDIENTE", "VTA_IMPORTE_TOTAL"})
    gridResultats->AnadirResumen(S(c), TTipoResumen::Suma, QStringLiteral("%1 €"), QString());
  creando_ = false;
  Leer();
}

void TfrmVentas_Ges_Presupuestos::btnAltaClick() {
  if (!ObtenerDerechos().Alta) return;
  TRelojEspera reloj;
  TfrmVentas::CreatePresupuesto(VentanaPrincipal(), Ventas::kTipoOtros, QVariant(-1), nullptr, nullptr, -1, -1);
}

void TfrmVentas_Ges_Presupuestos::Parametros() { filtros.AsignarParametros(*cdsDatos); }

void TfrmVentas_Ges_Presupuestos::Leer() {
  if (creando_) return;
  TRelojEspera reloj;
  Parametros();
  if (cdsDatos->Active()) cdsDatos->Close();
  cdsDatos->Open();
  AplicarFiltros();
}
