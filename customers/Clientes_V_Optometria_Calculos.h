#pragma once
// Computations of the optometry examination that need no window: dioptre texts, value checks,
// near/far/addition, transposition, autorefractometer, keratometer and accommodation values,
// retinoscopy, the cover-test copies and the dysfunction proposals.
// Every rule reads the examination through a reader and returns what it would write and say;
// the card applies the assignments in order (each one running its own field's rules) and shows
// the warnings through MostrarAviso and the proposals through Confirmar. Values are exact
// decimals with the database's eight places; doubles only cross the boundary in DeVariant.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtGlobal>
#include <compare>
#include <functional>
#include <optional>

// Fixed-point decimal with eight places in a qint64 (the columns are NUMERIC(15,8)).
class Decimal8 {
 public:
  static constexpr qint64 Escala = 100000000;
  enum class Redondeo { MitadPar, MitadAlejada, Truncar };

  constexpr Decimal8() = default;
  constexpr Decimal8(int unidades) : raw_(qint64(unidades) * Escala) {}
  static constexpr Decimal8 FromRaw(qint64 raw) { Decimal8 d; d.raw_ = raw; return d; }
  // "1.25", "-0,5", "+2": the last "." or "," is the decimal separator; more than eight
  // decimals are rounded half to even. nullopt for empty or malformed text.
  static std::optional<Decimal8> DeTexto(const QString& texto);
  // A field value: null or empty text is nullopt; integers, Money and text are exact; a double
  // (how the driver hands NUMERIC(15,8) over) is taken at its eight-place nearest value.
  static std::optional<Decimal8> DeVariant(const QVariant& v);

  constexpr qint64 Raw() const { return raw_; }
  // Plain text with "." and no trailing zeros ("1.25", "-3", "14.29"), for writing to a field.
  QString TextoPlano() const;
  // Rounded to `decimales` (0..8) with `modo`.
  Decimal8 Redondear(int decimales, Redondeo modo) const;
  // a / b with `decimales` places; b must not be 0.
  static Decimal8 Dividir(Decimal8 a, Decimal8 b, int decimales, Redondeo modo);

  Decimal8 Abs() const { return FromRaw(raw_ < 0 ? -raw_ : raw_); }
  bool EsCero() const { return raw_ == 0; }
  Decimal8 operator-() const { return FromRaw(-raw_); }
  Decimal8 operator+(Decimal8 o) const { return FromRaw(raw_ + o.raw_); }
  Decimal8 operator-(Decimal8 o) const { return FromRaw(raw_ - o.raw_); }
  friend constexpr bool operator==(Decimal8 a, Decimal8 b) { return a.raw_ == b.raw_; }
  friend constexpr std::strong_ordering operator<=>(Decimal8 a, Decimal8 b) { return a.raw_ <=> b.raw_; }

 private:
  qint64 raw_ = 0;
};

// A value for a field: null for empty, the plain text for a decimal (exact; the dataset
// converts it to the field's type), the number itself for axes, types and flags.
QVariant ValorCampo(const std::optional<Decimal8>& d);

// Reads a column of the examination (or of the joined rows) by name.
using TLectorOptometria = std::function<QVariant(const QString& campo)>;

struct TAsignacion {
  QString campo;
  QVariant valor;  // null = empty
  friend bool operator==(const TAsignacion&, const TAsignacion&) = default;
};

// State of the prescription's "F. Regular" button. titulo nullopt: the caption stays as it is.
struct TEstadoBotonForma {
  bool habilitado = false;
  std::optional<QString> titulo;
};

// A diagnosis the card proposes: asked with Confirmar(pregunta); on yes alAceptar is applied.
struct TPropuesta {
  QString disfuncion;  // translated name
  QString campo;       // its flag column
  QString pregunta;
  QList<TAsignacion> alAceptar;
};

struct TResultadoReglas {
  QList<TAsignacion> asignaciones;          // in order
  QStringList avisos;                       // in order, for MostrarAviso
  std::optional<TEstadoBotonForma> botonForma;  // set when the button must be refreshed
  std::optional<TPropuesta> propuesta;      // asked after the assignments; they never change its inputs
};

// ---- Display

// The text of a dioptre or prism-dioptre field: "+ #0.00;- #0.00" when shown, "#0.00" while
// edited, empty for an empty value. The sign follows the shown (rounded) value.
QString Format_Dioptries(const QVariant& v, bool editando, QChar separadorDecimal = QLatin1Char(','));

// ---- Checks

// A dioptre in whole quarters; empty counts as 0.
bool EsMultiploCuarto(const QVariant& v);
QString AvisoMultiploCuarto();
// The warning for a dioptre field, or nullopt when it passes.
std::optional<QString> iValidarDioptries(const QVariant& v);
// The warning for an axis outside 0..180 (both accepted), or nullopt. Empty passes.
std::optional<QString> ValidarEje(const QVariant& v);

// ---- Near, far and addition (one refraction, one eye; nullopt: nothing to write)

std::optional<Decimal8> CalcularAdicion(const QVariant& lejos, const QVariant& cerca, const QVariant& adicion);
std::optional<Decimal8> CalcularCerca(const QVariant& lejos, const QVariant& adicion, const QVariant& cerca);
// The addition just changed, copied to the other eye when that one is empty.
std::optional<Decimal8> CopiarAdicion(const QVariant& adicion, const QVariant& adicionOtroOjo);

// ---- Transposition of the prescription

TEstadoBotonForma ActualizarBotonForma(const QVariant& cilindroOD, const QVariant& cilindroOI);
// The axis of a transposed cylinder on this card: 90 becomes 0, 180 becomes 90.
int EjeTranspuesto(int eje);
// The assignments of the "F. Regular" click, both eyes, in the order they are made.
QList<TAsignacion> btnFormaGraduacionClick(const TLectorOptometria& leer);

// ---- Device readings and amplitudes

// nullopt: the power stays as it is (radius empty, 0 or below).
std::optional<Decimal8> PotenciaQueratometro(const QVariant& radioMm);
// 100 / cm to two places, halves to even; 0 cm gives 0; an empty distance an empty power.
std::optional<Decimal8> PotenciaAcercamiento(const QVariant& distanciaCm);
// |lens| + 2.50; an empty lens an empty total.
std::optional<Decimal8> TotalLentesNegativas(const QVariant& lente);

// ---- Myopisation

// The warnings (none, one or two) for both eyes; mensajesOpt is CFG_MENSAJES_OPT = 1.
QStringList ComprobarMiopizacion(const TLectorOptometria& leer, bool mensajesOpt);

// ---- Retinoscopy

struct TRetinoscopia {
  Decimal8 esfera, cilindro;
  int eje = 0;
};
// Minus-cylinder form of two meridians (empty values count as 0).
TRetinoscopia CalcularRetinoscopia(const QVariant& potenciaH, const QVariant& ejeH,
                                   const QVariant& potenciaV, const QVariant& ejeV);
// The result fields of both eyes, axis, cylinder and sphere, right eye first.
QList<TAsignacion> btnRefraccionClick(const TLectorOptometria& leer);

// ---- Binocular vision

// The type column a magnitude of 0 sets, with its value (tropias 2, phorias and deviations 1).
std::optional<TAsignacion> TipoPorDefecto(const QString& campo, const QVariant& valor);
QList<TAsignacion> ComprobarForia_Lejos(const TLectorOptometria& leer);
QList<TAsignacion> ComprobarForia_Cerca(const TLectorOptometria& leer);
std::optional<QString> AvisarExoforiaLejos(const TLectorOptometria& leer, bool mensajesOpt);
// nullopt when there is nothing to ask (no proposal, or its flag already ticked).
std::optional<TPropuesta> Calcular_DisfuncionesAcomodativas(const TLectorOptometria& leer);
std::optional<TPropuesta> Calcular_DisfuncionesVergenciales(const TLectorOptometria& leer);

// ---- Per field

// The refraction rules of a change of `campo`, in order. Later steps read the values that
// earlier steps assign; the rules of the assigned fields are the caller's to run.
TResultadoReglas ReglasRefraccion(const QString& campo, const TLectorOptometria& leer, bool mensajesOpt);
// The binocular rules of a change of `campo`, likewise.
TResultadoReglas ReglasBinoculares(const QString& campo, const TLectorOptometria& leer, bool mensajesOpt);
