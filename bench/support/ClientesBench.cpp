/*
 * Fills the customer table with made-up rows computed from the row's index, the given shop and
 * today's date, with no randomness, so runs on the same day produce the same data. The index
 * drives names, phones, shop, age and corporate flag through divisions and remainders. All rows go
 * through one prepared insert in a single transaction, so a failed row leaves none behind.
 */
#include "bench/support/ClientesBench.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

const char* const TClientesBench::Nombres[] = {"María", "José", "Antonio", "Carmen", "Juan", "Ana", "Manuel",
                                               "Isabel", "Francisco", "Lucía", "David", "Pilar", "Javier", "Elena",
                                               "Jesús", "Marta", "Ángel", "Rosa", "Miguel", "Núria"};
const char* const TClientesBench::Apellidos[] = {
    "Núñez", "García", "Pérez", "López", "Martínez", "Sánchez", "Gómez", "Fernández", "Ruiz", "Díaz",
    "Álvarez", "Muñoz", "Romero", "Alonso", "Gutiérrez", "Navarro", "Torres", "Domínguez", "Vázquez", "Ramos",
    "Gil", "Ramírez", "Serrano", "Blanco", "Molina", "Morales", "Suárez", "Ortega", "Delgado", "Castro",
    "Ortiz", "Rubio", "Marín", "Sanz", "Iglesias", "Medina", "Garrido", "Cortés", "Castillo", "Santos"};
// Taken from the arrays, so adding a name needs no other change; Rellenar uses both as moduli.
const int TClientesBench::NumNombres = int(sizeof(Nombres) / sizeof(Nombres[0]));
const int TClientesBench::NumApellidos = int(sizeof(Apellidos) / sizeof(Apellidos[0]));

QString TClientesBench::Telefono(int i) {
  // Padded to seven digits and cut 3-2-2: 42 becomes 0000042, written "93 000 00 42".
  const QString d = QStringLiteral("%1").arg(i, 7, 10, QLatin1Char('0'));
  return QStringLiteral("93 %1 %2 %3").arg(d.left(3), d.mid(3, 2), d.mid(5, 2));
}

int TClientesBench::FilasPedidas() {
  bool ok = false;
  const int filas = qEnvironmentVariableIntValue("LENTORA_BENCH_CLIENTES", &ok);
  // Unset, non-numeric, zero and negative values all fall back to the default.
  return ok && filas > 0 ? filas : 200000;
}

bool TClientesBench::Rellenar(QSqlDatabase cn, int filas, qint64 optica) {
  if (!cn.transaction()) return false;
  QSqlQuery q(cn);
  q.prepare("INSERT INTO CL_CLIENTES (ID, ID_EMPRESA, CLI_NOMBRE, CLI_APELLIDOS, CLI_DIRECCION, CLI_POBLACION, CLI_CP, "
            "CLI_TELF1, CLI_MOVIL, CLI_FECHA_ACT, CLI_OCULTO, CLI_CC_CLIENTE_CORPORATIVO, CLI_CC_NOMBRE_COMERCIAL) "
            "VALUES (?, ?, ?, ?, 'Calle Mayor 1', 'Barcelona', '08001', ?, ?, ?, 0, ?, ?)");
  const QDateTime hoy(QDate::currentDate(), QTime(12, 0));
  for (int i = 0; i < filas; ++i) {
    // The first surname changes every row, the second every 40 and the first name every 1600. Row
    // 1643 is José López García, and combinations repeat after 32,000 rows.
    const QString apellidos = QString::fromUtf8(Apellidos[i % NumApellidos]) + QLatin1Char(' ') +
                              QString::fromUtf8(Apellidos[(i / NumApellidos) % NumApellidos]);
    const bool corporativo = i % CorporativoCada == CorporativoCada - 1;
    // Keys run 101, 201, 301; the cast comes first so the product is computed in 64 bits.
    q.bindValue(0, qint64(i + 1) * 100 + 1);
    q.bindValue(1, Tienda(i, optica));
    q.bindValue(2, QString::fromUtf8(Nombres[(i / (NumApellidos * NumApellidos)) % NumNombres]));
    q.bindValue(3, apellidos);
    q.bindValue(4, Telefono(i));
    q.bindValue(5, QStringLiteral("6%1").arg(i, 8, 10, QLatin1Char('0')));
    // Days back spread so that every shop has customers of every age.
    q.bindValue(6, hoy.addDays(-((i * 7919) % DiasFechas)));
    q.bindValue(7, corporativo ? 1 : 0);
    // Other customers get NULL as trade name, not an empty string.
    q.bindValue(8, corporativo ? QVariant(QStringLiteral("Empresa %1").arg(i)) : QVariant());
    if (!q.exec()) {
      std::fprintf(stderr, "%s\n", qPrintable(q.lastError().text()));
      cn.rollback();
      return false;
    }
  }
  return cn.commit();
}
