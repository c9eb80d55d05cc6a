#pragma once
// Data of the example template (Reports/Ejemplo_Informe.frf) for the report tests.
#include <QDate>
#include <QString>
#include <QStringList>
#include <ostream>

#include "report/DataSource.h"
#include "report/Report.h"

inline QString PlantillaEjemplo() { return QStringLiteral(LENTORA_SOURCE_DIR "/Reports/Ejemplo_Informe.frf"); }

// `ventas` sales in groups of `porGrupo` ("A", "B", ...), sale i has amount i and two lines
// (1 and 2 units) except every third sale, which has none.
struct TDatosEjemplo {
  TfrxMemoryDataSource ventas{"fdsReport", {"VTA_ID", "CLIENTE", "GRUPO", "IMPORTE", "FECHA", "FOTO"}};
  TfrxMemoryDataSource lineas{"fdsLineas", {"VTA_ID", "PRODUCTO", "UNIDADES", "PVP"}};
  TDatosEjemplo(int n, int porGrupo) {
    for (int i = 1; i <= n; ++i) {
      ventas.Agregar({i, QString("Cliente %1").arg(i), QString(QChar('A' + (i - 1) / porGrupo)), double(i),
                      QDate(2024, 3, 1).addDays(i), QVariant()});
      if (i % 3 != 0) {
        lineas.Agregar({i, QString("Montura %1").arg(i), 1, 10.5});
        lineas.Agregar({i, QString("Lente %1").arg(i), 2, 20.25});
      }
    }
  }
  void Registrar(TfrxReport& r) {
    r.RegistrarDatos(&ventas);
    r.RegistrarDatos(&lineas);
  }
};

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join("|").toStdString() << ']'; }
QT_END_NAMESPACE
