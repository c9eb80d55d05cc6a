#pragma once
// Fixed-width records of the lens makers' order files. Every field is written at its width in
// a single-byte code page, whatever the workstation's regional settings: the makers read the
// files by column, so a field that does not fit is an error, never a longer field that would
// shift every column after it.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/Errores.h"

// An order file that could not be built or written: a failure of the program's error family,
// shown as any other. Campo() names the field when one field could not be written at its width
// (or in the code page).
class EFicheroPedido : public EMensajeUsuario {
 public:
  explicit EFicheroPedido(const QString& mensaje, const QString& campo = {}) : EMensajeUsuario(mensaje), campo_(campo) {}
  QString Campo() const { return campo_; }

 private:
  QString campo_;
};

using TReloj = std::function<QDateTime()>;
using TAvisos = std::function<void(const QString&)>;

// The system's texts of the order files, through the program's gettext catalogue (the frame's `_`
// sits in a library with widgets, which this one does not link).
QString TextoPedido(const char* texto);

// A single-byte code page through glibc iconv, such as "WINDOWS-1252".
class TPaginaCodigos {
 public:
  // Throws EFicheroPedido when iconv does not know the page.
  explicit TPaginaCodigos(const QByteArray& nombre);
  ~TPaginaCodigos();
  TPaginaCodigos(const TPaginaCodigos&) = delete;
  TPaginaCodigos& operator=(const TPaginaCodigos&) = delete;

  QByteArray Nombre() const { return nombre_; }
  // One byte per character; nullopt when a character is not in the page.
  std::optional<QByteArray> Codificar(const QString& texto) const;

 private:
  QByteArray nombre_;
  void* iconv_;  // iconv_t
};

// The picture encoding: "9" a digit, "v" the implied decimal point (no room), a leading "S" the
// sign ("+" for zero or positive, "-" for negative). Unset gives blanks of the picture's width.
// Throws EFicheroPedido naming `campo` when the value does not fit (too many integer digits, or
// negative in a picture without sign).
QString Picture(const QString& campo, std::optional<double> valor, QStringView picture);

// One record, field after field, in the bytes of a code page.
class TRegistro {
 public:
  explicit TRegistro(const TPaginaCodigos& pagina) : pagina_(pagina) {}

  // A fixed part of the format (ASCII).
  TRegistro& Literal(const char* texto);
  TRegistro& Blancos(int ancho);
  // Left-aligned, blank-filled and cut to `ancho`, as the format wants for texts.
  TRegistro& Texto(const QString& campo, const QString& valor, int ancho);
  // The decimal digits (minus sign when negative) left-aligned in `ancho`; unset is blanks;
  // more digits than `ancho` is an error.
  TRegistro& Entero(const QString& campo, std::optional<qint64> valor, int ancho);
  // "S" or "N".
  TRegistro& Marca(bool valor);
  TRegistro& Numero(const QString& campo, std::optional<double> valor, QStringView picture);

  QByteArray Bytes() const { return bytes_; }

 private:
  void Anadir(const QString& campo, const QString& texto);

  const TPaginaCodigos& pagina_;
  QByteArray bytes_;
};

// Writes the records, each followed by carriage return and line feed, as the whole content of
// `fichero` (an existing file is replaced only once the new one is complete).
void GuardarRegistros(const QString& fichero, const std::vector<QByteArray>& registros);
