/*
 * Reads what the consent questions depend on, asks them and stamps the date. LeerDatosConformidad
 * fills the data, one of the two Decidir functions turns it into a decision, and both end in
 * PedirLoQueFalta. The decisions open no window themselves: the caller follows the result.
 * SellarConformidad is a separate step for after printing.
 */
#include "customers/Clientes_Conformidad.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include "frame/data/Rutines.h"
#include "frame/data/Traduccion.h"
#include "dataset/DataSetTypes.h"

namespace {
// Values are bound by position, in the order of the question marks. The false keeps Qt from
// opening a closed connection here.
QSqlQuery Consulta(const QString& conexion, const char* sql, const QVariantList& valores) {
  QSqlQuery q(QSqlDatabase::database(conexion, false));
  q.prepare(QString::fromLatin1(sql));
  for (const QVariant& v : valores) q.addBindValue(v);
  if (!q.exec()) throw EDatabaseError(MensajeServidor(q.lastError()));
  return q;
}
}  // namespace

TDatosConformidad LeerDatosConformidad(const QString& conexion, qint64 idOptica, qint64 idCliente, bool activa) {
  TDatosConformidad d;
  d.activa = activa;
  QSqlQuery c = Consulta(conexion,
                         "SELECT CLI_LOPD_FECHA_CONFORMIDAD, CLI_EDAD, CLI_LOPD_REPRESENTANTE_LEGAL FROM CL_CLIENTES "
                         "WHERE ID = ?",
                         {idCliente});
  // A customer not found leaves the defaults: no date, age 0 and no representative.
  if (c.next()) {
    d.fechaConformidad = c.value(0).toDateTime();
    d.edad = c.value(1).toInt();
    d.representante = c.value(2).toString();
  }
  QSqlQuery e = Consulta(conexion, "SELECT EMP_LOPD_TITULAR FROM AX_EMPRESAS WHERE ID = ?", {idOptica});
  if (e.next()) d.titular = e.value(0).toString();
  QSqlQuery cfg = Consulta(conexion, "SELECT FIRST 1 CFG_LOPD_EDAD_MINIMA FROM AX_CONFIG", {});
  if (cfg.next()) d.edadMinima = cfg.value(0).toInt();
  return d;
}

namespace {
// What the form needs before it prints: the shop's holder of the data file, and a legal
// representative for a minor; each one missing is offered to be filled in first.
TDecisionConformidad PedirLoQueFalta(const TDatosConformidad& d) {
  using A = TDecisionConformidad::Abrir;
  // Answering No prints the form without a holder, and the representative is then not asked about.
  if (d.titular.trimmed().isEmpty()) {
    if (Confirmar(_("No se ha especificado el Titular del Archivo de Datos, ¿ quiere hacerlo ahora ?")))
      return {false, false, A::Optica};
    return {true, true, A::Nada};
  }
  // With a minimum of 14, ages 1 to 13 are minors; 14 is not, nor is an unknown 0.
  const bool menor = d.edad > 0 && d.edad < d.edadMinima;
  if (menor && d.representante.trimmed().isEmpty() &&
      Confirmar(_("¿ Desea especificar un Representante Legal para este menor de edad ?")))
    return {false, false, A::Representante};
  return {true, true, A::Nada};
}
}  // namespace

TDecisionConformidad DecidirConformidad(const TDatosConformidad& d) {
  // The empty result prints the sheet without the form.
  if (!d.activa || d.fechaConformidad.isValid()) return {};
  if (!Confirmar(_("¿ Desea añadir el formulario de conformidad de datos ?"))) return {};
  return PedirLoQueFalta(d);
}

TDecisionConformidad DecidirFormularioConformidad(const TDatosConformidad& d, bool disenar) {
  if (d.fechaConformidad.isValid()) {
    // In the designer this is only a reminder; the flow goes on to PedirLoQueFalta.
    if (disenar) {
      MostrarInformacion(_("Recuerde que ya se encuentra recogida la conformidad para este cliente."));
    } else if (!Confirmar(_("La conformidad LOPD para este cliente ya fue recogida. ¿ Desea volver a recogerla ?"))) {
      return {false, false, TDecisionConformidad::Abrir::Nada};
    }
  }
  return PedirLoQueFalta(d);
}

void SellarConformidad(const QString& conexion, qint64 idCliente) {
  // One statement outside any open transaction: committed as it runs.
  Consulta(conexion, "UPDATE CL_CLIENTES SET CLI_LOPD_FECHA_CONFORMIDAD = CURRENT_DATE WHERE ID = ?", {idCliente});
}

bool RepresentanteAntesDeFirmar(int edad, int edadMinima, const QString& representante) {
  // The question comes last, so it is put only when the other three conditions hold.
  return edad > 0 && edad < edadMinima && representante.trimmed().isEmpty() &&
         Confirmar(_("¿ Desea especificar un Representante Legal para este menor de edad ?"));
}
