// The consent form's questions over a real database: what the settings, the customer's consent
// date, the shop's holder of the data file, the age and the representative lead to with each
// answer; and the stamp of the server's date.
#include <gtest/gtest.h>

#include "customers/Clientes_Conformidad.h"
#include "frame/data/Data.h"
#include "frame/data/Globales.h"
#include "tests/customers/ClientesPrueba.h"

namespace {

// The customer each test creates for itself before using it.
constexpr qint64 kCliente = 601;

class Conformidad : public TClientesPrueba {};

// Runs one table of cases against the same customer and shop. Each case rewrites their data, reads
// it back with LeerDatosConformidad, gives the answers and passes the result to
// DecidirConformidad. It then compares the questions asked, in order, and the three parts of the
// decision.
TEST_F(Conformidad, QuestionsLeadToThePrintAndTheWindowToOpen) {
  using A = TDecisionConformidad::Abrir;
  const auto S = Respuesta::Si, N = Respuesta::No;
  const QString qFormulario = "¿ Desea añadir el formulario de conformidad de datos ?";
  const QString qTitular = "No se ha especificado el Titular del Archivo de Datos, ¿ quiere hacerlo ahora ?";
  const QString qMenor = "¿ Desea especificar un Representante Legal para este menor de edad ?";
  // One case: the stored data, the answers to give, and the expected outcome. An empty titular or
  // representante is stored as NULL. There is one answer for each expected question, in the same
  // order.
  struct Caso {
    const char* nombre;
    bool activa, conFecha;
    const char* titular;
    int edad;  // 0: no birth date
    const char* representante;
    std::vector<Respuesta> respuestas;
    QStringList preguntas;
    bool imprimir, formulario;
    A abrir;
  };
  // The order of the questions matters. In "form declined" the customer is ten and the shop has no
  // holder, yet the No ends the questions after the first. A holder made only of blanks counts as
  // none, as "no holder, print anyway" shows. Answering Yes to the holder or representative
  // question stops the print and names the window to open instead.
  const Caso casos[] = {
      {"setting off", false, false, "", 10, "", {}, {}, true, false, A::Nada},
      {"consent already given", true, true, "", 10, "", {}, {}, true, false, A::Nada},
      {"form declined", true, false, "", 10, "", {N}, {qFormulario}, true, false, A::Nada},
      {"no holder, go and set it", true, false, "", 40, "", {S, S}, {qFormulario, qTitular}, false, false, A::Optica},
      {"no holder, print anyway", true, false, "  ", 40, "", {S, N}, {qFormulario, qTitular}, true, true, A::Nada},
      {"adult", true, false, "Titular SL", 40, "", {S}, {qFormulario}, true, true, A::Nada},
      {"minor, go and set the representative", true, false, "Titular SL", 10, "", {S, S}, {qFormulario, qMenor}, false,
       false, A::Representante},
      {"minor, print anyway", true, false, "Titular SL", 10, "", {S, N}, {qFormulario, qMenor}, true, true, A::Nada},
      {"minor with representative", true, false, "Titular SL", 10, "Madre", {S}, {qFormulario}, true, true, A::Nada},
      {"age unknown is no minor", true, false, "Titular SL", 0, "", {S}, {qFormulario}, true, true, A::Nada},
      {"of the minimum age", true, false, "Titular SL", 18, "", {S}, {qFormulario}, true, true, A::Nada},
  };
  Cliente(kCliente, "Nil", "Puig");
  // With a minimum of 18, the case aged exactly 18 isn't asked for a representative: only those
  // below the minimum are minors.
  s.bd.Ejecutar("UPDATE AX_CONFIG SET CFG_LOPD_EDAD_MINIMA = 18");
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    // The three extra days put the last birthday just behind today, so the age in whole years is
    // exactly the case's. For 10, the birth date is ten years and three days ago.
    const QDate nacimiento = QDate::currentDate().addYears(-c.edad).addDays(-3);
    // All three fields are written every time, with NULL where the case has no value, so nothing
    // carries over from the case before.
    s.bd.Ejecutar("UPDATE CL_CLIENTES SET CLI_FECHA_NAC = ?, CLI_LOPD_FECHA_CONFORMIDAD = ?, "
                  "CLI_LOPD_REPRESENTANTE_LEGAL = ? WHERE ID = ?",
                  {c.edad ? QVariant(QDateTime(nacimiento, QTime(0, 0))) : QVariant(),
                   c.conFecha ? QVariant(QDateTime(QDate(2024, 5, 2), QTime(0, 0))) : QVariant(),
                   *c.representante ? QVariant(QString::fromUtf8(c.representante)) : QVariant(), kCliente});
    s.bd.Ejecutar("UPDATE AX_EMPRESAS SET EMP_LOPD_TITULAR = ? WHERE ID = ?",
                  {*c.titular ? QVariant(QString::fromUtf8(c.titular)) : QVariant(), optica});
    const TDatosConformidad d = LeerDatosConformidad(QString::fromLatin1(TdmData::NombreConexion), optica, kCliente, c.activa);
    // A missing birth date is read as age 0, which the decision must treat as unknown and not as a
    // newborn.
    EXPECT_EQ(d.edad, c.edad);
    // The messages pile up over the whole loop. Remembering how many there were lets the
    // comparison below look only at those of this case.
    const size_t antes = r.Mensajes().size();
    for (Respuesta a : c.respuestas) r.Respuestas({a});
    const TDecisionConformidad de = DecidirConformidad(d);
    EXPECT_EQ(r.Textos().mid(int(antes)), c.preguntas);
    EXPECT_EQ(de.imprimir, c.imprimir);
    EXPECT_EQ(de.conFormulario, c.formulario);
    EXPECT_EQ(de.abrir, c.abrir);
  }
}

// The holder is the given shop's: another shop's holder does not count.
TEST_F(Conformidad, HolderIsLookedUpOnTheGivenShop) {
  Cliente(kCliente, "Nil", "Puig");
  s.bd.Ejecutar("UPDATE AX_EMPRESAS SET EMP_LOPD_TITULAR = 'Titular SL' WHERE ID = ?", {optica});
  EXPECT_EQ(LeerDatosConformidad(QString::fromLatin1(TdmData::NombreConexion), optica, kCliente, true).titular, "Titular SL");
  // The test sets no holder for the id optica + 1, so an empty text shows that the value isn't
  // taken from the shop set above.
  EXPECT_EQ(LeerDatosConformidad(QString::fromLatin1(TdmData::NombreConexion), optica + 1, kCliente, true).titular, "");
}

TEST_F(Conformidad, StampIsTheServersDateAndCommitted) {
  Cliente(kCliente, "Nil", "Puig");
  SellarConformidad(QString::fromLatin1(TdmData::NombreConexion), kCliente);
  // The expected date comes from the database itself, through Firebird's one-row table
  // RDB$DATABASE, and not from the clock of the machine running the test.
  EXPECT_EQ(Valor("SELECT CLI_LOPD_FECHA_CONFORMIDAD FROM CL_CLIENTES WHERE ID = ?", {kCliente}).toDate(),
            Valor("SELECT CURRENT_DATE FROM RDB$DATABASE").toDate());
  // Another connection sees it: nothing is left pending.
  EXPECT_TRUE(s.bd.Valor("SELECT CLI_LOPD_FECHA_CONFORMIDAD FROM CL_CLIENTES WHERE ID = ?", {kCliente}).isValid());
}

}  // namespace
