/*
 * Fills a copy of an Access template with the recipients and puts it in place of the destination
 * once all rows are in. The table of column pairs drives both the INSERT text and the values, so
 * one order serves both. The copy has to be closed before it is moved, and TCopia deletes it on
 * the way out of any failure.
 */
#include "marketing/Mailings_Exportar.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "dataset/ClientDataSet.h"
#include "dataset/Field.h"
#include "frame/data/Traduccion.h"

namespace Mailings {

namespace {
// The table's columns and the recipient data's column each takes.
const std::pair<const char*, const char*> kColumnas[] = {
    {"Código", "ID"},           {"Nombre", "CLI_NOMBRE"},       {"Apellidos", "CLI_APELLIDOS"},
    {"Dirección", "CLI_DIRECCION"}, {"Población", "CLI_POBLACION"}, {"Código Postal", "CLI_CP"},
    {"Provincia", "CLI_PROVINCIA"}, {"Teléfono", "CLI_TELF1"},   {"Móvil", "CLI_MOVIL"},
    {"eMail", "CLI_EMAIL"}};

// Column and mark are added in the same pass, so the nth "?" belongs to the nth pair: "INSERT INTO
// Clientes ([Código], [Nombre], ...) VALUES (?, ?, ...)". The brackets are needed for "Código
// Postal", which has a blank.
QString Insercion() {
  QStringList columnas, marcas;
  for (const auto& [columna, campo] : kColumnas) {
    columnas << QLatin1Char('[') + QString::fromUtf8(columna) + QLatin1Char(']');
    marcas << QStringLiteral("?");
  }
  return QStringLiteral("INSERT INTO Clientes (%1) VALUES (%2)").arg(columnas.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", ")));
}

// The half-made copy goes unless it was moved into place.
struct TCopia {
  QString ruta;
  ~TCopia() {
    if (!ruta.isEmpty()) QFile::remove(ruta);
  }
};
}  // namespace

int ExportarClientes(TClientDataSet& datos, const QString& plantilla, const QString& destino,
                     const Plataforma::TConexionAccess& conexion) {
  if (!QFileInfo::exists(plantilla))
    throw EMensajeUsuario(_("No se encuentra la plantilla de exportación: ") + QDir::toNativeSeparators(plantilla));
  std::vector<TField*> campos;
  for (const auto& [columna, campo] : kColumnas) campos.push_back(datos.FieldByName(QString::fromLatin1(campo)));
  const QFileInfo info(destino);
  // For "lista.mdb" the copy is ".lista.mdb.exportando" in the same folder, so the final move is a
  // plain rename.
  TCopia copia{info.absoluteDir().filePath(QStringLiteral(".") + info.fileName() + QStringLiteral(".exportando"))};
  // QFile::copy does not overwrite: a copy left by an interrupted export would make it fail.
  QFile::remove(copia.ruta);
  if (!QFile::copy(plantilla, copia.ruta))
    throw EMensajeUsuario(_("No se ha podido crear el archivo de exportación: ") + QDir::toNativeSeparators(destino));
  // The copy takes over the template's permissions, and a read-only one could not be filled.
  QFile::setPermissions(copia.ruta, QFile::permissions(copia.ruta) | QFileDevice::WriteOwner);
  int filas = 0;
  {
    // The block ends the transaction and then closes the database before the file is moved.
    Plataforma::TBaseAccess bd(copia.ruta, conexion);
    Plataforma::TTransaccionAccess t(bd);
    const QString sql = Insercion();
    for (datos.First(); !datos.Eof(); datos.Next()) {
      QVariantList valores;
      for (TField* f : campos) valores << f->Value();
      bd.Ejecutar(sql, valores);
      ++filas;
    }
    t.Confirmar();
  }
  if (QFileInfo::exists(destino) && !QFile::remove(destino))
    throw EMensajeUsuario(_("No se ha podido sustituir el archivo: ") + QDir::toNativeSeparators(destino));
  if (!QFile::rename(copia.ruta, destino))
    throw EMensajeUsuario(_("No se ha podido crear el archivo de exportación: ") + QDir::toNativeSeparators(destino));
  // An empty path tells TCopia's destructor that there is nothing to delete.
  copia.ruta.clear();
  return filas;
}

}  // namespace Mailings
