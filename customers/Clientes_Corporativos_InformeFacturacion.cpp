/*
 * Sets up a report form over one company's invoices and feeds it that company's name and key. The
 * constructor only prepares the query; Asignar keeps the two values, and AbrirDatos hands them
 * over just before the base opens the data. Asignar therefore has to run first, or the key stays 0
 * and the name empty, and Crear does both steps in that order.
 */
#include "customers/Clientes_Corporativos_InformeFacturacion.h"

#include <QLabel>

#include "dataset/ClientDataSet.h"
#include "frame/data/Traduccion.h"

TfrmClientes_Corporativos_InformeFacturacion::TfrmClientes_Corporativos_InformeFacturacion(QWidget* owner)
    : TfrmInforme(owner) {
  setObjectName(QStringLiteral("frmClientes_Corporativos_InformeFacturacion"));
  setWindowTitle(_("Informe Facturación"));
  txtTitol->setText(_("Informe Facturación"));
  ArchivoInforme = QStringLiteral("ClienteCorporativo_Facturas.frf");
  // Grouping by invoice and sale splits an invoice that covers two sales into two rows, each
  // summing its own lines. A null EMP_ID lifts that condition. With HASTA at midnight of the 31st
  // the limit is midnight of the 1st, so an invoice from 18:30 on the 31st is included.
  cdsFacturas = new TClientDataSet(this);
  cdsFacturas->setObjectName(QStringLiteral("cdsFacturas"));
  cdsFacturas->SetConnectionName(cdsDatos->ConnectionName());
  // The period's last day is whole: HASTA is its midnight.
  cdsFacturas->SetCommandText(QStringLiteral(
      "SELECT C.ID AS CLI_ID, C.CLI_NOMBRE_COMPLETO, V.ID AS VTA_ID, V.VTA_FECHA, F.FAC_ID, F.FAC_FECHA, F.FAC_NUMERO, "
      "F.FAC_CONCEPTO, SUM(L.FLI_IMPORTE_BASE) AS IMPORTE_BASE, SUM(L.FLI_IMPORTE_IVA) AS IMPORTE_IVA, "
      "SUM(L.FLI_IMPORTE_TOTAL) AS IMPORTE_TOTAL "
      "FROM VT_FACTURA F JOIN VT_FAC_LINEA L ON L.FLI_FAC_ID = F.FAC_ID "
      "JOIN VT_PRODUCTOS P ON P.ID_LINEA = L.FLI_VPR_ID JOIN VT_VENTAS V ON V.ID = P.VPR_VTA_ID "
      "LEFT JOIN CL_CLIENTES C ON C.ID = V.VTA_CLI_ID "
      "WHERE F.FAC_CLI_ID = :CC_ID AND (CAST(:EMP_ID AS BIGINT) IS NULL OR F.FAC_EMP_ID = :EMP_ID) "
      "AND F.FAC_FECHA >= :DESDE AND F.FAC_FECHA < DATEADD(1 DAY TO CAST(:HASTA AS TIMESTAMP)) "
      "GROUP BY C.ID, C.CLI_NOMBRE_COMPLETO, V.ID, V.VTA_FECHA, F.FAC_ID, F.FAC_FECHA, F.FAC_NUMERO, F.FAC_CONCEPTO "
      "ORDER BY F.FAC_FECHA, F.FAC_ID, V.ID"));
  DatosInforme = cdsFacturas;
}

TfrmClientes_Corporativos_InformeFacturacion* TfrmClientes_Corporativos_InformeFacturacion::Crear(QWidget* owner,
                                                                                              const QString& nombre,
                                                                                              qint64 idCorporativo) {
  auto* f = TfrmFicha::Create<TfrmClientes_Corporativos_InformeFacturacion>(owner);
  // A null form is returned as it is, so the caller has to test the result.
  if (f) f->Asignar(nombre, idCorporativo);
  return f;
}

void TfrmClientes_Corporativos_InformeFacturacion::Asignar(const QString& nombre, qint64 idCorporativo) {
  nombre_ = nombre;
  id_ = idCorporativo;
  txtTitol->setText(_("Informe Facturación") + QLatin1Char('\n') + nombre);
}

void TfrmClientes_Corporativos_InformeFacturacion::AbrirDatos() {
  cdsFacturas->ParamByName(QStringLiteral("CC_ID")).SetValue(id_);
  frReport.SetVariable(QStringLiteral("CLIENTE_CORPORATIVO"), nombre_);
  TfrmInforme::AbrirDatos();
}
