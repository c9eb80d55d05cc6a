#pragma once
// A report at run time: a template, the data sources and variables bound to it by name, and
// preparation into pages.
//
//   TfrxReport informe;
//   informe.CargarPlantilla(CarpetaInformes() + "/Factura.frf");
//   informe.RegistrarDatos(&fdsReport);           // bound by fdsReport.Nombre()
//   informe.SetVariable("Empresa", "(Todas)");
//   TfrxPreparedReport paginas = informe.Preparar();  // throws EfrxError
#include <QHash>
#include <QString>
#include <QVariant>
#include <functional>

#include "report/DataSource.h"
#include "report/Ganchos.h"
#include "report/Prepared.h"
#include "report/Template.h"

// The "Reports" folder beside the program.
QString CarpetaInformes();

class TfrxReport {
 public:
  TfrxTemplate plantilla;
  QString fichero;               // where the template was loaded from (relative picture files start here)

  // Replaces the template by the file's; a missing or broken file throws EfrxError.
  void CargarPlantilla(const QString& ruta);

  // Data sources are not owned and must outlive Preparar. A later source of the same name
  // replaces the earlier one.
  void RegistrarDatos(TfrxDataSource* datos);
  void QuitarDatos(const QString& nombre);
  TfrxDataSource* Datos(const QString& nombre) const;
  // The dataset that bare fields outside data bands, and data bands without a dataset, use;
  // empty: the template's.
  QString datasetPrincipal;

  void SetVariable(const QString& nombre, const QVariant& valor);
  QVariant Variable(const QString& nombre) const;

  // Label sheets: the first data band leaves this many positions (cells) empty.
  int posicionesVacias = 0;

  // Called for each object before it is prepared, after the global hook (GanchosInforme()).
  std::function<void(TfrxVista&)> antesDeImprimir;

  TfrxPreparedReport Preparar();

 private:
  friend class TfrxMotor;
  QHash<QString, TfrxDataSource*> datos_;   // keys upper case
  QHash<QString, QVariant> variables_;      // keys upper case
};
