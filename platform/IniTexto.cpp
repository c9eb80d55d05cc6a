#include "platform/IniTexto.h"

#include <algorithm>

#include <QFile>
#include <QLockFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>

namespace Plataforma::Ini {

namespace {

enum class Codificacion { Utf8, Utf8Bom, Utf16LE, Utf16BE, Windows1252 };

// Windows-1252 characters of the bytes 0x80 to 0x9F; the five unassigned bytes map to the
// C1 controls of the same number, as Windows does.
constexpr char16_t kCp1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString DesdeCp1252(const QByteArray& bytes) {
  QString s;
  s.reserve(bytes.size());
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    s.append(b >= 0x80 && b < 0xA0 ? QChar(kCp1252[b - 0x80]) : QChar(b));
  }
  return s;
}

std::optional<QByteArray> ACp1252(const QString& s) {
  QByteArray out;
  out.reserve(s.size());
  for (QChar ch : s) {
    const char16_t u = ch.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) { out.append(char(u)); continue; }
    int i = 0;
    while (i < 32 && kCp1252[i] != u) ++i;
    if (i == 32) return std::nullopt;
    out.append(char(0x80 + i));
  }
  return out;
}

// The file split into lines, with what is needed to write it back as it was.
struct Fichero {
  bool existe = false;
  Codificacion codificacion = Codificacion::Utf8;
  QString finLinea = QStringLiteral("\r\n");
  bool saltoFinal = true;
  QStringList lineas;
};

// False when the file is there but could not be read whole: a writer must then leave it alone
// rather than replace it with what little it saw.
bool Cargar(const QString& ruta, Fichero& f) {
  QFile archivo(ruta);
  // Opened first and asked about after: a look at the name alone can miss a file that another
  // process is replacing at that moment.
  if (!archivo.open(QIODevice::ReadOnly)) return !QFile::exists(ruta);
  const qint64 tamano = archivo.size();
  QByteArray bytes = archivo.readAll();
  if (archivo.error() != QFileDevice::NoError || bytes.size() != tamano) return false;
  f.existe = true;
  QString texto;
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    f.codificacion = Codificacion::Utf8Bom;
    texto = QString::fromUtf8(bytes.mid(3));
  } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
    const bool le = bytes.startsWith("\xFF\xFE");
    f.codificacion = le ? Codificacion::Utf16LE : Codificacion::Utf16BE;
    QStringDecoder dec(le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    texto = dec.decode(bytes.mid(2));
  } else {
    QStringDecoder dec(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    texto = dec.decode(bytes);
    if (dec.hasError()) {
      f.codificacion = Codificacion::Windows1252;
      texto = DesdeCp1252(bytes);
    }
  }
  if (texto.isEmpty()) return true;
  f.finLinea = texto.contains(QLatin1String("\r\n")) || !texto.contains(QLatin1Char('\n'))
                   ? QStringLiteral("\r\n")
                   : QStringLiteral("\n");
  f.saltoFinal = texto.endsWith(QLatin1Char('\n'));
  if (f.saltoFinal) texto.chop(1);
  f.lineas = texto.split(QLatin1Char('\n'));
  for (QString& l : f.lineas)
    if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
  return true;
}

bool Guardar(const QString& ruta, const Fichero& f) {
  QString texto = f.lineas.join(f.finLinea);
  if (f.saltoFinal && !f.lineas.isEmpty()) texto += f.finLinea;
  QByteArray bytes;
  switch (f.codificacion) {
    case Codificacion::Utf8: bytes = texto.toUtf8(); break;
    case Codificacion::Utf8Bom: bytes = "\xEF\xBB\xBF" + texto.toUtf8(); break;
    case Codificacion::Utf16LE:
    case Codificacion::Utf16BE: {
      const bool le = f.codificacion == Codificacion::Utf16LE;
      QStringEncoder enc(le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
      bytes = QByteArray(le ? "\xFF\xFE" : "\xFE\xFF") + QByteArray(enc.encode(texto));
      break;
    }
    case Codificacion::Windows1252: {
      auto cp = ACp1252(texto);
      if (!cp) return false;  // the value has characters this file cannot hold
      bytes = *cp;
      break;
    }
  }
  // The new text replaces the old one whole (write beside, then rename), so a reader sees either.
  // A shared folder may let us write the file but not create others: then it is written in place.
  QSaveFile archivo(ruta);
  archivo.setDirectWriteFallback(true);
  const bool ok = archivo.open(QIODevice::WriteOnly) && archivo.write(bytes) == bytes.size() && archivo.commit();
  if (!ok) archivo.cancelWriting();
  return ok;
}

// How long a writer waits for another one to finish with the same file. A write takes
// milliseconds; a lock left by a process that died is taken over at once on this machine and
// after kLockViejo from another one.
constexpr int kEsperaLock = 5000;
constexpr int kLockViejo = 10000;

// Reads, changes and writes the file while holding its lock (a file beside it), so that two
// processes writing at once each keep the other's keys. `cambiar` returns false to leave the
// file unwritten, and sets `escribir` to false when nothing needs writing.
template <typename F>
bool Modificar(const QString& ruta, F cambiar) {
  QLockFile lock(ruta + QStringLiteral(".lock"));
  lock.setStaleLockTime(kLockViejo);
  bool bloqueado = lock.tryLock(kEsperaLock);
  // A folder that refuses new files cannot hold the lock either; writing unlocked there is what
  // was always done, and refusing would leave the workstation unable to keep any setting.
  if (!bloqueado && lock.error() != QLockFile::PermissionError) return false;
  Fichero f;
  if (!Cargar(ruta, f)) return false;
  bool escribir = true;
  if (!cambiar(f, escribir)) return false;
  return !escribir || Guardar(ruta, f);
}

enum class Tipo { Otra, Seccion, Clave };

struct Linea {
  Tipo tipo = Tipo::Otra;
  QString nombre;  // section or key name, trimmed
  QString valor;   // key value, trimmed and unquoted
};

Linea Analizar(const QString& linea) {
  Linea r;
  const QString t = linea.trimmed();
  if (t.isEmpty() || t.startsWith(QLatin1Char(';'))) return r;
  if (t.startsWith(QLatin1Char('['))) {
    const qsizetype fin = t.lastIndexOf(QLatin1Char(']'));
    if (fin > 0) {
      r.tipo = Tipo::Seccion;
      r.nombre = t.mid(1, fin - 1).trimmed();
    }
    return r;
  }
  const qsizetype igual = t.indexOf(QLatin1Char('='));
  if (igual <= 0) return r;
  r.tipo = Tipo::Clave;
  r.nombre = t.left(igual).trimmed();
  r.valor = t.mid(igual + 1).trimmed();
  if (r.valor.size() >= 2 && (r.valor.front() == QLatin1Char('"') || r.valor.front() == QLatin1Char('\'')) &&
      r.valor.back() == r.valor.front())
    r.valor = r.valor.mid(1, r.valor.size() - 2);
  return r;
}

bool Igual(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Position of the first line of a key in the sections named `seccion`; -1 when absent.
qsizetype BuscarClave(const QStringList& lineas, const QString& seccion, const QString& clave) {
  bool dentro = false;
  for (qsizetype i = 0; i < lineas.size(); ++i) {
    const Linea l = Analizar(lineas[i]);
    if (l.tipo == Tipo::Seccion) dentro = Igual(l.nombre, seccion);
    else if (dentro && l.tipo == Tipo::Clave && Igual(l.nombre, clave)) return i;
  }
  return -1;
}

bool UnaLinea(const QString& s) {
  return !s.contains(QLatin1Char('\n')) && !s.contains(QLatin1Char('\r'));
}

}  // namespace

std::optional<QString> Leer(const QString& ruta, const QString& seccion, const QString& clave) {
  Fichero f;
  if (!Cargar(ruta, f)) return std::nullopt;
  const qsizetype i = BuscarClave(f.lineas, seccion, clave);
  if (i < 0) return std::nullopt;
  return Analizar(f.lineas[i]).valor;
}

TPares LeerSeccion(const QString& ruta, const QString& seccion) {
  TPares res;
  Fichero f;
  if (!Cargar(ruta, f)) return res;
  bool dentro = false;
  for (const QString& texto : f.lineas) {
    const Linea l = Analizar(texto);
    if (l.tipo == Tipo::Seccion) dentro = Igual(l.nombre, seccion);
    if (!dentro || l.tipo != Tipo::Clave) continue;
    const bool repetida = std::any_of(res.begin(), res.end(), [&](const auto& p) { return Igual(p.first, l.nombre); });
    if (!repetida) res.append({l.nombre, l.valor});
  }
  return res;
}

TPares LeerTodo(const QString& ruta) {
  TPares res;
  Fichero f;
  if (!Cargar(ruta, f)) return res;
  for (const QString& texto : f.lineas) {
    const Linea l = Analizar(texto);
    if (l.tipo == Tipo::Clave) res.append({l.nombre, l.valor});
  }
  return res;
}

bool Escribir(const QString& ruta, const QString& seccion, const QString& clave, const QString& valor) {
  // Names and value must survive being read back as one line of the same section and key.
  const QString sec = seccion.trimmed(), cla = clave.trimmed();
  if (sec.isEmpty() || cla.isEmpty() || !UnaLinea(sec) || !UnaLinea(cla) || !UnaLinea(valor)) return false;
  if (sec.contains(QLatin1Char(']')) || cla.contains(QLatin1Char('=')) || cla.startsWith(QLatin1Char('[')) ||
      cla.startsWith(QLatin1Char(';')))
    return false;

  return Modificar(ruta, [&](Fichero& f, bool&) {
    const qsizetype existente = BuscarClave(f.lineas, sec, cla);
    if (existente >= 0) {
      // Keep the key as the file spells it, and the blanks around "=".
      const QString& vieja = f.lineas[existente];
      qsizetype corte = vieja.indexOf(QLatin1Char('=')) + 1;
      while (corte < vieja.size() && (vieja[corte] == QLatin1Char(' ') || vieja[corte] == QLatin1Char('\t'))) ++corte;
      f.lineas[existente] = vieja.left(corte) + valor;
      return true;
    }
    // A new key goes after the last key of the first section of that name.
    qsizetype insertar = -1;
    bool dentro = false;
    for (qsizetype i = 0; i < f.lineas.size(); ++i) {
      const Linea l = Analizar(f.lineas[i]);
      if (l.tipo == Tipo::Seccion) {
        if (dentro) break;
        dentro = Igual(l.nombre, sec);
        if (dentro) insertar = i + 1;
      } else if (dentro && l.tipo == Tipo::Clave) {
        insertar = i + 1;
      }
    }
    const QString nueva = cla + QLatin1Char('=') + valor;
    if (insertar >= 0) {
      f.lineas.insert(insertar, nueva);
    } else {
      if (!f.lineas.isEmpty() && !f.lineas.back().trimmed().isEmpty()) f.lineas.append(QString());
      f.lineas.append(QLatin1Char('[') + sec + QLatin1Char(']'));
      f.lineas.append(nueva);
      f.saltoFinal = true;
    }
    return true;
  });
}

bool Borrar(const QString& ruta, const QString& seccion, const QString& clave) {
  return Modificar(ruta, [&](Fichero& f, bool& escribir) {
    qsizetype i = BuscarClave(f.lineas, seccion, clave);
    escribir = i >= 0;
    while (i >= 0) {  // a key repeated in the file would show through again
      f.lineas.removeAt(i);
      i = BuscarClave(f.lineas, seccion, clave);
    }
    return true;
  });
}

}  // namespace Plataforma::Ini
