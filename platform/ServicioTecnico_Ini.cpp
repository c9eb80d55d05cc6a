/*
 * Loads the remote-support settings into one structure and writes back the company name. The scope
 * chooses which key and value pairs are taken from the file; after that, both scopes go through
 * the same lookup by name.
 */
#include "platform/ServicioTecnico_Ini.h"

#include "platform/IniTexto.h"
#include "platform/Procesos.h"

namespace Plataforma {

QString RutaServicioTecnicoIni() { return CarpetaPrograma() + QLatin1String(NombreServicioTecnicoIni); }

TServicioTecnicoIni LeerServicioTecnicoIni(const QString& ruta, AmbitoServicioTecnico ambito) {
  const Ini::TPares pares = ambito == AmbitoServicioTecnico::Seccion
                                ? Ini::LeerSeccion(ruta, QLatin1String(SeccionServicioTecnico))
                                : Ini::LeerTodo(ruta);
  auto valor = [&](const QString& clave) {
    // The first match wins, which matters with LeerTodo because it keeps repeated keys. A missing
    // key gives the same empty text as a blank one.
    for (const auto& p : pares)
      if (p.first.compare(clave, Qt::CaseInsensitive) == 0) return p.second;
    return QString();
  };
  TServicioTecnicoIni r;
  bool ok = false;
  const int demora = valor(QStringLiteral("Demora")).toInt(&ok);
  // Text that is not a whole number gives the default, but a negative number passes through
  // unchanged.
  r.demora = ok ? demora : DemoraPredeterminada;
  r.empresa = valor(QStringLiteral("Empresa"));
  r.telefono = valor(QStringLiteral("Telefono")).trimmed();
  r.programa = valor(QStringLiteral("Programa")).trimmed();
  for (int n = 0; n < MaxTecnicos; ++n) {
    // Two digits padded with zero: n = 3 gives "03_", so the key is "03_Descripcion".
    const QString nn = QStringLiteral("%1_").arg(n, 2, 10, QLatin1Char('0'));
    TTecnico t;
    t.numero = n;
    t.descripcion = valor(nn + QLatin1String("Descripcion"));
    t.conexion = valor(nn + QLatin1String("Conexion"));
    // The file may also hold FTP values for each technician: nothing uses them, so they are not
    // read (one of them is a password).
    if (t.descripcion.isEmpty() || t.conexion.isEmpty()) continue;
    r.tecnicos.append(t);
  }
  return r;
}

bool GuardarEmpresaServicioTecnico(const QString& ruta, const QString& empresa) {
  // Only the Empresa line changes; the other lines of the file stay as they were.
  return Ini::Escribir(ruta, QLatin1String(SeccionServicioTecnico), QStringLiteral("Empresa"), empresa);
}

}  // namespace Plataforma
