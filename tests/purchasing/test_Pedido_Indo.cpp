// Indo's order file against golden files written by hand from the format's column tables.
//
// datos/indo_tres_ventas.txt (Windows-1252, CR LF after every record), order 4711, account
// "A12345", clock 05/03/2024 17:42:09:
//   X01, 119 columns: 1-3 "X01"; 4-17 and 18-32 blanks; 33-52 the sale number, left-aligned;
//     53-64 the clock as yyyymmddHHmm "202403051742"; 65-74 and 75-84 the account, left-aligned;
//     85 the number of lenses; 86-115 the first line's supplement ("Coloración marrón", ó as
//     byte F3); 116-119 "V100".
//   X02, 185 columns: 1-3 "X02"; 4-19 blanks; 20 "D" or "I"; 21-40 the brand's maker code;
//     41-42 diameter, 43-44 blanks, 45-47 axis (integers left-aligned, blanks when null);
//     48-51 cylinder "S9v99", 52-56 sphere "S99v99", 57-59 addition "9v99" (blanks when null);
//     60 "N"; 61-174 blanks (eight texts of 8 and the unset numeric fields); 175-185 "N" x 11.
//   Sale 1501: right 65/90/-0.75/+1.25, left 65/85/-0.50/+10.00 (sphere +1000).
//   Sale 1502: its left lens comes first and is still written second; the right lens has a null
//     axis and a null cylinder (blanks in 45-47 and 48-51); both with addition 2.00.
//   Sale 1503: only a left lens, count 1, no supplement.
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "LocaleComa.h"
#include "purchasing/fabricantes/indo/Pedido_Indo.h"

namespace {

const QDateTime kAhora(QDate(2024, 3, 5), QTime(17, 42, 9));

QByteArray Leer(const QString& fichero) {
  QFile f(fichero);
  if (!f.open(QIODevice::ReadOnly)) return QByteArray("<cannot read ") + fichero.toUtf8() + ">";
  return f.readAll();
}

TLineaPedidoIndo Lente(qint64 venta, bool derecho, const QString& codigo, std::optional<qint64> diametro,
                       std::optional<qint64> eje, std::optional<double> cilindro, std::optional<double> esfera,
                       std::optional<double> adicion, const QString& suplemento = {}) {
  TLineaPedidoIndo l;
  l.nombre = QStringLiteral("Lente ") + codigo;
  l.venta = venta;
  l.refFabricante = codigo;
  l.suplemento = suplemento;
  l.derecho = derecho;
  l.diametro = diametro;
  l.eje = eje;
  l.cilindro = cilindro;
  l.esfera = esfera;
  l.adicion = adicion;
  return l;
}

std::vector<TLineaPedidoIndo> Venta1501() {
  return {
      Lente(1501, true, QStringLiteral("ORMA15HC"), 65, 90, -0.75, 1.25, std::nullopt,
            QStringLiteral("Coloración marrón")),
      Lente(1501, false, QStringLiteral("ORMA15HC"), 65, 85, -0.50, 10.0, std::nullopt, QStringLiteral("Endurecido"))};
}

class PedidoIndo : public LocaleComa {
 protected:
  TFicheroIndo Guardar(const std::vector<TLineaPedidoIndo>& lineas) {
    TPedidosIndo pedidos([] { return kAhora; }, [this](const QString& a) { avisos.push_back(a); });
    pedidos.Rellenar(TDatosPedidoIndo{4711, QStringLiteral("A12345"), lineas});
    return pedidos.GuardarFichero(dir.path(), pagina);
  }

  QTemporaryDir dir;
  TPaginaCodigos pagina{"WINDOWS-1252"};
  std::vector<QString> avisos;
};

TEST_F(PedidoIndo, TresVentasComoElFicheroEscritoAMano) {
  std::vector<TLineaPedidoIndo> lineas = Venta1501();
  lineas.push_back(
      Lente(1502, false, QStringLiteral("VARILUX-C"), 70, 180, -1.25, -2.0, 2.0, QStringLiteral("Antirreflejo")));
  lineas.push_back(Lente(1502, true, QStringLiteral("VARILUX-C"), 70, std::nullopt, std::nullopt, -2.25, 2.0));
  TLineaPedidoIndo sinVenta;
  sinVenta.nombre = QStringLiteral("Montura Aviador");
  sinVenta.refFabricante = QStringLiteral("AV1");
  lineas.push_back(sinVenta);
  lineas.push_back(Lente(1503, false, QStringLiteral("MONO160"), 60, 5, -0.25, -0.5, std::nullopt));
  TLineaPedidoIndo sinMarca = Lente(1503, true, QStringLiteral("X"), 60, 5, 0.0, 0.0, std::nullopt);
  sinMarca.nombre = QStringLiteral("Lente sin marca");
  sinMarca.refFabricante.reset();
  lineas.push_back(sinMarca);

  const TFicheroIndo r = Guardar(lineas);

  EXPECT_EQ(QFileInfo(r.fichero).fileName(), QStringLiteral("P20240305-1742(4711).txt"));
  EXPECT_EQ(QFileInfo(r.fichero).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
  EXPECT_EQ(Leer(r.fichero), Leer(QStringLiteral(PURCHASING_DATOS "/indo_tres_ventas.txt")));
  EXPECT_EQ(r.ventas, 3);
  EXPECT_EQ(r.rechazadas, 0);
  // The lines left out are named, each with its reason, in one warning.
  ASSERT_EQ(avisos.size(), 1u);
  EXPECT_TRUE(avisos[0].contains(QStringLiteral("Montura Aviador: no viene de una Venta"))) << avisos[0].toStdString();
  EXPECT_TRUE(avisos[0].contains(QStringLiteral("Lente sin marca: no tiene Marca"))) << avisos[0].toStdString();
}

TEST_F(PedidoIndo, SinLineasDeVentaElFicheroQuedaVacio) {
  TLineaPedidoIndo l;
  l.nombre = QStringLiteral("Estuche");
  const TFicheroIndo r = Guardar({l});
  EXPECT_TRUE(QFileInfo::exists(r.fichero));
  EXPECT_EQ(Leer(r.fichero), QByteArray());
  EXPECT_EQ(r.ventas, 0);
}

struct CasoRechazo {
  const char* nombre;
  std::function<void(std::vector<TLineaPedidoIndo>&)> estropear;  // acts on sale 2002's two lenses
  QString campo;
};

void PrintTo(const CasoRechazo& c, std::ostream* os) { *os << c.nombre; }

class Rechazos : public PedidoIndo, public ::testing::WithParamInterface<CasoRechazo> {};

// A sale that cannot be written at the widths is left out whole and named with its field; the
// other sales are written exactly as they would be alone.
TEST_P(Rechazos, LaVentaQuedaFueraYSeNombraConSuCampo) {
  std::vector<TLineaPedidoIndo> mala = {
      Lente(2002, true, QStringLiteral("ORMA15HC"), 65, 90, -0.75, 1.25, std::nullopt),
      Lente(2002, false, QStringLiteral("ORMA15HC"), 65, 90, -0.75, 1.25, std::nullopt)};
  GetParam().estropear(mala);
  std::vector<TLineaPedidoIndo> lineas = mala;
  for (const auto& l : Venta1501()) lineas.push_back(l);

  const TFicheroIndo r = Guardar(lineas);

  EXPECT_EQ(r.ventas, 1);
  EXPECT_EQ(r.rechazadas, 1);
  const QByteArray dorado = Leer(QStringLiteral(PURCHASING_DATOS "/indo_tres_ventas.txt"));
  qsizetype fin = 0;
  for (int i = 0; i < 3; ++i) fin = dorado.indexOf("\r\n", fin) + 2;
  EXPECT_EQ(Leer(r.fichero), dorado.left(fin));
  ASSERT_EQ(avisos.size(), 1u);
  EXPECT_TRUE(avisos[0].contains(QStringLiteral("2002"))) << avisos[0].toStdString();
  EXPECT_TRUE(avisos[0].contains(GetParam().campo + QStringLiteral(":"))) << avisos[0].toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Casos, Rechazos,
    ::testing::Values(
        CasoRechazo{"DiezLentes",
                    [](auto& v) {
                      for (int i = 0; i < 8; ++i) v.push_back(v[i % 2]);
                    },
                    QStringLiteral("Nº de Lentes")},
        CasoRechazo{"DosDerechas", [](auto& v) { v[1].derecho = true; }, QStringLiteral("Lado")},
        CasoRechazo{"CilindroMenos10", [](auto& v) { v[0].cilindro = -10.0; }, QStringLiteral("Cilindro")},
        CasoRechazo{"Esfera100", [](auto& v) { v[1].esfera = 100.0; }, QStringLiteral("Esfera")},
        CasoRechazo{"AdicionNegativa", [](auto& v) { v[0].adicion = -0.5; }, QStringLiteral("Adición")},
        CasoRechazo{"DiametroDeTresCifras", [](auto& v) { v[1].diametro = 100; }, QStringLiteral("Diámetro")},
        CasoRechazo{"EjeDeCuatroCifras", [](auto& v) { v[0].eje = 1800; }, QStringLiteral("Eje")},
        CasoRechazo{"CodigoFueraDeLaPagina", [](auto& v) { v[1].refFabricante = QStringLiteral("Ω-15"); },
                    QStringLiteral("Código de Lente")}),
    [](const auto& info) { return std::string(info.param.nombre); });

TEST(PedidoIndoCabecera, DiezLentesNoCabenEnSuColumna) {
  TPaginaCodigos cp("WINDOWS-1252");
  TPedidoIndo_Cabecera c(kAhora);
  c.NumeroLentes = 9;
  EXPECT_EQ(c.Registro(cp).size(), 119);
  c.NumeroLentes = 10;
  EXPECT_THROW(c.Registro(cp), EFicheroPedido);
}

}  // namespace
