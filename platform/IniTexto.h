#pragma once
// INI text files with Windows semantics, shared by the main program and the launcher.
// Section and key names are matched without regard to case and may hold blanks; a value is
// the text after the first "=", trimmed, with one pair of surrounding quotes removed.
// Nothing is cached: each call reads the file (and a write rewrites it) and closes it again.
// A write holds a lock file beside the file ("<name>.lock") from its read to its write, waiting
// a few seconds at most for another writer, and replaces the file whole; a file that is there
// but cannot be read is never written over.
// A write keeps every other line (comments, blank lines, order, line ends) and the file's
// encoding: UTF-8 with or without BOM, UTF-16 with BOM, or Windows-1252 for files that are
// not valid UTF-8 (files written on Windows).
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

namespace Plataforma::Ini {

using TPares = QList<QPair<QString, QString>>;

// The value of a key, or nothing when the file, the section or the key is missing.
// With sections of the same name, the first one holding the key wins.
std::optional<QString> Leer(const QString& ruta, const QString& seccion, const QString& clave);

// Every key=value line of a section, in file order; a key repeated later is left out.
TPares LeerSeccion(const QString& ruta, const QString& seccion);

// Every key=value line of the file whatever section it stands in (also before the first
// section), in file order.
TPares LeerTodo(const QString& ruta);

// Sets one key, adding the section and the key when missing; the file is created when missing.
// False when the file cannot be read or written, when a name or the value cannot be stored on
// one line, or when the value cannot be written in the file's encoding.
bool Escribir(const QString& ruta, const QString& seccion, const QString& clave, const QString& valor);

// Removes every line of a key in the sections of that name. True when the key is gone afterwards.
bool Borrar(const QString& ruta, const QString& seccion, const QString& clave);

}  // namespace Plataforma::Ini
