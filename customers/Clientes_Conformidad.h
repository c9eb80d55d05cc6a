#pragma once
// The data-protection consent form printed with a customer's sheet: what it needs first (the
// holder of the data file of the shop that prints, a representative for a minor), the questions
// asked about it, and the date stamped on the customer once it was printed.
#include <QDateTime>
#include <QString>

// What is known before the sheet prints. The shop is the one whose sheet this is: each print
// names its own (the examination's, the customer's, the text's).
struct TDatosConformidad {
  bool activa = false;        // the settings row asks for the form with this print
  QDateTime fechaConformidad;  // the customer's; null when never given
  QString titular;            // the shop's holder of the data file
  int edad = 0;               // the customer's age; 0 = unknown
  int edadMinima = 0;         // below it (and above 0) a customer is a minor
  QString representante;      // the customer's legal representative
};

// Reads it on connection `conexion`; `activa` comes from the caller's own setting.
// Throws EDatabaseError.
TDatosConformidad LeerDatosConformidad(const QString& conexion, qint64 idOptica, qint64 idCliente, bool activa);

struct TDecisionConformidad {
  enum class Abrir { Nada, Optica, Representante };
  bool imprimir = true;       // false: the user went to fill in what is missing
  bool conFormulario = false;
  Abrir abrir = Abrir::Nada;  // the window the caller opens (then it closes its own card)
};

// Asks the consent questions (Confirmar) and says what to print and what to open.
TDecisionConformidad DecidirConformidad(const TDatosConformidad& d);

// The consent form printed on its own (the customer's print dialog): a consent already given is
// recalled in the designer and offered to be collected again otherwise (No: nothing prints);
// then what is missing, as above. `activa` is not read.
TDecisionConformidad DecidirFormularioConformidad(const TDatosConformidad& d, bool disenar);

// Stamps the server's date as the customer's consent date, committed at once.
// Throws EDatabaseError.
void SellarConformidad(const QString& conexion, qint64 idCliente);

// Before the on-screen signature: a minor (age above 0 and below the minimum) without a legal
// representative is offered to fill him in first. True when the user chose to (no signature then).
bool RepresentanteAntesDeFirmar(int edad, int edadMinima, const QString& representante);
