/*
 * Gives typed access to the program's settings, where a TClaveIni carries the section, key and
 * default text of a value. Reads go through Texto, which supplies the default for a missing key,
 * and are then parsed as a flag, number, byte list or port. Writes turn the value into text and
 * end in the same TIniFile. Settings spread over several keys are written one key at a time,
 * stopping at the first failure, so the earlier keys keep their new values.
 */
#include "frame/data/Lentora_Ini.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QStringList>

#include "frame/data/Globales.h"
#include "platform/Procesos.h"

namespace {
QString S(const char* texto) { return QString::fromUtf8(texto); }

// The order must match DatoHoja, the defectos of each label and the fields of THojaEtiquetas,
// since all are reached by the same index.
constexpr std::array<const char*, 8> kSufijosHoja{"Num Filas", "Num Columnas", "Margen Superior",
                                                  "Margen Inferior", "Margen Izquierdo", "Margen Derecho",
                                                  "Ancho Papel", "Alto Papel"};

std::optional<int> EnteroDe(const QString& texto) {
  bool ok = false;
  const int v = texto.trimmed().toInt(&ok);
  return ok ? std::optional<int>(v) : std::nullopt;
}
}  // namespace

// The path is fixed when the object is built, so a later change of FicheroIni affects only objects
// created after it.
TLentoraIni::TLentoraIni() : ini_(FicheroIni.isEmpty() ? RutaPredeterminada() : FicheroIni) {}

TLentoraIni::TLentoraIni(QString ruta) : ini_(std::move(ruta)) {}

QString TLentoraIni::RutaPredeterminada() { return Plataforma::CarpetaPrograma() + QStringLiteral("Lentora.ini"); }

QString TLentoraIni::Texto(const TClaveIni& clave) const {
  return ini_.ReadString(S(clave.seccion), S(clave.clave), S(clave.defecto));
}

bool TLentoraIni::Flag(const TClaveIni& clave) const {
  return Texto(clave).trimmed() == QLatin1String("1");
}

int TLentoraIni::Entero(const TClaveIni& clave) const {
  // Falls back in two steps: with a default of "5", a stored "abc" gives 5, and if the default is
  // no number either the result is 0.
  return EnteroDe(Texto(clave)).value_or(EnteroDe(S(clave.defecto)).value_or(0));
}

// Unlike Entero, a malformed stored value gives nullopt so the caller can report it. A missing key
// still yields the key's default.
std::optional<int> TLentoraIni::EnteroEstricto(const TClaveIni& clave) const { return EnteroDe(Texto(clave)); }

std::optional<QByteArray> TLentoraIni::Bytes(const TClaveIni& clave) const { return ListaBytes(Texto(clave)); }

Plataforma::TPuerto TLentoraIni::Puerto(const TClaveIni& clave) const { return ResolverPuerto(Texto(clave)); }

bool TLentoraIni::SetTexto(const TClaveIni& clave, const QString& valor) {
  return ini_.WriteString(S(clave.seccion), S(clave.clave), valor);
}

bool TLentoraIni::SetFlag(const TClaveIni& clave, bool valor) {
  return SetTexto(clave, valor ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TLentoraIni::SetEntero(const TClaveIni& clave, int valor) { return SetTexto(clave, QString::number(valor)); }

bool TLentoraIni::SetCarpeta(const TClaveIni& clave, const QString& valor) {
  return SetTexto(clave, SinComillas(valor));
}

QList<QPair<QString, QString>> TLentoraIni::Conexion() const {
  return ini_.ReadSectionValues(QStringLiteral("Conexion"));
}

// The default path depends on the machine, so it is built here instead of coming from the key's
// own default as in Texto.
QString TLentoraIni::ZizaDuvo() const {
  // The machine's program folder: %ProgramFiles% where there is one, /opt otherwise.
  QString programas = QProcessEnvironment::systemEnvironment().value(QStringLiteral("ProgramFiles"));
  if (programas.isEmpty()) programas = QStringLiteral("/opt");
  const QString defecto = QDir(programas).filePath(QStringLiteral("Dezude Duved/ZizaDuvo/ZizaDuvo.exe"));
  return ini_.ReadString(S(ClaveIni::ZizaDuvo.seccion), S(ClaveIni::ZizaDuvo.clave), defecto);
}

bool TLentoraIni::SetPuertoCajon(const QString& puerto) {
  // Port and queue exclude each other, so choosing one writes "no device" to the other. In
  // SetColaCajon this is essential, because AbrirCajon prefers the port and would ignore the new
  // queue.
  return SetTexto(ClaveIni::PuertoCajon, puerto) && SetTexto(ClaveIni::ColaCajon, QStringLiteral("(ninguna)"));
}

bool TLentoraIni::SetColaCajon(const QString& cola) {
  return SetTexto(ClaveIni::ColaCajon, cola) && SetTexto(ClaveIni::PuertoCajon, QStringLiteral("(ninguno)"));
}

// A value of -1 marks an unused position. For a port it ends the sequence; for a queue it is
// merely skipped. Thus 27, 112, -1, 50 gives 27, 112 for a port and 27, 112, 50 for a queue.
// Values after the end are still checked, and one out of range gives nullopt in both cases.
std::optional<QByteArray> TLentoraIni::BytesCajon(bool paraCola) const {
  QByteArray bytes;
  bool fin = false;
  for (const TClaveIni& clave : ClaveIni::CaracterCajon) {
    const auto v = EnteroEstricto(clave);
    if (!v || *v < -1 || *v > 255) return std::nullopt;
    if (*v == -1) {
      fin = true;
      continue;
    }
    if (paraCola || !fin) bytes.append(char(*v));
  }
  return bytes;
}

bool TLentoraIni::SetBytesCajon(const QString& lista) {
  const auto bytes = ListaBytes(lista);
  // The whole list is parsed before the first write, so a bad one leaves the stored bytes as they
  // were.
  if (!bytes) return false;
  for (int i = 0; i < int(ClaveIni::CaracterCajon.size()); ++i) {
    // The cast keeps bytes above 127 positive where char is signed: 200 is stored as 200 and not
    // -56. Positions past the end of the list get -1, which clears what a longer earlier sequence
    // left there.
    const int v = i < bytes->size() ? int(static_cast<unsigned char>(bytes->at(i))) : -1;
    if (!SetEntero(ClaveIni::CaracterCajon[i], v)) return false;
  }
  return true;
}

bool TLentoraIni::SetTicketGenerica(bool generica) {
  // The two flags are always given opposite values.
  return SetFlag(ClaveIni::TicketGenerica, generica) && SetFlag(ClaveIni::TicketImpresoraWindows, !generica);
}

const TDefinicionEtiqueta& TLentoraIni::Etiqueta(TamanoEtiqueta tamano) {
  for (const auto& e : Etiquetas)
    if (e.tamano == tamano) return e;
  // A size not found in the table gets the third definition, so callers always receive a valid
  // reference.
  return Etiquetas[2];
}

QString TLentoraIni::ClaveHoja(TamanoEtiqueta tamano, DatoHoja dato) {
  return S(Etiqueta(tamano).prefijo) + QLatin1Char(' ') + S(kSufijosHoja[size_t(dato)]);
}

THojaEtiquetas TLentoraIni::HojaEtiquetas(TamanoEtiqueta tamano) const {
  const auto& def = Etiqueta(tamano);
  std::array<int, 8> v{};
  for (size_t i = 0; i < v.size(); ++i) {
    // Read without a default, so a missing key gives empty text. Each value then falls back by
    // itself to the label's own default, and one bad entry does not affect the other seven.
    const QString texto = ini_.ReadString(QStringLiteral("Etiquetas"), ClaveHoja(tamano, DatoHoja(i)));
    v[i] = EnteroDe(texto).value_or(def.defectos[i]);
  }
  return {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
}

bool TLentoraIni::SetDatoHoja(TamanoEtiqueta tamano, DatoHoja dato, const QString& texto) {
  return ini_.WriteString(QStringLiteral("Etiquetas"), ClaveHoja(tamano, dato), texto);
}

std::optional<TamanoEtiqueta> TLentoraIni::EtiquetaPredeterminada() const {
  const QString texto = Texto(ClaveIni::EtiquetaPorDefecto);
  for (const auto& e : Etiquetas)
    if (texto == S(e.descripcion)) return e.tamano;
  return std::nullopt;
}

std::array<int, 4> TLentoraIni::DireccionCamaraIP() const {
  std::array<int, 4> partes{};
  for (size_t i = 0; i < partes.size(); ++i) partes[i] = Entero(ClaveIni::DireccionCamaraIP[i]);
  return partes;
}

bool TLentoraIni::SetDireccionCamaraIP(const std::array<int, 4>& partes) {
  for (size_t i = 0; i < partes.size(); ++i)
    if (!SetEntero(ClaveIni::DireccionCamaraIP[i], partes[i])) return false;
  return true;
}

Plataforma::TPuerto TLentoraIni::ResolverPuerto(const QString& texto) const {
  return Plataforma::ResolverPuerto(texto, Ruta());
}

// Blank items are skipped and any item outside 0 to 255 rejects the whole list: "27, 112,,0" gives
// three bytes, "27,256" gives nullopt. Empty text is valid and gives an empty array, so callers
// must tell that apart from nullopt.
std::optional<QByteArray> TLentoraIni::ListaBytes(const QString& texto) {
  QByteArray bytes;
  for (const QString& item : texto.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
    if (item.trimmed().isEmpty()) continue;
    const auto v = EnteroDe(item);
    if (!v || *v < 0 || *v > 255) return std::nullopt;
    bytes.append(char(*v));
  }
  return bytes;
}

QString TLentoraIni::SinComillas(const QString& texto) {
  // Only a leading quote starts the stripping; text with just a closing quote is returned
  // unchanged.
  if (!texto.startsWith(QLatin1Char('"'))) return texto;
  QString s = texto.mid(1);
  if (s.endsWith(QLatin1Char('"'))) s.chop(1);
  return s;
}
