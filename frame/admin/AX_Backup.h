#pragma once
// The backup dialog, and what the backup, the restore and the script runner share: finding the
// server's tools, running them with the administrator's credentials, the dated default file.
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

#include "frame/forms/Ficha.h"

class QFileDialog;
class QPushButton;
class QToolButton;

namespace HerramientasBD {
// Folders where Firebird installs its tools, searched after the program's folder.
QStringList& CarpetasInstalacion();
// A tool ("gbak", "gfix") beside the program ("gbak.exe" or "gbak"), else in an installation
// folder. Empty when there is none.
QString Buscar(const QString& nombre);
// Runs a tool in the program's folder and waits, painting; the administrator's account goes
// in the child's environment (ISC_USER, ISC_PASSWORD), never on its command line. The exit
// code, -1 when it could not start.
int Ejecutar(const QString& ruta, const QStringList& argumentos);
// Today for the default file name; unset, the system date. Tests fix it.
std::function<QDate()>& Reloj();
// "<program>/Copias de seguridad/Copia 2024-03-15 (marzo).bak", the month in `idioma`
// ("es-ES", "ca", ...).
QString ArchivoPorDefecto(const QString& carpetaPrograma, const QDate& dia, const QString& idioma);
// The connection's "Database" as the server understands it ("host/port:path" or a path).
QString RutaBaseDatos();
// The program's two connections (the main one and the price list's), closed and opened again.
void CerrarConexiones();
// False with the reason when one of them could not be opened again.
bool AbrirConexiones(QString* error);
// Renames `origen` to `destino` in one step, replacing it when it exists: the earlier file
// stays whole until then. False when the system refused.
bool Renombrar(const QString& origen, const QString& destino);
}  // namespace HerramientasBD

// The body of the backup and restore windows: the label over the file field with its "..."
// button, and the action button under them on the right.
struct TCuerpoArchivoBD {
  TWzEdit* txtArchivo = nullptr;
  QToolButton* btnArchivo = nullptr;
  QPushButton* btnCopia = nullptr;
};
TCuerpoArchivoBD CrearCuerpoArchivoBD(QWidget* cuerpo, const QString& etiqueta, const QString& textoBoton);

class TfrmAX_Backup : public TfrmFicha {
  Q_OBJECT
 public:
  explicit TfrmAX_Backup(QWidget* owner);

  // Shows the dialog with the dated file and waits; true when a backup file was produced.
  static bool RealizarCopia();

  TWzEdit* txtArchivo;
  QToolButton* btnArchivo;
  QFileDialog* dlgArchivo;
  QPushButton* btnCopia;

  void btnCopiaClick();
  bool Cerrar() override;

  // Set when the dialog ends; the result of RealizarCopia.
  bool Resultado = false;

 signals:
  void Terminada(bool copiaHecha);

 private:
  void Terminar(bool resultado);
  void btnArchivoClick();
  bool terminada_ = false;
};
